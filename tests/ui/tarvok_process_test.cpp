// tarvok as a real process on the offscreen platform and a simulated port
// that the test watches as another process would: an auto-run copy that
// ends by itself, a copy refused because it would never end, and windows
// that a signal closes cleanly.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "port/backend_sim.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

namespace tarvok::test {
namespace {

using namespace std::chrono_literals;

constexpr uint16_t kData = 0x378;

// Three steps a second apart; only this order leaves 0xB0 (the third keeps
// two lines of the second).
constexpr char kThreeSteps[] =
    "P00ff#| 378\r\n"
    "SH00f#| 0.000000000 0.000000000 00000F 0 0\r\n"
    "SH00f#| -1.000000000 0.000000000 0000F0 0 0\r\n"
    "SH00f#| -2.000000000 0.000000000 300080 0 0\r\n";

class TarvokProcess : public ::testing::Test {
 protected:
  TarvokProcess() {
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
  }

  std::unique_ptr<ChildProcess> Start(std::vector<std::string> args) {
    args.insert(args.begin(), TARVOK_PATH);
    auto child = std::make_unique<ChildProcess>(
        std::move(args), ChildEnvironment({"TARVOK_PORT=sim:" + portDir, "TARVOK_HOME=" + home,
                                           "QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=" + runtime},
                                          "TARVOK_"));
    EXPECT_TRUE(child->Started());
    return child;
  }
  std::string Home(const std::string& name, const std::string& text) { return folder.Write("home/" + name, text); }
  uint8_t Data() { return static_cast<uint8_t>(port.Inp32(kData)); }

  TempDir folder;
  std::string home = folder.Dir() + "home/";
  std::string runtime = folder.Dir() + "runtime";
  std::string portDir = folder.Folder("port");
  SimBackend port{portDir};
};

TEST_F(TarvokProcess, AnAutoRunCopyRunsItsProgramAndEndsByItself) {
  std::string file = Home("three.rtp", kThreeSteps);
  auto started = std::chrono::steady_clock::now();
  auto copy = Start({file});
  ASSERT_TRUE(Eventually([&] { return Data() == 0x0F; }, 5000ms));
  ASSERT_TRUE(Eventually([&] { return Data() == 0xF0; }, 5000ms));
  ASSERT_TRUE(Eventually([&] { return Data() == 0xB0; }, 5000ms));
  auto lastStep = std::chrono::steady_clock::now();
  EXPECT_EQ(copy->Wait(10000ms), 0) << copy->Err();
  auto ended = std::chrono::steady_clock::now();
  EXPECT_EQ(Data(), 0xB0);  // nothing written on the way out
  EXPECT_GE(ended - started, 2s);
  std::cout << "      ended " << std::chrono::duration_cast<std::chrono::milliseconds>(ended - lastStep).count()
            << " ms after the third step was seen\n";
}

TEST_F(TarvokProcess, ACopyThatWouldNeverEndIsRefused) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no such file
    const char* why;
  };
  const Case cases[] = {
      {"missing.rtp", nullptr, "no such file"},
      {"empty.rtp", "P00ff#| 378\r\n", "holds no steps"},
      {"passed.rtp", "P00ff#| 378\r\nSH00f#| 2.000000000 0.000000000 0000FF 0 0\r\n", "already passed"},
  };
  port.Out32(kData, 0x5A);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = c.text ? Home(c.name, c.text) : home + c.name;
    auto copy = Start({file});
    ChildProcess::Result result = copy->Finish();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
  }
  EXPECT_EQ(Data(), 0x5A);  // the port was never touched
}

// A copy whose steps repeat for an hour, two of them turning line 1 on and
// off: it runs until a signal closes it, and closes cleanly, leaving the
// outputs as they were.
TEST_F(TarvokProcess, ARunningCopyClosesCleanlyOnASignal) {
  std::string file = Home("blink.rtp",
                          "P00ff#| 378\r\n"
                          "SH00f#| 0.000000000 0.200000000 FE0001 0 0\r\n"
                          "SH00f#| -0.100000000 0.200000000 FE0000 0 0\r\n"
                          "SH00f#| -3600.000000000 0.000000000 000000 0 0\r\n");
  auto copy = Start({file});
  int changes = 0;
  uint8_t seen = Data();
  auto until = std::chrono::steady_clock::now() + 2s;
  while (std::chrono::steady_clock::now() < until) {
    if (Data() != seen) {
      seen = Data();
      ++changes;
    }
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_GE(changes, 8);  // about 20 in two seconds
  copy->Signal(SIGTERM);
  EXPECT_EQ(copy->Wait(5000ms), 0) << copy->Err();
  uint8_t atExit = Data();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Data(), atExit);
}

TEST_F(TarvokProcess, TheWindowClosesCleanlyOnInterrupt) {
  Home("default.rtp", "P00ff#| 378\r\nLf0f0#| 1\r\nSH00f#| 0.000000000 0.000000000 000001 0 0\r\n");
  port.Out32(kData, 0x42);
  auto window = Start({});
  std::this_thread::sleep_for(1s);  // up and refreshing
  window->Signal(SIGINT);
  EXPECT_EQ(window->Wait(5000ms), 0) << window->Err();
  EXPECT_EQ(Data(), 0x42);  // a normal start runs nothing by itself
}

// What the desktop does with a settings file: a normal window that loads it
// (its mask reaches the control register), not a copy refused for want of steps.
TEST_F(TarvokProcess, ASettingsFileOpensInTheWindow) {
  std::string file = Home("panel.GSM", "P00ff#| 378\r\nCfabf#| 3\r\nMsKf0#| B\r\n");
  port.Out32(kData + 2, 0x00);
  auto window = Start({file});
  EXPECT_TRUE(Eventually([&] { return (port.Inp32(kData + 2) & 0x0F) == 0x0B; }, 5000ms)) << window->Err();
  std::this_thread::sleep_for(300ms);  // still up: a window, not a refused copy
  window->Signal(SIGINT);
  EXPECT_EQ(window->Wait(5000ms), 0) << window->Err();
}

TEST_F(TarvokProcess, TellsItsVersionAndUsage) {
  ChildProcess::Result version = Start({"--version"})->Finish();
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("tarvok ", 0), 0u) << version.out;
  ChildProcess::Result help = Start({"--help"})->Finish();
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: tarvok [FILE]"), std::string::npos);
}

}  // namespace
}  // namespace tarvok::test
