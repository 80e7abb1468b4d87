// tarvokctl serve as a real process: its program, its end on a signal, the
// event files of the inputs on the simulated port, and the modem dialogue with
// a pseudo-terminal modem.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/headless_fixture.h"
#include "support/fake_modem.h"
#include "support/sms_pdu.h"

namespace tarvok::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

using ServeCommand = HeadlessTest;

// The second step is far off: it is pending when the signal comes.
constexpr char kPendingProgram[] =
    "P00ff#| 378\r\n"
    "SH00f#| 0.000000000 0.000000000 000081 0 0\r\n"
    "SH00f#| -30.000000000 0.000000000 0000FF 0 0\r\n";

TEST_F(ServeCommand, RunsItsProgramUntilAStopSignalAndWritesNothingOnTheWayOut) {
  struct Case {
    int signal;
    bool fileArgument;  // else "default.rtp" of the home folder
  };
  for (Case c : {Case{SIGTERM, false}, Case{SIGINT, true}}) {
    SCOPED_TRACE(c.signal == SIGTERM ? "SIGTERM, default.rtp" : "SIGINT, a file argument");
    Port({"write", "--data", "0"});
    std::vector<std::string> args = {"serve"};
    if (c.fileArgument) {
      Home("default.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 000042 0 0\r\n");
      args.push_back(folder_.Write("program.rtp", kPendingProgram));
    } else {
      Home("default.rtp", kPendingProgram);
    }
    auto serve = Start(args);
    std::vector<std::string> before;
    ASSERT_TRUE(serve->LineWhere(EventIs("step", false), &before)) << serve->Err();
    ReadEvents(before, false);

    serve->Signal(c.signal);
    EXPECT_EQ(serve->Wait(), 0) << serve->Err();
    std::vector<EventLine> after = ReadEvents(serve->RestLines(), false);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back().event, "exit");
    EXPECT_EQ(after.back().Int("status"), 0);
    for (const EventLine& e : after) {
      EXPECT_NE(e.event, "port") << "written on the way out";
      EXPECT_NE(e.event, "step");
    }
    EXPECT_EQ(ShownRegisters(), Registers(0x81, 0, 0));
    EXPECT_EQ(serve->Err(), "");
  }
}

TEST_F(ServeCommand, LoopsWhenTheFileSaysSo) {
  Home("default.rtp",
       "P00ff#| 378\r\nLf0f0#| 1\r\n"
       "SH00f#| 0.000000000 0.000000000 000001 0 0\r\n"
       "SH00f#| -0.200000000 0.000000000 000002 0 0\r\n");
  auto serve = Start({"serve", "--json"});
  std::vector<int64_t> numbers;
  while (numbers.size() < 4) {
    auto line = serve->LineWhere(EventIs("step", true));
    ASSERT_TRUE(line) << serve->Err();
    numbers.push_back(ParseJsonEvent(*line)->Int("number").value_or(-1));
  }
  EXPECT_THAT(numbers, ElementsAre(1, 2, 1, 2));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0);
}

