// Runs the real tarvokctl against a simulated port in a fresh folder: each
// command is its own process, as a user's commands are.

#include <signal.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/tarvokctl.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

using testing::HasSubstr;

using Result = test::ChildProcess::Result;

class PortCommand : public testing::Test {
 protected:
  // Starts `tarvokctl port ARGS...` with TARVOK_PORT=`port`.
  std::unique_ptr<test::ChildProcess> Start(const std::vector<std::string>& args, const std::string& port) {
    std::vector<std::string> words = {"port"};
    words.insert(words.end(), args.begin(), args.end());
    return test::StartTarvokctl(std::move(words), test::ChildEnvironment({"TARVOK_PORT=" + port}));
  }

  Result Run(const std::vector<std::string>& args, std::optional<std::string> port = std::nullopt) {
    return Start(args, port.value_or(sim_))->Finish();
  }

  std::string ShowJson(const std::string& base = "378") {
    Result r = Run({"show", "--base", base, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  test::TempDir folder_;
  std::string sim_ = "sim:" + folder_.Dir();
};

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

TEST_F(PortCommand, BaseChoosesTheRegistersAndAddressesWrapIn16Bits) {
  EXPECT_EQ(Run({"write", "--data", "7", "--base", "278"}).status, 0);
  EXPECT_EQ(ShowJson("0x278"), "{\"base\":632,\"data\":7,\"status\":0,\"control\":0}\n");
  EXPECT_EQ(ShowJson("378"), "{\"base\":888,\"data\":0,\"status\":0,\"control\":0}\n");

  // The control register of a port at FFFF is address 1: the data register of a port at 1.
  EXPECT_EQ(Run({"write", "--control", "5", "--base", "FFFF"}).status, 0);
  EXPECT_EQ(ShowJson("1"), "{\"base\":1,\"data\":5,\"status\":0,\"control\":0}\n");
}

// A write that cannot land must not look as if it did: address 0 (never a
// parallel port's) and a register file that cannot be opened fail with the
// reason, and so does every other command on them.
TEST_F(PortCommand, ARegisterItCannotReachFailsWithTheReason) {
  std::filesystem::create_directory(folder_.File("tarvok-port-0278"));
  const std::string zero = "tarvokctl port: cannot reach 0x0000: address 0 is never a parallel port's; it is refused\n";
  const std::string blocked =
      "tarvokctl port: cannot reach 0x0278: cannot open " + folder_.File("tarvok-port-0278") + ": Is a directory\n";
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"write", "--data", "1", "--base", "0"}, zero},
      {{"show", "--base", "0"}, zero},
      {{"watch", "--base", "0"}, zero},
      {{"write", "--data", "1", "--base", "278"}, blocked},
      {{"write", "--control", "1", "--base", "278"}, "tarvokctl port: cannot reach 0x027A: cannot open " +
                                                         folder_.File("tarvok-port-0278") + ": Is a directory\n"},
      {{"set-status", "1", "--base", "278"}, "tarvokctl port: cannot reach 0x0279: cannot open " +
                                                 folder_.File("tarvok-port-0278") + ": Is a directory\n"},
      {{"show", "--base", "278"}, blocked},
  };
  for (const auto& [args, err] : cases) {
    Result r = Run(args);
    EXPECT_EQ(r.status, 1) << testing::PrintToString(args);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("tarvok-port-0000")));
}

TEST_F(PortCommand, ValuesAreDecimalOrHexadecimalWithPrefix) {
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"255", 255}, {"010", 10}, {"0x81", 129}, {"0XfF", 255}};
  for (auto [text, value] : cases) {
    EXPECT_EQ(Run({"write", "--data", text}).status, 0) << text;
    EXPECT_EQ(ShowJson(), "{\"base\":888,\"data\":" + std::to_string(value) + ",\"status\":0,\"control\":0}\n")
        << text;
  }
}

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
    EXPECT_THAT(r.err, HasSubstr("usage:")) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Dir()));
}

TEST_F(PortCommand, WithoutPortAccessItPrintsWhatWasTriedAndWhyAndExitsOne) {
  folder_.Write("plain", "x");
  const std::pair<std::string, std::string> cases[] = {
      {folder_.File("missing.so"), folder_.File("missing.so") + ": " + folder_.File("missing.so") +
                                       ": cannot open shared object file: No such file or directory"},
      {"sim:" + folder_.File("plain/sub"), "sim (" + folder_.File("plain/sub") + "): Not a directory"},
      {"sim:" + folder_.File("absent"), "sim (" + folder_.File("absent") + "): no such folder"},
  };
  for (const auto& [port, tried] : cases) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show"}, {"write", "--data", "1"}, {"set-status", "1"}}) {
      Result r = Run(args, port);
      EXPECT_EQ(r.status, 1) << port;
      EXPECT_EQ(r.err, "tarvokctl port: could not open " + tried + "\n");
      EXPECT_EQ(r.out, "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("absent")));
}

TEST_F(PortCommand, SetStatusNeedsTheSimulatedPort) {
  Result show = Run({"show", "--json"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(show.status, 0) << show.err;  // the library backend itself works
  Result r = Run({"set-status", "1"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("simulated port"));
}

TEST_F(PortCommand, WatchPrintsEachChangeUntilStopped) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Run({"write", "--data", "0"});
    auto watch = Start({"watch"}, sim_);
    EXPECT_EQ(watch->Line(), "data 0x00 status 0x00 control 0x00");

    Run({"write", "--data", "0x81"});
    EXPECT_EQ(watch->Line(), "data 0x81 status 0x00 control 0x00");
    Run({"set-status", "0x40"});
    EXPECT_EQ(watch->Line(), "data 0x81 status 0x40 control 0x00");
    Run({"set-status", "0"});
    EXPECT_EQ(watch->Line(), "data 0x81 status 0x00 control 0x00");

    watch->Signal(signal);
    EXPECT_EQ(watch->Wait(), 0);
    EXPECT_EQ(watch->RestOut(), "");  // nothing printed while nothing changed
    EXPECT_EQ(watch->Err(), "");
  }
}

}  // namespace
}  // namespace tarvok
