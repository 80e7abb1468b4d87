// tarvokctl plot as a real process: its firings as JSON lines and as a table,
// the spans it takes, the nights the clocks change, its SVG picture (rendered
// by rsvg-convert, parsed by xmllint), its refusals, and its agreement with a
// real run of the same program on the simulated port.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/headless_fixture.h"

namespace tarvok::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Out of order in the file, as the loader takes them: step 1 at +0 repeats
// twice a second apart (D1 on, D2..D4 off, D5..D8 kept), step 2 at +1.5 s
// switches C1 and C3 on, C2 off and keeps C4, step 3 at +2 s keeps D5, D6
// and switches D8 on, the others off.
constexpr char kProgram[] =
    "Lf0f0#| 0\r\n"
    "SH00f#| -2.000000000 0.000000000 300080 0 0\r\n"
    "SH00f#| 0.000000000 1.000000000 F00001 2 0\r\n"
    "SH00f#| -1.500000000 0.000000000 F80005 0 1\r\n";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value of `key` in one of plot's JSON lines (a text without its
// quotes, a number as printed), empty when the line has none.
std::string Field(const std::string& line, std::string_view key) {
  std::string name = "\"" + std::string(key) + "\":";
  size_t at = line.find(name);
  if (at == std::string::npos) return {};
  at += name.size();
  if (at < line.size() && line[at] == '"') {
    size_t end = line.find('"', at + 1);
    return end == std::string::npos ? std::string() : line.substr(at + 1, end - at - 1);
  }
  return line.substr(at, line.find_first_of(",}", at) - at);
}

std::string Tool(const char* name) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (std::filesystem::exists(std::string(dir) + name)) return std::string(dir) + name;
  }
  return {};
}

class PlotCommand : public HeadlessTest {
 protected:
  ChildProcess::Result Plot(std::vector<std::string> args, const char* zone = "TZ=UTC0") {
    args.insert(args.begin(), "plot");
    return RunTarvokctl(args, Environment({zone}));
  }
};