// Lines 1 and 3 come on (status 5): "Dfl51.gsm" is loaded as settings and
// "Hex51.rtp" is opened, which starts an unattended copy, `run Hex51.rtp`,
// whose lines join the station's.
TEST_F(ServeCommand, AnInputChangeRunsItsEventFiles) {
  Port({"write", "--data", "0"});
  Home("default.rtp", "P00ff#| 378\r\n");
  Home("Rdef.gsm", "defd#| pw 49150000001\r\n");
  Home("Dfl51.gsm", "defd#| pw 49150000009\r\n");
  Home("Hex51.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 00003C 0 0\r\n");
  auto serve = Start({"serve", "--json"});

  // The first refresh counts as an input event without a change: the
  // default settings file, and nothing to open.
  std::vector<std::string> lines;
  ASSERT_TRUE(serve->LineWhere(EventIs("input", true), &lines)) << serve->Err();
  auto firstLog = serve->LineWhere(EventIs("log", true), &lines);
  ASSERT_TRUE(firstLog);
  EXPECT_THAT(ParseJsonEvent(*firstLog)->Text("text"), HasSubstr("49150000001"));

  Port({"set-status", "5"});
  // Lines until the copy's end: the copy's step, then its "exit".
  ASSERT_TRUE(serve->LineWhere(EventIs("exit", true), &lines)) << serve->Err();
  std::vector<EventLine> events = ReadEvents(lines, true);

  // The copy's first refresh prints the lines that are on as an input
  // event of its own, and acts on none.
  std::vector<EventLine> inputs = OfKind(events, "input");
  ASSERT_GE(inputs.size(), 2u);
  EXPECT_EQ(inputs[1].Int("on"), 5);
  EXPECT_EQ(inputs[1].Int("off"), 0);
  std::vector<EventLine> opened = OfKind(events, "open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Text("file"), "Hex51.rtp");
  EXPECT_EQ(opened[0].Text("folder"), home_);
  EXPECT_EQ(opened[0].Bool("started"), true);
  std::vector<EventLine> logs = OfKind(events, "log");
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[1].Text("text"), "XXXXX on \u2116tel: 49150000009(def.)");  // from Dfl51.gsm
  std::vector<EventLine> steps = OfKind(events, "step");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Int("pattern"), 0x3C);
  EXPECT_EQ(events.back().Int("status"), 0);
  // The copy's lines name its file and process; the station's own none.
  EXPECT_EQ(steps[0].copy, home_ + "Hex51.rtp");
  EXPECT_GT(steps[0].pid, 0);
  EXPECT_NE(steps[0].pid, serve->Pid());
  EXPECT_EQ(events.back().copy, steps[0].copy);
  EXPECT_EQ(events.back().pid, steps[0].pid);
  EXPECT_EQ(opened[0].copy, "");
  EXPECT_EQ(opened[0].pid, 0);
  EXPECT_EQ(ShownRegisters(), Registers(0x3C, 5, 0));

  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  std::vector<EventLine> rest = ReadEvents(serve->RestLines(), true);
  ASSERT_FALSE(rest.empty());
  EXPECT_EQ(rest.back().event, "exit");
  EXPECT_EQ(rest.back().Int("status"), 0);
}

// The station holds the dialogue from the start (--modem): a command message
// in the modem's store switches the outputs, and an input event whose
// settings file is in message mode sends a short message.
TEST_F(ServeCommand, ModemCommandSwitchesTheOutputsAndAnInputEventSendsAMessage) {
  FakeModem modem;
  ASSERT_TRUE(modem.Ok());
  modem.Store("Qel+d255c000");
  Port({"write", "--data", "0"});
  Home("default.rtp", "P00ff#| 378\r\nCfabf#| 1\r\n");
  Home("Dfl161.gsm", "defd#| pw 79161112233\r\nSmcf#| 0 79160000001 ALARM\r\n");
  auto serve = Start({"serve", "--modem", "--json"}, {"TARVOK_COM1=" + modem.DevicePath()});

  std::vector<std::string> lines;
  auto switched = [](const std::string& line) {
    auto e = ParseJsonEvent(line);
    return e && e->event == "port" && e->Text("register") == "data" && e->Int("value") == 255;
  };
  ASSERT_TRUE(serve->LineWhere(switched, &lines)) << serve->Err();
  EXPECT_EQ(ShownRegisters(), Registers(255, 0, 0));
  ASSERT_TRUE(modem.WaitFor([](const FakeModem::Snapshot& s) { return s.store.empty(); }));

  Port({"set-status", "16"});  // line 5 comes on: "Dfl161.gsm"
  ASSERT_TRUE(modem.WaitFor([](const FakeModem::Snapshot& s) { return !s.receivedPdus.empty(); }))
      << serve->Err();
  FakeModem::Snapshot state = modem.State();
  std::string error;
  auto pdu = ParseSubmitPdu(state.receivedPdus[0], &error);
  ASSERT_TRUE(pdu) << error;
  EXPECT_EQ(pdu->text, "ALARM");
  EXPECT_EQ(pdu->destination, "79161112233");
  EXPECT_EQ(pdu->smsc, "79169989100");
  auto announced = std::find_if(state.commands.begin(), state.commands.end(),
                                [](const std::string& c) { return c.starts_with("AT+CMGS="); });
  ASSERT_NE(announced, state.commands.end());
  EXPECT_EQ(*announced, "AT+CMGS=" + std::to_string(pdu->tpduLength));

  // The station printed the dialogue: the body as it wrote it, the answers.
  auto bodySent = [&](const std::string& line) {
    auto e = ParseJsonEvent(line);
    return e && e->event == "modem-send" && e->Text("text").starts_with(state.receivedPdus[0]);
  };
  ASSERT_TRUE(serve->LineWhere(bodySent, &lines));
  auto confirmed = [](const std::string& line) {
    auto e = ParseJsonEvent(line);
    return e && e->event == "modem-read" && e->Text("text").find("+CMGS: ") != std::string::npos;
  };
  ASSERT_TRUE(serve->LineWhere(confirmed, &lines));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  for (const std::string& line : serve->RestLines()) lines.push_back(line);

  std::vector<EventLine> events = ReadEvents(lines, true);
  std::vector<std::string> sent;
  for (const EventLine& e : OfKind(events, "modem-send")) sent.push_back(e.Text("text"));
  EXPECT_THAT(sent, testing::Contains("ATE0\r\n"));
  EXPECT_THAT(sent, testing::Contains(*announced + "\r"));
  EXPECT_THAT(sent, testing::Contains(state.receivedPdus[0] + "\x1A\r\n"));
  std::vector<std::string> read;
  for (const EventLine& e : OfKind(events, "modem-read")) read.push_back(e.Text("text"));
  EXPECT_THAT(read, testing::Contains(HasSubstr("+CMGL: ")));
  std::vector<EventLine> inputs = OfKind(events, "input");
  ASSERT_FALSE(inputs.empty());
  EXPECT_EQ(inputs.back().Int("on"), 16);
  EXPECT_EQ(events.back().event, "exit");
}

