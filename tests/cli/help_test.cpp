// tarvokctl's manners, as a user meets them: --help and -h of the program
// and of every command print its usage and a line of description to
// standard output and exit 0; --version; wrong usage exits 2 with one
// "tarvokctl: " line and where to read more.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/tarvokctl.h"

namespace tarvok {
namespace {

using testing::HasSubstr;

const std::vector<std::vector<std::string>> kCommands = {
    {},           {"run"},           {"serve"},         {"check"},       {"port"},
    {"port", "show"}, {"port", "set-status"}, {"port", "write"}, {"port", "watch"},
    {"pdu"},      {"pdu", "encode"}, {"pdu", "decode-listing"}, {"plot"},
};

TEST(HelpTest, EveryCommandPrintsItsUsageToStandardOutput) {
  for (const auto& command : kCommands) {
    for (const char* flag : {"--help", "-h"}) {
      std::vector<std::string> args = command;
      args.push_back(flag);
      std::string shown = testing::PrintToString(args);
      auto run = test::RunTarvokctl(args);
      EXPECT_EQ(run.status, 0) << shown;
      EXPECT_EQ(run.err, "") << shown;
      std::string usage = "Usage: tarvokctl";
      for (const std::string& word : command) usage += " " + word;
      EXPECT_THAT(run.out, HasSubstr(usage + " ")) << shown;
      // A line of description comes first.
      EXPECT_FALSE(run.out.starts_with("Usage:")) << shown << run.out;
    }
  }
}

TEST(HelpTest, VersionAndWrongUsage) {
  auto version = test::RunTarvokctl({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_THAT(version.out, testing::MatchesRegex("tarvokctl [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  struct Case {
    std::vector<std::string> args;
    std::string help;  // the command whose --help the error points to
  };
  const Case cases[] = {
      {{}, "tarvokctl"},
      {{"frobnicate"}, "tarvokctl"},
      {{"--json"}, "tarvokctl"},
      {{"port"}, "tarvokctl port"},
      {{"port", "write", "--data", "1", "--control", "2"}, "tarvokctl port write"},
      {{"pdu", "encode", "--to", "1"}, "tarvokctl pdu encode"},
      {{"check", "--yaml", "x.rtp"}, "tarvokctl check"},
      {{"plot", "x.rtp", "--for", "0"}, "tarvokctl plot"},
  };
  for (const Case& c : cases) {
    std::string shown = testing::PrintToString(c.args);
    auto run = test::RunTarvokctl(c.args);
    EXPECT_EQ(run.status, 2) << shown;
    EXPECT_EQ(run.out, "") << shown;
    EXPECT_THAT(run.err, testing::MatchesRegex("tarvokctl: [^\n]+\nTry '" + c.help + " --help' for more information\\.\n"))
        << shown;
  }
}

}  // namespace
}  // namespace tarvok
