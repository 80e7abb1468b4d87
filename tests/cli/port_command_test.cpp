// Runs the real tarvokctl against a simulated port in a fresh folder: each
// command is its own process, as a user's commands are.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "cli/event_lines.h"
#include "cli/tarvokctl.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

using testing::HasSubstr;

using Result = test::ChildProcess::Result;

// Fixture whose folder_ is new for each test; every command it starts is a separate tarvokctl
// process, so register values survive from one command to the next only through what the simulated
// port keeps in that folder.
class PortCommand : public testing::Test {
 protected:
  // Starts `tarvokctl port ARGS...` with TARVOK_PORT=`port`.
  std::unique_ptr<test::ChildProcess> Start(const std::vector<std::string>& args, const std::string& port) {
    // Callers pass only the subcommand and its options; "port" is put in front here.
    std::vector<std::string> words = {"port"};
    words.insert(words.end(), args.begin(), args.end());
    return test::StartTarvokctl(std::move(words), test::ChildEnvironment({"TARVOK_PORT=" + port}));
  }

  // Without a port argument the command runs on the fixture's simulated port; the returned Result
  // carries the exit status and the captured out and err text.
  Result Run(const std::vector<std::string>& args, std::optional<std::string> port = std::nullopt) {
    return Start(args, port.value_or(sim_))->Finish();
  }

  // Bases are read as hexadecimal even without a prefix: the default "378" shows as base 888,
  // which is 0x378.
  std::string ShowJson(const std::string& base = "378") {
    Result r = Run({"show", "--base", base, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  // Declared before sim_ so that it is already constructed when sim_'s initializer calls Dir().
  test::TempDir folder_;
  std::string sim_ = "sim:" + folder_.Dir();
};

// The values are decimal unless prefixed: data 0x81 is 129, control 11 stays 11, and status 0x78
// is 120; the readable form shows them in binary too.
TEST_F(PortCommand, WhatOneProcessWritesAnotherShows) {
  EXPECT_EQ(Run({"write", "--data", "0x81"}).status, 0);
  EXPECT_EQ(Run({"write", "--control", "11"}).status, 0);
  Result set = Run({"set-status", "0x78"});
  EXPECT_EQ(set.status, 0) << set.err;

  Result show = Run({"show", "--json"});
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.out, "{\"base\":888,\"data\":129,\"status\":120,\"control\":11}\n");
  EXPECT_EQ(show.err, "");

  Result text = Run({"show"});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("0x81"));
  EXPECT_THAT(text.out, HasSubstr("10000001"));
  EXPECT_THAT(text.out, HasSubstr("01111000"));
}

// Each base has its own registers: data written at 0x278 (632) leaves the registers at 0x378 at
// zero.
TEST_F(PortCommand, BaseChoosesTheRegistersAndAddressesWrapIn16Bits) {
  EXPECT_EQ(Run({"write", "--data", "7", "--base", "278"}).status, 0);
  EXPECT_EQ(ShowJson("0x278"), "{\"base\":632,\"data\":7,\"status\":0,\"control\":0}\n");
  EXPECT_EQ(ShowJson("378"), "{\"base\":888,\"data\":0,\"status\":0,\"control\":0}\n");

  // The control register of a port at FFFF is address 1: the data register of a port at 1.
  EXPECT_EQ(Run({"write", "--control", "5", "--base", "FFFF"}).status, 0);
  // 0xFFFF + 2 is 0x10001, which is 1 when kept to 16 bits, so the 5 appears as data of base 1
  // while that port's control stays 0.
  EXPECT_EQ(ShowJson("1"), "{\"base\":1,\"data\":5,\"status\":0,\"control\":0}\n");
}

// A write that cannot land must not look as if it did: address 0 (never a
// parallel port's) and a register file that cannot be opened fail with the
// reason, and so does every other command on them.
TEST_F(PortCommand, ARegisterItCannotReachFailsWithTheReason) {
  // A folder where the register file for base 0x278 would go, so opening it fails with "Is a
  // directory"; the message names the register's own address (0x279 for status, 0x27A for control)
  // but the file is named after the base.
  std::filesystem::create_directory(folder_.File("tarvok-port-0278"));
  const std::string zero = "tarvokctl: cannot reach 0x0000: address 0 is never a parallel port's; it is refused\n";
  const std::string blocked =
      "tarvokctl: cannot reach 0x0278: cannot open " + folder_.File("tarvok-port-0278") + ": Is a directory\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"write", "--data", "1", "--base", "0"}, zero},
      {{"show", "--base", "0"}, zero},
      {{"watch", "--base", "0"}, zero},
      {{"write", "--data", "1", "--base", "278"}, blocked},
      {{"write", "--control", "1", "--base", "278"}, "tarvokctl: cannot reach 0x027A: cannot open " +
                                                         folder_.File("tarvok-port-0278") + ": Is a directory\n"},
      {{"set-status", "1", "--base", "278"}, "tarvokctl: cannot reach 0x0279: cannot open " +
                                                 folder_.File("tarvok-port-0278") + ": Is a directory\n"},
      {{"show", "--base", "278"}, blocked},
  };
  // Every case must exit 1 with the exact reason on err and print nothing on out.
  for (const auto& [args, err] : cases) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
  }
  // Address 0 is refused before any register file is made for it.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("tarvok-port-0000")));
}