// With a relative home folder, a remote "R0001" command starts its program:
// the copy finds the file, drives the station's port (its file names no
// address), and prints JSON like the station, every line of it.
TEST_F(ServeCommand, RemoteProgramRunsFromARelativeHomeOnTheStationsPort) {
  FakeModem modem;
  ASSERT_TRUE(modem.Ok());
  modem.Store("Qel+R0001");
  Port({"write", "--data", "0"});
  Home("default.rtp", "P00ff#| 378\r\nCfabf#| 1\r\n");
  Home("R0001.rtp", "SH00f#| 0.000000000 0.000000000 00005A 0 0\r\n");
  const std::vector<std::string> env = ChildEnvironment(
      {"TARVOK_PORT=sim:" + port_, "TARVOK_HOME=home", "TARVOK_COM1=" + modem.DevicePath()}, "TARVOK_");
  auto serve = StartTarvokctl({"serve", "--modem", "--json"}, env, std::nullopt, folder_.Dir());

  std::vector<std::string> lines;
  ASSERT_TRUE(serve->LineWhere(EventIs("exit", true), &lines)) << serve->Err();  // the copy's
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0) << serve->Err();
  for (const std::string& line : serve->RestLines()) lines.push_back(line);
  const std::vector<EventLine> events = ReadEvents(lines, true);
  ASSERT_EQ(events.size(), lines.size()) << "a line that is no JSON event";

  const std::vector<EventLine> opened = OfKind(events, "open");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].Text("file"), "R0001.rtp");
  EXPECT_EQ(opened[0].Text("folder"), home_);
  EXPECT_EQ(opened[0].Bool("started"), true);
  const std::vector<EventLine> steps = OfKind(events, "step");
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].Int("pattern"), 0x5A);
  bool copyWroteTheStationsPort = false;
  for (const EventLine& e : OfKind(events, "port")) {
    copyWroteTheStationsPort = copyWroteTheStationsPort || (e.Int("address") == 0x378 && e.Int("value") == 0x5A);
    EXPECT_NE(e.Int("address"), 0) << "a copy wrote port address 0";
  }
  EXPECT_TRUE(copyWroteTheStationsPort);
  EXPECT_EQ(ShownRegisters(), Registers(0x5A, 0, 0));
}

// A modem that is not there fails to open five times a second; the message
// is printed once, not ten times a second.
TEST_F(ServeCommand, AMissingModemIsReportedOnce) {
  Home("default.rtp", "P00ff#| 378\r\nCfabf#| 1\r\n");
  auto serve = Start({"serve", "--modem"}, {"TARVOK_COM1=" + folder_.Dir() + "no-such-modem"});
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0);
  size_t printed = 0;
  for (const std::string& line : serve->RestLines()) printed += line.find("Unable to open COM1") != std::string::npos;
  const std::string err = serve->Err();
  size_t onStderr = 0;
  for (size_t at = err.find("Unable to open COM1"); at != std::string::npos; at = err.find("Unable to open COM1", at + 1)) {
    ++onStderr;
  }
  EXPECT_EQ(onStderr, 1u) << err;
  EXPECT_LE(printed, 2u);  // the message, and the log line that says why
}

