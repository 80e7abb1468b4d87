// Replacing a file: what the replacement keeps of the old file.

#include "project/file_io.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/temp_dir.h"

namespace tarvok {
namespace {

namespace fs = std::filesystem;

// The mode is set to 0640 before the write and read back after it. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file-type bits of st_mode. A successful
// write returns std::nullopt as its error.
TEST(WriteWholeFileTest, KeepsPermissionsOfTheReplacedFile) {
  test::TempDir dir;
  std::string path = dir.Write("p.rtp", "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(WriteWholeFile(path, "new\r\n"), std::nullopt);
  EXPECT_EQ(dir.Read("p.rtp"), "new\r\n");
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(WriteWholeFileTest, SymbolicLinkStaysALinkAndItsFileIsReplaced) {
  test::TempDir dir;
  fs::create_directory(dir.File("real"));
  std::string real = dir.Write("real/p.rtp", "old");
  fs::create_symlink(real, dir.File("link.rtp"));
  EXPECT_EQ(WriteWholeFile(dir.File("link.rtp"), "new"), std::nullopt);
  // The link must still be a link and not a regular file put in its place.
  EXPECT_TRUE(fs::is_symlink(dir.File("link.rtp")));
  EXPECT_EQ(dir.Read("real/p.rtp"), "new");
  // Exactly one entry in the real folder shows the write left no second file beside its target.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("real")), fs::directory_iterator()), 1);
}

TEST(WriteWholeFileTest, MissingFolderIsTheSystemsReason) {
  test::TempDir dir;
  auto error = WriteWholeFile(dir.File("no/such/p.rtp"), "x");
  ASSERT_TRUE(error.has_value());
  // Comparing against strerror(ENOENT) keeps the test independent of the language the C library
  // reports in.
  EXPECT_EQ(*error, std::strerror(ENOENT));
}

TEST(ReadWholeFileTest, OnlyRegularFilesAreRead) {
  test::TempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0644), 0);
  TReadResult fifo = ReadWholeFile(dir.File("fifo"));  // no writer: must not block
  EXPECT_FALSE(fifo.ok);
  EXPECT_EQ(fifo.error, "not a regular file");
  // /dev/zero is a character device, so it is refused like the fifo; read to its end it would
  // never stop.
  EXPECT_FALSE(ReadWholeFile("/dev/zero").ok);

  // The embedded NUL checks that the bytes come back whole and are not cut at the first zero byte.
  TReadResult file = ReadWholeFile(dir.Write("a.rtp", std::string("a\0b", 3)));
  EXPECT_TRUE(file.ok);
  EXPECT_EQ(file.bytes, std::string("a\0b", 3));
}

TEST(ProjectFileExistsTest, FoldersAndEmptyNamesAreNotFiles) {
  test::TempDir dir;
  EXPECT_TRUE(ProjectFileExists(dir.Write("a.rtp", "")));
  // Only an existing regular file counts: an empty file passes, but a folder, an empty path and a
  // missing file do not.
  EXPECT_FALSE(ProjectFileExists(dir.Dir()));
  EXPECT_FALSE(ProjectFileExists(""));
  EXPECT_FALSE(ProjectFileExists(dir.File("b.rtp")));
}

}  // namespace
}  // namespace tarvok
