// tarvokctl run as a real process on the simulated port: the steps it fires,
// what the port holds afterwards, its end, its refusals and its event lines.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/headless_fixture.h"

namespace tarvok::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Out of order in the file: the loader sorts them by their offsets.
constexpr char kThreeSteps[] =
    "P00ff#| 378\r\n"
    "SH00f#| -2.000000000 0.000000000 300080 0 0\r\n"  // lines 5, 6 kept, 8 on, the rest off
    "SH00f#| 0.000000000 0.000000000 00000F 0 0\r\n"   // lines 1-4 on, 5-8 off
    "SH00f#| -1.000000000 0.000000000 0000F0 0 0\r\n"; // lines 5-8 on, 1-4 off
// Only this order leaves 0xB0: the third step keeps two lines of the second.
constexpr int kThreeStepsResult = 0xB0;

// The second step is far off: it is pending when a signal comes.
constexpr char kPendingProgram[] =
    "P00ff#| 378\r\n"
    "SH00f#| 0.000000000 0.000000000 000081 0 0\r\n"
    "SH00f#| -30.000000000 0.000000000 0000FF 0 0\r\n";

// A zone far from UTC, so that local time and UTC cannot be mistaken.
constexpr char kZone[] = "TZ=TVK-05:45";
constexpr double kZoneOffsetSeconds = 5 * 3600 + 45 * 60;

using RunCommand = HeadlessTest;

TEST_F(RunCommand, FiresAThreeStepProgramInOrderAndEndsAfterItsLastStep) {
  for (bool json : {true, false}) {
    SCOPED_TRACE(json ? "--json" : "readable");
    Port({"write", "--data", "0"});
    std::string file = Home("three.rtp", kThreeSteps);
    std::vector<std::string> args = {"run", file};
    if (json) args.push_back("--json");
    std::time_t startedUtc = std::time(nullptr);
    Finished run = RunToEnd(args, {kZone});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");

    std::vector<EventLine> events = ReadEvents(run.lines, json);
    ASSERT_FALSE(events.empty());
    std::vector<EventLine> steps = OfKind(events, "step");
    ASSERT_EQ(steps.size(), 3u) << testing::PrintToString(run.lines);
    std::vector<int64_t> numbers, patterns;
    for (const EventLine& s : steps) {
      numbers.push_back(s.Int("number").value_or(-1));
      patterns.push_back(s.Int("pattern").value_or(-1));
      EXPECT_EQ(s.Text("register"), "data");
    }
    EXPECT_THAT(numbers, ElementsAre(1, 2, 3));
    EXPECT_THAT(patterns, ElementsAre(0x0F, 0xF0, 0x300080));
    // Due times are the start plus each offset, whenever the steps fired.
    for (size_t i = 1; i < steps.size(); ++i) {
      double apart = *IsoSeconds(steps[i].Text("due")) - *IsoSeconds(steps[i - 1].Text("due"));
      EXPECT_NEAR(apart, 1.0, 5e-6) << steps[i].Text("due");
    }

    // The data register saw the start-up write-back of its old value, then
    // exactly the three steps' values; the control register only its write-back.
    std::vector<int64_t> data, control;
    for (const EventLine& p : OfKind(events, "port")) {
      if (p.Text("register") == "data") {
        EXPECT_EQ(p.Int("address"), 0x378);
        data.push_back(p.Int("value").value_or(-1));
      } else {
        EXPECT_EQ(p.Text("register"), "control");
        EXPECT_EQ(p.Int("address"), 0x37A);
        control.push_back(p.Int("value").value_or(-1));
      }
    }
    EXPECT_THAT(data, ElementsAre(0, 0x0F, 0xF0, kThreeStepsResult));
    EXPECT_THAT(control, ElementsAre(0));
    EXPECT_EQ(ShownRegisters(), Registers(kThreeStepsResult, 0, 0));

    const EventLine& last = events.back();
    EXPECT_EQ(last.event, "exit");
    EXPECT_EQ(last.Int("status"), 0);
    EXPECT_EQ(OfKind(events, "exit").size(), 1u);
    std::cout << "      exit " << (*IsoSeconds(last.t) - *IsoSeconds(steps.back().t)) * 1000
              << " ms after the third step\n";

    // "t" is the local time of the tool's zone, not UTC.
    double shownAhead = *IsoSeconds(events.front().t) - static_cast<double>(startedUtc);
    EXPECT_NEAR(shownAhead, kZoneOffsetSeconds, 120) << events.front().t;
  }
}