TEST_F(ServeCommand, BadUsageExitsTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"serve", "--bogus"}, {"serve", "a.rtp", "b.rtp"}, {"serve", "--modem", "-m"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    Finished serve = RunToEnd(args);
    EXPECT_EQ(serve.status, 2);
    EXPECT_THAT(serve.err, testing::StartsWith("tarvokctl: "));
    EXPECT_THAT(serve.err, testing::EndsWith("\nTry 'tarvokctl serve --help' for more information.\n"));
    EXPECT_THAT(serve.lines, testing::IsEmpty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(port_));
}

// A loop whose steps are all due at its start fires two steps a millisecond.
// While nobody reads the output, the station neither queues the steps nor
// grows: it prints a count of those it could not print, then goes on.
TEST_F(ServeCommand, StepsFasterThanItsOutputIsReadAreCountedNotQueued) {
  Home("default.rtp",
       "P00ff#| 378\r\nLf0f0#| 1\r\n"
       "SH00f#| 0.000000000 0.000000000 FE0001 0 0\r\n"
       "SH00f#| 0.000000000 0.000000000 FE0000 0 0\r\n");
  auto serve = Start({"serve", "--json"});
  ASSERT_TRUE(serve->LineWhere(EventIs("step", true))) << serve->Err();
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the pipe fills, then the station's buffer
  std::vector<std::string> lines;
  auto dropped = serve->LineWhere(EventIs("dropped", true), &lines);
  ASSERT_TRUE(dropped) << serve->Err();
  std::vector<EventLine> events = ReadEvents(lines, true);
  ASSERT_FALSE(events.empty());
  EXPECT_GT(events.back().Int("steps").value_or(0), 0);
  // The steps before it are whole and in firing order, one of each step a pass.
  std::vector<EventLine> steps = OfKind(events, "step");
  ASSERT_GT(steps.size(), 100u);
  for (size_t i = 1; i < steps.size(); ++i) EXPECT_NE(steps[i].Int("number"), steps[i - 1].Int("number")) << i;
  ASSERT_TRUE(serve->LineWhere(EventIs("step", true)));  // and it goes on
  serve->Signal(SIGTERM);
  EXPECT_EQ(serve->Wait(), 0);
}

// The service unit restarts a station that fails; one that went on without
// its port would print steps as if the relays switched, for ever.
TEST_F(ServeCommand, WithoutPortAccessItSaysWhyAndExitsOne) {
  std::string absent = folder_.File("absent");
  Home("default.rtp", "Lf0f0#| 1\r\nSH00f#| 0.000000000 0.000000000 000001 0 0\r\n"
                      "SH00f#| -0.100000000 0.000000000 000000 0 0\r\n");
  for (bool json : {true, false}) {
    SCOPED_TRACE(json ? "--json" : "readable");
    std::vector<std::string> args = {"serve", "--modem"};
    if (json) args.push_back("--json");
    Finished serve = RunToEnd(args, {"TARVOK_PORT=sim:" + absent});
    EXPECT_EQ(serve.status, 1);
    EXPECT_EQ(serve.err, "tarvokctl: Error: No port access: could not open sim (" + absent +
                             "): no such folder\n"
                             "tarvokctl: hint: TARVOK_PORT=sim runs on a simulated port; /dev/parport* needs "
                             "membership of the group lp (sudo usermod -aG lp $USER, then log in again)\n");
    std::vector<EventLine> events = ReadEvents(serve.lines, json);
    EXPECT_THAT(OfKind(events, "step"), testing::IsEmpty());
    EXPECT_THAT(OfKind(events, "modem-send"), testing::IsEmpty());
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().event, "exit");
    EXPECT_EQ(events.back().Int("status"), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(absent));
}

// A named file that cannot be a program file is refused before the port is
// touched, instead of running an empty station.
TEST_F(ServeCommand, ANamedFileThatIsNoProgramFileIsRefused) {
  std::filesystem::create_directory(home_ + "folder");
  const std::pair<std::string, std::string> cases[] = {
      {"absent.rtp", "no such file"},
      {home_ + "folder", "is a folder, not a program file"},
      {TARVOKCTL_PATH, "holds binary data, not a program file"},
  };
  for (const auto& [file, why] : cases) {
    SCOPED_TRACE(file);
    Finished serve = RunToEnd({"serve", file});
    EXPECT_EQ(serve.status, 1);
    EXPECT_EQ(serve.err, "tarvokctl: " + file + ": " + why + "\n");
    EXPECT_THAT(serve.lines, testing::IsEmpty());
  }
  EXPECT_TRUE(std::filesystem::is_empty(port_));
}

}  // namespace
}  // namespace tarvok::test
