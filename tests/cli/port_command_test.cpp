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

  // The control register of a port at FFFF is address 1: the status of a port at 0.
  EXPECT_EQ(Run({"write", "--control", "5", "--base", "FFFF"}).status, 0);
  EXPECT_EQ(ShowJson("0"), "{\"base\":0,\"data\":0,\"status\":5,\"control\":0}\n");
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

TEST_F(PortCommand, WithoutPortAccessItPrintsWhatWasTriedAndExitsOne) {
  folder_.Write("plain", "x");
  const std::pair<std::string, std::string> cases[] = {
      {folder_.File("missing.so"), folder_.File("missing.so")},
      {"sim:" + folder_.File("plain/sub"), "sim (" + folder_.File("plain/sub") + ")"},
  };
  for (const auto& [port, tried] : cases) {
    Result r = Run({"show"}, port);
    EXPECT_EQ(r.status, 1) << port;
    EXPECT_EQ(r.err, "Could not load " + tried +
                         ". This Application won't be able to access the parallel port\n");
    EXPECT_EQ(r.out, "");
  }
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
