// The home folder's choice: TARVOK_HOME, else the program's own folder only
// when that is a writable folder of a program not installed, else the XDG
// data folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "station/home_folder.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

TEST(HomeFolderTest, ChoiceFollowsTheRule) {
  struct Case {
    const char* name;
    THomeFacts facts;
    std::string home;
  };
  const Case cases[] = {
      {"TARVOK_HOME wins", {"/srv/relay", "/opt/t/build", true, false, "/x", "/home/u"}, "/srv/relay/"},
      {"TARVOK_HOME keeps its slash", {"/srv/relay/", "", false, false, "", ""}, "/srv/relay/"},
      {"a build tree", {"", "/home/u/tarvok/build/src", true, false, "/x", "/home/u"}, "/home/u/tarvok/build/src/"},
      {"installed, though writable", {"", "/usr/local/bin", true, true, "", "/home/u"}, "/home/u/.local/share/tarvok/"},
      {"not writable", {"", "/opt/t/bin", false, false, "/data", "/home/u"}, "/data/tarvok/"},
      {"no executable", {"", "", false, false, "", "/home/u"}, "/home/u/.local/share/tarvok/"},
      {"no home at all", {"", "/usr/bin", false, true, "", ""}, "/tmp/tarvok/"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseHomeFolder(c.facts), c.home) << c.name;
}

TEST(HomeFolderTest, InstalledBinFolders) {
  test::TempDir prefix;
  std::filesystem::create_directories(prefix.File("bin"));
  std::filesystem::create_directories(prefix.File("share/tarvok/examples"));
  std::filesystem::create_directories(prefix.File("build/src"));
  std::filesystem::create_symlink(prefix.File("bin"), prefix.File("link-to-bin"));

  // System folders, however the build was configured.
  for (const char* system : {"/usr/bin", "/usr/local/bin", "/bin", "/usr/sbin"}) {
    EXPECT_TRUE(IsInstalledBinFolder(system, "", "")) << system;
  }
  // The folder this build installs into.
  EXPECT_TRUE(IsInstalledBinFolder("/opt/tarvok/bin", "/opt/tarvok/bin", "../share/tarvok"));
  EXPECT_TRUE(IsInstalledBinFolder("/opt/tarvok/bin/", "/opt/tarvok/bin", "../share/tarvok"));
  // An install into another prefix: the data folder is beside its bin folder,
  // also when reached through a link.
  EXPECT_TRUE(IsInstalledBinFolder(prefix.File("bin"), "/usr/local/bin", "../share/tarvok"));
  EXPECT_TRUE(IsInstalledBinFolder(prefix.File("link-to-bin"), "/usr/local/bin", "../share/tarvok"));
  // A build tree or a folder unpacked by hand is none.
  EXPECT_FALSE(IsInstalledBinFolder(prefix.File("build/src"), "/usr/local/bin", "../share/tarvok"));
  EXPECT_FALSE(IsInstalledBinFolder(prefix.File("bin"), "/usr/local/bin", ""));
  EXPECT_FALSE(IsInstalledBinFolder("/opt/tarvok", "/opt/tarvok/bin", "../share/tarvok"));
}

TEST(HomeFolderTest, ExamplesFolderBesideAnInstall) {
  test::TempDir prefix;
  std::filesystem::create_directories(prefix.File("bin"));
  std::filesystem::create_directories(prefix.File("share/tarvok/examples"));
  std::filesystem::create_directories(prefix.File("build/src"));
  const std::string examples = std::filesystem::weakly_canonical(prefix.File("share/tarvok/examples")).string() + "/";

  EXPECT_EQ(ExamplesFolderBeside(prefix.File("bin"), "../share/tarvok"), examples);
  EXPECT_EQ(ExamplesFolderBeside(prefix.File("bin") + "/", "../share/tarvok"), examples);
  // A build tree, or a build that does not know its data folder, has none.
  EXPECT_EQ(ExamplesFolderBeside(prefix.File("build/src"), "../share/tarvok"), "");
  EXPECT_EQ(ExamplesFolderBeside(prefix.File("bin"), ""), "");
  EXPECT_EQ(ExamplesFolderBeside("", "../share/tarvok"), "");
}

}  // namespace
}  // namespace tarvok