TEST_F(PortCommand, ValuesAreDecimalOrHexadecimalWithPrefix) {
  // A leading zero does not mean octal ("010" is 10); the hex prefix and its digits may be either
  // case.
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"255", 255}, {"010", 10}, {"0x81", 129}, {"0XfF", 255}};
  for (auto [text, value] : cases) {
    EXPECT_EQ(Run({"write", "--data", text}).status, 0) << text;
    // Each write replaces the data register, so show reports only the latest value.
    EXPECT_EQ(ShowJson(), "{\"base\":888,\"data\":" + std::to_string(value) + ",\"status\":0,\"control\":0}\n")
        << text;
  }
}

// Usage errors exit 2 with a pointer to --help: unknown words, missing or extra values, a base
// above 0xFFFF, values outside 0..255, both registers at once, and a shortened option name.
TEST_F(PortCommand, BadUsageExitsTwoBeforeTouchingThePort) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frob"},
      {"show", "--bogus"},
      {"show", "--base"},
      {"show", "--base", "xyz"},
      {"show", "--base", "10000"},
      {"show", "extra"},
      {"write"},
      {"write", "--data"},
      {"write", "--data", "1", "--control", "2"},
      {"write", "--data", "256"},
      {"write", "--data", "-1"},
      {"write", "--data", "0x"},
      {"write", "--data", "12a"},
      {"write", "--data", "1", "--json"},
      {"write", "--dat", "1"},
      {"set-status"},
      {"set-status", "300"},
      {"set-status", "1", "2"},
      {"set-status", "--data", "1"},
      {"watch", "now"},
  };
  for (const auto& args : cases) {
    std::string shown = testing::PrintToString(args);
    Result r = Run(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_THAT(r.err, testing::StartsWith("tarvokctl: ")) << shown;
    EXPECT_THAT(r.err, HasSubstr(" --help' for more information.\n")) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  // An empty folder shows that no case opened or created a register file.
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Dir()));
}

TEST_F(PortCommand, WithoutPortAccessItPrintsWhatWasTriedAndWhyAndExitsOne) {
  folder_.Write("plain", "x");
  // Each case gives TARVOK_PORT's value, how the message names what was tried, and the reason
  // shown in brackets.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {folder_.File("missing.so"), folder_.File("missing.so"),
       folder_.File("missing.so") + ": cannot open shared object file: No such file or directory"},
      {"sim:" + folder_.File("plain/sub"), "sim (" + folder_.File("plain/sub") + ")", "Not a directory"},
      {"sim:" + folder_.File("absent"), "sim (" + folder_.File("absent") + ")", "no such folder"},
  };
  for (const auto& [port, tried, why] : cases) {
    // The same message comes from show, write and set-status alike.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show"}, {"write", "--data", "1"}, {"set-status", "1"}}) {
      Result r = Run(args, port);
      EXPECT_EQ(r.status, 1) << port;
      EXPECT_EQ(r.err, "tarvokctl: Could not load " + tried +
                           ". This Application won't be able to access the parallel port (" + why + ")\n"
                           "tarvokctl: hint: TARVOK_PORT=sim runs on a simulated port; /dev/parport* needs "
                           "membership of the group lp (sudo usermod -aG lp $USER, then log in again)\n");
      EXPECT_EQ(r.out, "");
    }
  }
  // A simulated port whose folder is missing does not create that folder.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("absent")));
}