TEST_F(PlotCommand, PrintsEveryFiringAsJsonThenTheEnd) {
  std::string file = Home("three.rtp", kProgram);
  auto run = Plot({file, "--from", "2026-06-01 10:00:00", "--data", "0x30", "--control", "8", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(Lines(run.out),
              ElementsAre(R"({"t":"2026-06-01T10:00:00.000","step":1,"register":"data","value":49})",
                          R"({"t":"2026-06-01T10:00:01.000","step":1,"register":"data","value":49})",
                          R"({"t":"2026-06-01T10:00:01.500","step":2,"register":"control","value":13})",
                          // The last repeat and step 3 fall together: the repeat first.
                          R"({"t":"2026-06-01T10:00:02.000","step":1,"register":"data","value":49})",
                          R"({"t":"2026-06-01T10:00:02.000","step":3,"register":"data","value":176})",
                          R"({"end":"2026-06-01T10:00:02.000","reason":"finished"})"));

  // A span that ends on the last two firings leaves them out.
  run = Plot({file, "--from", "2026-06-01T10:00:00", "--for", "2", "--json"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines.back(), R"({"end":"2026-06-01T10:00:02.000","reason":"span"})");
}

TEST_F(PlotCommand, PrintsATableWithoutJson) {
  std::string file = Home("three.rtp", kProgram);
  auto run = Plot({file, "--from", "2026-06-01 10:00:00"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(Lines(run.out), ElementsAre("Time                      Step  Register  Value  Lines",
                                          "2026-06-01 10:00:00.000      1  data          1  00000001",
                                          "2026-06-01 10:00:01.000      1  data          1  00000001",
                                          "2026-06-01 10:00:01.500      2  control       5  0101",
                                          "2026-06-01 10:00:02.000      1  data          1  00000001",
                                          "2026-06-01 10:00:02.000      3  data        128  10000000",
                                          "End 2026-06-01 10:00:02.000: the pass ended."));
}

TEST_F(PlotCommand, SpansFollowTheLoopSetting) {
  // Restarting every hour: over the default day, step 1 at the start and
  // then steps 2 and 1 each hour; the 24th hour falls on the end.
  std::string file = Home("hourly.rtp",
                          "Lf0f0#| 1\r\n"
                          "SH00f#| 0.000000000 0.000000000 000001 0 0\r\n"
                          "SH00f#| -3600.000000000 0.000000000 000000 0 0\r\n");
  struct Case {
    std::vector<std::string> extra;
    size_t firings;
    std::string end;
  };
  const Case cases[] = {
      {{}, 47, R"({"end":"2026-06-02T10:00:00.000","reason":"span"})"},
      {{"--no-loop"}, 2, R"({"end":"2026-06-01T11:00:00.000","reason":"finished"})"},
      {{"--for", "3600"}, 1, R"({"end":"2026-06-01T11:00:00.000","reason":"span"})"},
      {{"--for", "3600.5"}, 3, R"({"end":"2026-06-01T11:00:00.500","reason":"span"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.extra));
    std::vector<std::string> args = {file, "--from", "2026-06-01 10:00:00", "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto run = Plot(args);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), c.firings + 1);
    EXPECT_EQ(lines.back(), c.end);
  }
  // The file without loop, told to loop.
  std::string once = Home("once.rtp", "SH00f#| -3600.000000000 0.000000000 000001 0 0\r\n");
  auto run = Plot({once, "--from", "2026-06-01 10:00:00", "--json", "--loop"});
  EXPECT_EQ(Lines(run.out).size(), 23u + 1);
}

// Offsets are elapsed time; times of day are the wall clock's, one the clock
// skips coming at the first moment after the gap, one it shows twice at the first.
TEST_F(PlotCommand, TheNightsTheClocksChange) {
  std::string file = Home("night.rtp",
                          "SH00f#| -7200.000000000 0.000000000 000001 0 0\r\n"
                          "SH00f#| 0.104166667 0.000000000 000002 0 0\r\n"  // 02:30
                          "SH00f#| -10800.000000000 0.000000000 000003 0 0\r\n");
  struct Case {
    const char* zone;
    const char* from;
    std::vector<std::string> times;  // of steps 1 (+7200 s), 2 (02:30) and 3 (+10800 s)
  };
  const Case cases[] = {
      {"TZ=Europe/Berlin", "2026-03-29 00:00:00", {"03:00:00.000", "03:00:00.000", "04:00:00.000"}},
      {"TZ=Europe/Berlin", "2026-10-25 00:00:00", {"02:00:00.000", "02:30:00.000", "02:00:00.000"}},
      {"TZ=America/New_York", "2026-03-08 00:00:00", {"03:00:00.000", "03:00:00.000", "04:00:00.000"}},
      {"TZ=America/New_York", "2026-11-01 00:00:00", {"01:00:00.000", "02:30:00.000", "02:00:00.000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + c.from);
    auto run = Plot({file, "--from", c.from, "--json", "--for", "21600"}, c.zone);
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::string> byStep(3);
    for (const std::string& line : Lines(run.out)) {
      std::string step = Field(line, "step"), t = Field(line, "t");
      if (!step.empty() && t.size() > 11) byStep[std::stoul(step) - 1] = t.substr(11);  // the time of day
    }
    EXPECT_EQ(byStep, c.times);
  }
}

TEST_F(PlotCommand, DrawsAPictureThatRendersAndParses) {
  std::string rsvg = Tool("rsvg-convert"), xmllint = Tool("xmllint");
  ASSERT_FALSE(rsvg.empty()) << "rsvg-convert (librsvg2-bin) is missing: scripts/install-deps installs it";
  ASSERT_FALSE(xmllint.empty()) << "xmllint (libxml2-utils) is missing: scripts/install-deps installs it";
  // A name that needs escaping, and a kilohertz square wave on D1 whose
  // firings stop at the most the command makes.
  std::string file = Home("a&b <1kHz>.rtp",
                          "Lf0f0#| 1\r\n"
                          "SH00f#| 0.000000000 0.000000000 FE0001 0 0\r\n"
                          "SH00f#| -0.000500000 0.000000000 FE0000 0 0\r\n"
                          "SH00f#| -0.000000000 0.000000000 0000F0 0 1\r\n");
  struct Case {
    std::string span;
    bool limited;
  };
  for (const Case& c : {Case{"0.01", false}, Case{"86400", true}}) {
    SCOPED_TRACE(c.span);
    std::string svg = folder_.Dir() + "plot.svg", png = folder_.Dir() + "plot.png";
    auto run = Plot({file, "--for", c.span, "--svg", svg});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");  // the picture only
    if (c.limited) {
      EXPECT_THAT(run.err, HasSubstr("tarvokctl: stopped after 100000 firings at "));
    } else {
      EXPECT_EQ(run.err, "");
    }
    std::ifstream in(svg, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_THAT(text, HasSubstr("<title>tarvokctl plot a&amp;b &lt;1kHz&gt;.rtp</title>"));
    for (const char* row : {">D1<", ">D8<", ">C1<", ">C4<"}) EXPECT_THAT(text, HasSubstr(row));
    // However many firings, the picture stays small: crowded changes merge.
    EXPECT_LT(text.size(), 100'000u);

    auto lint = ChildProcess({xmllint, "--noout", svg}, ChildEnvironment({})).Finish();
    EXPECT_EQ(lint.status, 0) << lint.err;
    auto render = ChildProcess({rsvg, "-o", png, svg}, ChildEnvironment({})).Finish();
    ASSERT_EQ(render.status, 0) << render.err;
    std::ifstream picture(png, std::ios::binary);
    std::string head(24, '\0');
    picture.read(head.data(), 24);
    ASSERT_EQ(head.substr(1, 3), "PNG");
    auto big = [&](size_t at) {
      return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
             (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    EXPECT_EQ(big(16), 1000u);  // width
    EXPECT_GT(big(20), 300u);   // height: twelve rows and the axis
  }
  // To standard output, with the firings' JSON impossible beside it.
  auto out = Plot({file, "--for", "0.01", "--svg", "-"});
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_TRUE(out.out.starts_with("<?xml")) << out.out.substr(0, 80);
  auto limit = Plot({file, "--json"});
  std::vector<std::string> lines = Lines(limit.out);
  ASSERT_EQ(lines.size(), 100001u);
  EXPECT_THAT(lines.back(), testing::MatchesRegex(R"re(\{"end":"[-0-9T:.]+","reason":"limit"\})re"));
}

TEST_F(PlotCommand, RefusesWhatItCannotPlot) {
  std::string file = Home("three.rtp", kProgram);
  auto missing = Plot({home_ + "missing.rtp"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "tarvokctl: " + home_ + "missing.rtp: no such file\n");
  auto folder = Plot({home_});
  EXPECT_EQ(folder.status, 1);
  EXPECT_THAT(folder.err, HasSubstr("is a folder, not a program file"));

  const std::vector<std::vector<std::string>> wrong = {
      {file, "--from", "2026-02-30 10:00:00"}, {file, "--from", "tomorrow"}, {file, "--for", "0"},
      {file, "--for", "-5"},                    {file, "--for", "nan"},      {file, "--data", "256"},
      {file, "--control", "16"},               {file, "--loop", "--no-loop"}, {file, "--json", "--svg", "-"},
      {file, "--max-firings", "0"},
  };
  for (const auto& args : wrong) {
    SCOPED_TRACE(testing::PrintToString(args));
    auto run = Plot(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_THAT(run.err, HasSubstr("Try 'tarvokctl plot --help'"));
  }
}

// The same program run for real on the simulated port fires its steps in
// the order the dry run gives, and leaves the registers at its final values.
TEST_F(PlotCommand, AgreesWithARealRunOnTheSimulatedPort) {
  std::string file = Home("short.rtp",
                          "P00ff#| 378\r\n"
                          "SH00f#| 0.000000000 0.000000000 00000F 0 0\r\n"
                          "SH00f#| -0.100000000 0.050000000 F00005 2 1\r\n"
                          "SH00f#| -0.120000000 0.000000000 300080 0 0\r\n"
                          "SH00f#| -0.300000000 0.000000000 F0000A 0 1\r\n"
                          "SH00f#| -0.400000000 0.000000000 FF0000 0 0\r\n");
  Port({"write", "--data", "0"});
  Port({"write", "--control", "0"});
  Finished real = RunToEnd({"run", file, "--json"});
  ASSERT_EQ(real.status, 0) << real.err;
  std::vector<std::string> fired;
  for (const EventLine& step : OfKind(ReadEvents(real.lines, true), "step")) {
    fired.push_back(std::to_string(step.Int("number").value_or(-1)) + " " + step.Text("register"));
  }

  auto plot = Plot({file, "--json"});
  ASSERT_EQ(plot.status, 0) << plot.err;
  std::vector<std::string> planned;
  int data = 0, control = 0;
  for (const std::string& line : Lines(plot.out)) {
    std::string step = Field(line, "step"), reg = Field(line, "register");
    if (step.empty()) continue;
    planned.push_back(step + " " + reg);
    (reg == "data" ? data : control) = std::stoi(Field(line, "value"));
  }
  EXPECT_THAT(Lines(plot.out).back(), HasSubstr(R"("reason":"finished")"));
  EXPECT_EQ(fired, planned);
  EXPECT_THAT(planned, ElementsAre("1 data", "2 control", "3 data", "2 control", "2 control", "4 control", "5 data"));
  EXPECT_EQ(ShownRegisters(), Registers(data, 0, control));
}

}  // namespace
}  // namespace tarvok::test
