// tarvokctl check, run as the real program: the JSON object, the table, the
// exit statuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/tarvokctl.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

using CheckRun = test::ChildProcess::Result;

// Puts the "check" subcommand first, so each test passes only the command's own arguments to the
// real tarvokctl run as a child process.
CheckRun RunCheck(std::vector<std::string> args) {
  args.insert(args.begin(), "check");
  return test::RunTarvokctl(std::move(args));
}

// Found relative to this source file, so the test does not depend on the working directory.
const std::string kWorkedExample =
    (std::filesystem::path(__FILE__).parent_path() / "../../examples/worked-example.rtp").string();

// The whole output is one JSON line ending in a newline; the caption holds the path exactly as it
// was passed.
TEST(CheckCommandTest, JsonOfTheWorkedExample) {
  CheckRun run = RunCheck({kWorkedExample, "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "{\"caption\":\"Tarvok - " + kWorkedExample +
                         "\",\"steps\":["
                         "{\"start\":-2.5,\"interval\":0,\"pattern\":16646145,\"limit\":0,\"target\":0},"
                         "{\"start\":-10,\"interval\":0.5,\"pattern\":16646144,\"limit\":20,\"target\":0},"
                         "{\"start\":-21,\"interval\":0,\"pattern\":15728641,\"limit\":0,\"target\":1}],"
                         "\"loop\":true,\"base\":888,\"mask\":11,\"com\":0,\"call\":false,\"callPhone\":\"\","
                         "\"defaultPhone\":\"\",\"passwordSet\":false,\"pendingSms\":\"\",\"pendingCommand\":\"\","
                         "\"label1\":\"\",\"warnings\":[]}\n");
}

TEST(CheckCommandTest, JsonOfSettingsWarningsAndCp1251Text) {
  test::TempDir dir;
  std::string file = dir.Write("s.gsm",
                               "defd#| secret7 49150000009\r\n"
                               "Smcf#| 0 49150000001 \xD2\xE5\xF1\xF2 \"q\"\r\n"
                               "Cfabf#| A\r\n"
                               "Bogus 1\r\n"
                               "SH00f#| -1 0 12G 0 0\r\n"
                               "SH00f#| -0.1234567891 0 FF0000 0 0\r\n");
  // The option may come before the file.
  CheckRun run = RunCheck({"--json", file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(
      run.out,
      "{\"caption\":\"Tarvok - " + file +
          "\",\"steps\":["
          "{\"start\":-0.123456789,\"interval\":0,\"pattern\":16711680,\"limit\":0,\"target\":0},"
          "{\"start\":-1,\"interval\":0,\"pattern\":16711680,\"limit\":0,\"target\":0}],"
          "\"loop\":false,\"base\":888,\"mask\":0,\"com\":10,\"call\":false,\"callPhone\":\"49150000001\","
          "\"defaultPhone\":\"49150000009\",\"passwordSet\":true,\"pendingSms\":\"\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\","
          "\"pendingCommand\":\"\",\"label1\":\"XXXXX on \xE2\x84\x96tel: 49150000009(def.)\\nLine 5 of " +
          file +
          " is malformed: pattern \\\"12G\\\" is not hexadecimal; the step keeps every line (FF0000)\","
          "\"warnings\":[{\"line\":4,\"text\":\"unknown tag \\\"Bogus\\\"; line ignored\"},"
          "{\"line\":5,\"text\":\"pattern \\\"12G\\\" is not hexadecimal; the step keeps every line (FF0000)\"}]}\n");
}

// Negative starts print as "+" offsets (-3723.25 as +1:02:03.250), and 0.5 prints as a clock time
// while 46362.541666667 prints as a date and time. A limit of 3 shows as "3 R." before the
// interval, and target 1 shows "C >", target 0 "D >".
TEST(CheckCommandTest, TableShowsStepsAsTheGridDoes) {
  test::TempDir dir;
  std::string file = dir.Write("t.rtp",
                               "Lf0f0#| 1\r\n"
                               "SH00f#| 0 0 FF0000 0 0\r\n"
                               "SH00f#| -59.5 1.5 FE0001 0 0\r\n"
                               "SH00f#| -60 1.5 0 3 1\r\n"
                               "SH00f#| -3723.25 3600 10003 0 0\r\n"
                               "SH00f#| 0.5 0 F00001 4 1\r\n"
                               "SH00f#| 46362.541666667 0 F00001 0 1\r\n");
  CheckRun run = RunCheck({file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string expectedSteps =
      "Step  Start time              Repeat interval       Line  State change\n"
      "   1                 +00.000                        D >   --------\n"
      "   2                 +59.500                01.500  D >   1-------\n"
      "   3              +01:00.000           3 R. 01.500  C >   00000000\n"
      "   4            +1:02:03.250           1:00:00.000  D >   ?1000000\n"
      "   5                12:00:00                        C >   1000----\n"
      "   6     2026-12-06 13:00:00                        C >   1000----\n";
  // The caption, a blank line and the whole table must appear together, in this order.
  EXPECT_NE(run.out.find("Tarvok - " + file + "\n\n" + expectedSteps), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nLoop             on\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nNo warnings.\n"), std::string::npos) << run.out;
}

// Without a space after the tag, the whole token is quoted as an unknown tag; both warnings still
// leave the status at 0.
TEST(CheckCommandTest, TableListsWarnings) {
  test::TempDir dir;
  std::string file = dir.Write("w.rtp", "Lf0f0#|1\r\nMsKf0#| Z\r\n");
  CheckRun run = RunCheck({file});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("Warnings:\n  line 1: unknown tag \"Lf0f0#|1\"; line ignored\n"
                         "  line 2: mask \"Z\" is not hexadecimal; the mask is left as it was\n"),
            std::string::npos)
      << run.out;
}

TEST(CheckCommandTest, ExitStatuses) {
  test::TempDir dir;
  std::string steps;
  // The loop bound is inclusive: 20001 step lines, one more than a program may hold.
  for (int i = 0; i <= 20000; ++i) steps += "SH00f#| -1 0 FF0000 0 0\r\n";
  std::string tooMany = dir.Write("many.rtp", steps);
  struct Case {
    std::vector<std::string> args;
    int status;
    bool stdoutEmpty;
  };
  // Missing, unreadable and too large files give 1; no file or an unknown option gives 2 even next
  // to a valid file. Every failing case writes nothing to stdout.
  const Case cases[] = {
      {{dir.File("missing.rtp")}, 1, true},
      {{dir.File("missing.rtp"), "--json"}, 1, true},
      {{"/proc/self/mem"}, 1, true},  // exists, cannot be read
      {{}, 2, true},
      {{dir.File("a.rtp"), dir.File("b.rtp")}, 1, true},
      {{"--yaml", kWorkedExample}, 2, true},
      {{kWorkedExample}, 0, false},
      {{tooMany}, 1, true},
  };
  for (const Case& c : cases) {
    CheckRun run = RunCheck(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(run.status, c.status) << shown;
    EXPECT_EQ(run.out.empty(), c.stdoutEmpty) << shown;
    // A non-zero status must always come with a message on stderr.
    if (c.status != 0) {
      EXPECT_NE(run.err, "") << shown;
    }
  }
  CheckRun missing = RunCheck({dir.File("missing.rtp")});
  EXPECT_EQ(missing.err, "tarvokctl: " + dir.File("missing.rtp") + ": no such file\n");
  CheckRun refused = RunCheck({tooMany});
  EXPECT_EQ(refused.err, "tarvokctl: Error: Unable to load " + tooMany +
                             ": it holds 20001 step lines, more than the 20000 a program may hold\n");
}

// Several files are checked one after the other; one that is missing does
// not stop the others, and makes the status 1.
TEST(CheckCommandTest, SeveralFiles) {
  test::TempDir dir;
  std::string one = dir.Write("one.rtp", "SH00f#| -1 0 FF0001 0 0\r\n");
  std::string two = dir.Write("two.gsm", "Cfabf#| 3\r\n");
  // Text output keeps the files in argument order, separated by a blank line.
  CheckRun both = RunCheck({one, two});
  EXPECT_EQ(both.status, 0) << both.err;
  size_t first = both.out.find("Tarvok - " + one + "\n");
  size_t second = both.out.find("\n\nTarvok - " + two + "\n");
  EXPECT_NE(first, std::string::npos) << both.out;
  EXPECT_NE(second, std::string::npos) << both.out;
  EXPECT_LT(first, second);

  // In JSON each readable file gives one line, so the missing one leaves two lines and one stderr
  // message. A file without steps prints "steps":[].
  CheckRun json = RunCheck({"--json", one, dir.File("missing.rtp"), two});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.err, "tarvokctl: " + dir.File("missing.rtp") + ": no such file\n");
  ASSERT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2) << json.out;
  EXPECT_TRUE(json.out.starts_with("{\"caption\":\"Tarvok - " + one + "\",\"steps\":[{\"start\":-1,")) << json.out;
  EXPECT_NE(json.out.find("\n{\"caption\":\"Tarvok - " + two + "\",\"steps\":[],"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"com\":3,"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace tarvok
