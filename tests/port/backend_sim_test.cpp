#include "port/backend_sim.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tarvok {
namespace {

using test::TempDir;

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(SimBackend, NamesTheFileOfEachFourAddressBlock) {
  const std::pair<uint16_t, const char*> cases[] = {
      {0x0378, "tarvok-port-0378"}, {0x037B, "tarvok-port-0378"}, {0x037C, "tarvok-port-037C"},
      {0x0000, "tarvok-port-0000"}, {0xABCD, "tarvok-port-ABCC"}, {0xFFFF, "tarvok-port-FFFC"},
  };
  for (auto [address, name] : cases) EXPECT_EQ(SimBackend::BlockFileName(address), name) << address;
}

TEST(SimBackend, TwoBackendsOnOneFolderShareTheRegistersThroughTheFile) {
  TempDir folder;
  SimBackend program(folder.Dir());
  SimBackend tool(folder.Dir());
  ASSERT_TRUE(program.Opened());

  program.Out32(0x378, static_cast<int16_t>(0xFF81));  // the write path sets the high byte
  EXPECT_TRUE(tool.SetInput(0x379, 0x78));
  program.Out32(0x37A, 0x0B);

  EXPECT_EQ(tool.Inp32(0x378), 0x81);
  EXPECT_EQ(program.Inp32(0x379), 0x78);
  EXPECT_EQ(tool.Inp32(0x37A), 0x0B);
  EXPECT_EQ(FileBytes(folder.File("tarvok-port-0378")), (std::vector<uint8_t>{0x81, 0x78, 0x0B, 0x00}));
}

TEST(SimBackend, EachBlockHasItsOwnFile) {
  TempDir folder;
  SimBackend port(folder.Dir());
  port.Out32(0x37B, 1);
  port.Out32(0x37C, 2);
  EXPECT_EQ(FileBytes(folder.File("tarvok-port-0378")), (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(FileBytes(folder.File("tarvok-port-037C")), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(port.Inp32(0x37B), 1);
  EXPECT_EQ(port.Inp32(0x37C), 2);
}

TEST(SimBackend, KeepsWhatAnExistingFileHoldsAndCompletesAShortOne) {
  TempDir folder;
  WriteFile(folder.File("tarvok-port-0378"), {1, 2, 3, 4});
  WriteFile(folder.File("tarvok-port-0278"), {9, 8});  // caught half-created
  SimBackend port(folder.Dir());
  EXPECT_EQ(port.Inp32(0x378), 1);
  EXPECT_EQ(port.Inp32(0x37B), 4);
  EXPECT_EQ(port.Inp32(0x279), 8);
  EXPECT_EQ(port.Inp32(0x27A), 0);
  EXPECT_EQ(FileBytes(folder.File("tarvok-port-0278")), (std::vector<uint8_t>{9, 8, 0, 0}));
  // A missing file is made by a read as well as a write: four zero bytes.
  EXPECT_EQ(port.Inp32(0x3BC), 0);
  EXPECT_EQ(FileBytes(folder.File("tarvok-port-03BC")), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A mistyped folder must not become a port of its own that nothing else
// sees: it is not made, and the port cannot be had.
TEST(SimBackend, CannotBeHadWithoutItsFolder) {
  TempDir folder;
  WriteFile(folder.File("plain"), {0});
  const std::pair<std::string, std::string> cases[] = {
      {folder.File("a/b"), "no such folder"},
      {folder.File("plain"), "not a folder"},
      {folder.File("plain/sub"), "Not a directory"},
  };
  for (const auto& [dir, failure] : cases) {
    SimBackend port(dir);
    EXPECT_FALSE(port.Opened()) << dir;
    EXPECT_EQ(port.Failure(), failure) << dir;
    EXPECT_EQ(port.WhyUnreachable(0x378), dir + ": " + failure);
    EXPECT_EQ(port.Inp32(0x378), 0);
    port.Out32(0x378, 5);
    EXPECT_FALSE(port.SetInput(0x379, 5));
  }
  EXPECT_FALSE(std::filesystem::exists(folder.File("a")));
}

// A folder where a register file should be (as root, a file without write
// permission would still open): that block cannot be reached, the others can.
TEST(SimBackend, ARegisterFileThatCannotBeOpenedIsUnreachable) {
  TempDir folder;
  std::filesystem::create_directory(folder.File("tarvok-port-0378"));
  SimBackend port(folder.Dir());
  ASSERT_TRUE(port.Opened());
  EXPECT_EQ(port.WhyUnreachable(0x37A),
            "cannot open " + folder.File("tarvok-port-0378") + ": Is a directory");
  port.Out32(0x378, 5);
  EXPECT_EQ(port.Inp32(0x378), 0);
  EXPECT_FALSE(port.SetInput(0x379, 5));
  EXPECT_EQ(port.WhyUnreachable(0x278), "");
  port.Out32(0x278, 5);
  EXPECT_EQ(port.Inp32(0x278), 5);
}

// The program's shape: a timer thread writes the data register while the main
// thread reads the port and another process sets the status byte next to it.
TEST(SimBackend, NeighbouringRegistersWrittenFromTwoThreadsKeepTheirOwnValues) {
  TempDir folder;
  SimBackend program(folder.Dir());
  SimBackend tool(folder.Dir());
  constexpr int kRounds = 20000;
  std::thread timer([&] {
    for (int i = 0; i < kRounds; ++i) program.Out32(0x378, static_cast<int16_t>(i & 0xFF));
  });
  for (int i = 0; i < kRounds; ++i) {
    tool.SetInput(0x379, static_cast<uint8_t>(~i & 0xFF));
    program.Inp32(0x379);
  }
  timer.join();
  EXPECT_EQ(tool.Inp32(0x378), (kRounds - 1) & 0xFF);
  EXPECT_EQ(program.Inp32(0x379), ~(kRounds - 1) & 0xFF);
}

TEST(SimBackend, DefaultFolderIsTheRuntimeFolderElseTmp) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  EXPECT_EQ(SimBackend::DefaultDir(), "/run/user/1000");
  setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ(SimBackend::DefaultDir(), "/tmp");
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(SimBackend::DefaultDir(), "/tmp");
  if (restore) setenv("XDG_RUNTIME_DIR", restore->c_str(), 1);
}

}  // namespace
}  // namespace tarvok