TEST_F(PortCommand, SetStatusNeedsTheSimulatedPort) {
  // The same library path given as TARVOK_PORT serves show, so the later failure comes from
  // set-status alone.
  Result show = Run({"show", "--json"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(show.status, 0) << show.err;  // the library backend itself works
  Result r = Run({"set-status", "1"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, std::string("tarvokctl: set-status needs the simulated port; this port is ") + FAKE_PORT_LIBRARY +
                       "\ntarvokctl: hint: TARVOK_PORT=sim or sim:DIR chooses it\n");
}

// Watch's lines read as events: "registers" first, then one "port" line per
// write. Returns the event and its fields as "name=value" in hex, or the
// line itself when it is not one.
std::string Shown(const std::optional<std::string>& line, bool json) {
  if (!line) return "<no line>";
  auto e = json ? test::ParseJsonEvent(*line) : test::ParseTextEvent(*line);
  // Lines that do not parse, or whose time field is not ISO seconds, come back unchanged so a
  // failing expectation shows them as they are.
  if (!e || !test::IsoSeconds(e->t)) return *line;
  std::string shown = e->event;
  for (const auto& [key, value] : e->fields) {
    // Text fields are kept as they are; numbers become uppercase hex without a prefix, e.g.
    // address 888 shows as 378 and value 129 as 81.
    if (value.kind == test::EventValue::kText) {
      shown += " " + key + "=" + value.text;
    } else {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%llX", static_cast<long long>(e->Int(key).value_or(-1)));
      shown += " " + key + "=" + hex;
    }
  }
  return shown;
}

TEST_F(PortCommand, WatchShowsEveryWriteUntilStopped) {
  // One round ends watch with SIGTERM on readable output and the other with SIGINT on JSON.
  for (auto [signal, json] : {std::pair{SIGTERM, false}, std::pair{SIGINT, true}}) {
    SCOPED_TRACE(signal);
    // Zeroing all three registers first makes the opening "registers" line the same in both
    // rounds.
    Run({"write", "--data", "0"});
    Run({"write", "--control", "0"});
    Run({"set-status", "0"});
    std::vector<std::string> args = {"watch"};
    if (json) args.push_back("--json");
    auto watch = Start(args, sim_);
    EXPECT_EQ(Shown(watch->Line(), json), "registers base=378 data=0 status=0 control=0");

    Run({"write", "--data", "0x81"});
    EXPECT_EQ(Shown(watch->Line(), json), "port register=data address=378 value=81");
    Run({"set-status", "0x40"});
    EXPECT_EQ(Shown(watch->Line(), json), "port register=status address=379 value=40");
    Run({"write", "--control", "0x0B"});
    EXPECT_EQ(Shown(watch->Line(), json), "port register=control address=37A value=B");
    // A write of the value already there is a write too; another port's is not.
    Run({"write", "--control", "0x0B"});
    EXPECT_EQ(Shown(watch->Line(), json), "port register=control address=37A value=B");
    // A write at another base; the empty RestOut below shows that watch printed no line for it.
    Run({"write", "--data", "1", "--base", "278"});

    watch->Signal(signal);
    // Watch ends with status 0 on either signal, with nothing more on out or err.
    EXPECT_EQ(watch->Wait(), 0);
    EXPECT_EQ(watch->RestOut(), "");
    EXPECT_EQ(watch->Err(), "");
  }
}

// Writes far quicker than any sampling (a run's steps 1 ms apart, each
// undoing the last) are all shown, in order.
TEST_F(PortCommand, WatchMissesNoQuickWrite) {
  Run({"write", "--data", "0"});
  auto watch = Start({"watch", "--json"}, sim_);
  ASSERT_EQ(Shown(watch->Line(), true), "registers base=378 data=0 status=0 control=0");
  test::TempDir home;
  std::string program = "P00ff#| 378\r\n";
  for (int i = 0; i < 6; ++i) {
    char step[64];
    // Offsets run from -0.100 to -0.105 s, 1 ms apart; even steps write 0x55 and odd steps 0, so
    // each step undoes the one before.
    std::snprintf(step, sizeof step, "SH00f#| -0.%03d000000 0.000000000 0000%02X 0 0\r\n", 100 + i, i % 2 ? 0 : 0x55);
    program += step;
  }
  std::string file = home.Write("quick.rtp", program);
  Result run = test::RunTarvokctl({"run", file},
                                  test::ChildEnvironment({"TARVOK_PORT=" + sim_, "TARVOK_HOME=" + home.Dir()}, "TARVOK_"));
  ASSERT_EQ(run.status, 0) << run.err;
  // The start-up writes back what the registers hold, then the six steps.
  std::vector<std::string> seen;
  // Eight lines: the two start-up write-backs of data and control, then one per step.
  for (int i = 0; i < 8; ++i) seen.push_back(Shown(watch->Line(), true));
  EXPECT_THAT(seen, testing::ElementsAre("port register=data address=378 value=0",
                                         "port register=control address=37A value=0",
                                         "port register=data address=378 value=55",
                                         "port register=data address=378 value=0",
                                         "port register=data address=378 value=55",
                                         "port register=data address=378 value=0",
                                         "port register=data address=378 value=55",
                                         "port register=data address=378 value=0"));
  // The run has ended, so watch is stopped here and must still exit 0.
  watch->Signal(SIGTERM);
  EXPECT_EQ(watch->Wait(), 0);
}

}  // namespace
}  // namespace tarvok