// The timer thread fires a step due at once while the main thread is still
// starting up; whichever comes first, the run is the same.
TEST_F(RunCommand, AOneStepProgramDueAtOnceRunsAndEnds) {
  std::string file = Home("one.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 0000AA 0 0\r\n");
  for (int attempt = 0; attempt < 10; ++attempt) {
    SCOPED_TRACE(attempt);
    Port({"write", "--data", "0"});
    Finished run = RunToEnd({"run", file, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<EventLine> events = ReadEvents(run.lines, true);
    ASSERT_EQ(OfKind(events, "step").size(), 1u);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "exit");
    EXPECT_EQ(ShownRegisters(), Registers(0xAA, 0, 0));
  }
}

// Each of these would leave the copy waiting for ever: its end comes when the
// last step of the array fires. It is refused before the port is touched.
TEST_F(RunCommand, RefusesAFileWhoseRunWouldNeverEnd) {
  struct Case {
    const char* name;
    std::optional<std::string_view> text;  // nullopt: none made here
    const char* why;
  };
  using namespace std::string_view_literals;
  std::string tooMany;
  for (int i = 0; i <= 20000; ++i) tooMany += "SH00f#| -1 0 FF0000 0 0\r\n";
  const Case cases[] = {
      {"missing.rtp", std::nullopt, "no such file"},
      {"folder.rtp", std::nullopt, "is a folder, not a program file"},
      {"binary.rtp", "SH00f#| 0.000000000 0.000000000 0000FF 0 0\r\n\0\x7F" "ELF"sv,
       "holds binary data, not a program file"},
      {"many.rtp", tooMany, "it holds 20001 step lines, more than the 20000 a program may hold"},
      {"empty.rtp", "", "the file holds no steps"},
      {"settings.rtp", "P00ff#| 378\r\nLf0f0#| 1\r\nSmcf#| 0 49150000001 hi\r\n", "the file holds no steps"},
      {"past.rtp", "SH00f#| 40000.500000000 0.000000000 0000FF 0 0\r\n",
       "nothing is due: every dated or time-of-day step has already passed"},
      // The step at once would fire; the dated one, last in the array, never.
      {"last-past.rtp",
       "P00ff#| 378\r\nSH00f#| 40000.500000000 0.000000000 0000FF 0 0\r\n"
       "SH00f#| 0.000000000 0.000000000 000001 0 0\r\n",
       "its last step (a dated or time-of-day step) has already passed, so the run would never end"},
  };
  std::filesystem::create_directory(home_ + "folder.rtp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = c.text ? Home(c.name, std::string(*c.text)) : home_ + c.name;
    for (bool json : {false, true}) {
      std::vector<std::string> args = {"run", file};
      if (json) args.push_back("--json");
      Finished run = RunToEnd(args);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, "tarvokctl: " + file + ": " + c.why + "\n");
      EXPECT_THAT(run.lines, testing::IsEmpty());
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(port_)) << "a refused run opened the port";
}

TEST_F(RunCommand, BadUsageExitsTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"run"}, {"run", "--json"}, {"run", "a.rtp", "b.rtp"}, {"run", "--loop", "a.rtp"}, {"run", "a.rtp", "-j"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Finished run = RunToEnd(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_THAT(run.err, testing::StartsWith("tarvokctl: "));
    EXPECT_THAT(run.err, testing::EndsWith("\nTry 'tarvokctl run --help' for more information.\n"));
    EXPECT_THAT(run.lines, testing::IsEmpty());
  }
}

// A copy nobody watches must not run as if its relays switched: without
// port access (a library that does not load, a simulated port whose folder
// is missing, registers the port cannot reach) it says why and fails.
TEST_F(RunCommand, WithoutPortAccessItSaysWhyAndFails) {
  std::string library = folder_.File("missing.so");
  std::string absent = folder_.File("absent");
  std::string file = Home("one.rtp", "SH00f#| 0.000000000 0.000000000 0000AA 0 0\r\n");
  std::string atZero = Home("zero.rtp", "P00ff#| 0\r\nSH00f#| 0.000000000 0.000000000 0000AA 0 0\r\n");
  struct Case {
    std::string port, file, why;
  };
  const Case cases[] = {
      {library, file, "No port access: could not open " + library + ": "},
      {"sim:" + absent, file, "No port access: could not open sim (" + absent + "): no such folder"},
      {"sim:" + port_, atZero, "No port access: sim: address 0 is never a parallel port's; it is refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    Finished run = RunToEnd({"run", c.file, "--json"}, {"TARVOK_PORT=" + c.port});
    EXPECT_EQ(run.status, 1);
    std::vector<EventLine> events = ReadEvents(run.lines, true);
    std::vector<EventLine> messages = OfKind(events, "message");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text("title"), "Error");
    EXPECT_THAT(messages[0].Text("text"), testing::StartsWith(c.why));
    const bool opened = c.why.find("could not open") == std::string::npos;
    EXPECT_EQ(run.err, "tarvokctl: Error: " + messages[0].Text("text") + "\n" +
                           (opened ? "" : "tarvokctl: hint: TARVOK_PORT=sim runs on a simulated port; /dev/parport* "
                                          "needs membership of the group lp (sudo usermod -aG lp $USER, then log in "
                                          "again)\n"));
    EXPECT_THAT(OfKind(events, "step"), testing::IsEmpty());
    EXPECT_THAT(OfKind(events, "port"), testing::IsEmpty());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "exit");
    EXPECT_EQ(events.back().Int("status"), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(absent)) << "the missing folder was made";
  for (const char* registers : {"tarvok-port-0000", "tarvok-port-0378"}) {
    EXPECT_FALSE(std::filesystem::exists(port_ + registers)) << "the port was touched: " << registers;
  }
}

// Stopped by a signal, the copy ends as a process the signal ended reports
// it: 128 + the signal's number, with nothing more written to the port.
TEST_F(RunCommand, ASignalEndsTheRunWith128PlusItsNumber) {
  std::string file = Home("long.rtp", kPendingProgram);
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Port({"write", "--data", "0"});
    auto run = Start({"run", file, "--json"});
    ASSERT_TRUE(run->LineWhere(EventIs("step", true))) << run->Err();
    run->Signal(signal);
    EXPECT_EQ(run->Wait(), 128 + signal);
    std::vector<EventLine> after = ReadEvents(run->RestLines(), true);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().event, "exit");
    EXPECT_EQ(after.back().Int("status"), 128 + signal);
    EXPECT_THAT(OfKind(after, "step"), testing::IsEmpty());
    EXPECT_EQ(ShownRegisters(), Registers(0x81, 0, 0));
  }
}

// Every program among the examples runs as shipped (none is refused for a
// moment that has passed), and `check` finds nothing wrong in any example.
TEST_F(RunCommand, EveryExampleRunsAsShipped) {
  const std::filesystem::path examples = std::filesystem::path(__FILE__).parent_path() / "../../examples";
  int programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    std::string path = entry.path().string();
    SCOPED_TRACE(path);
    Finished check = RunToEnd({"check", path});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_THAT(check.lines, testing::Contains("No warnings."));
    if (!path.ends_with(".rtp")) continue;
    ++programs;
    auto run = Start({"run", path, "--json"});
    EXPECT_TRUE(run->LineWhere(EventIs("step", true))) << run->Err();
    run->Signal(SIGTERM);
    EXPECT_EQ(run->Wait(), 128 + SIGTERM) << run->Err();
  }
  EXPECT_GE(programs, 2);
}

}  // namespace
}  // namespace tarvok::test
