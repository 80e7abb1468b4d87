// The loader: every line type with its effects, the file-level rules, the
// stop-and-clear, and what it makes of malformed lines.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "station/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;

// Fixture for the loader tests: each test gets its own harness, whose station SetUp starts and
// whose home folder receives the files the tests write and then load.
class LoadProjectTest : public testing::Test {
 protected:
  // Starting the station first gives every test the same settings to begin from, such as the base
  // address 0x378 that the refused-load test expects to find untouched.
  void SetUp() override { s.StartUp(std::nullopt); }

  // Returns the path the harness gives the written file, which tests pass straight to LoadProject;
  // every call that gives no name writes to "p.rtp".
  std::string Write(const std::string& bytes, const std::string& name = "p.rtp") { return h.home.Write(name, bytes); }
  // Puts a step into the program without going through the loader, so a test can see whether a
  // load keeps the program in memory or clears it. Only the start time and the pattern are set.
  void AddStep(double start, uint32_t pattern) {
    TrtStep& step = s.Program().AppendStep();
    step.StartTime = start;
    step.Pattern = pattern;
  }
  // Lists the start times in index order, which is the order the program keeps its steps in after
  // a load.
  std::vector<double> Starts() const {
    std::vector<double> starts;
    for (int32_t i = 0; i < s.Program().Count(); ++i) starts.push_back(s.Program().Step(i).StartTime);
    return starts;
  }

  // Members are initialized in declaration order, so h must stay declared before s: the reference
  // binds to h.station only after the harness has built it.
  StationHarness h;
  TStation& s = *h.station;
};

TEST_F(LoadProjectTest, WorkedExample) {
  // The fields of a step line, as the checks below read them, are start time, interval,
  // hexadecimal pattern, repeat limit and target.
  std::string file = Write(
      "P00ff#| 378\r\nMsKf0#| B\r\nLf0f0#| 1\r\n"
      "SH00f#| -2.500000000 0.000000000 FE0001 0 0\r\n"
      "SH00f#| -10.000000000 0.500000000 FE0000 20 0\r\n"
      "SH00f#| 46362.541666667 0.000000000 F00001 0 1\r\n");
  s.LoadProject(file);

  // The base field is hexadecimal: "378" gives 0x378.
  EXPECT_EQ(s.Port().FBaseAddress, 0x378);
  // "B" is read as hexadecimal and gives 0x0B.
  EXPECT_EQ(s.Port().FMask, 0x0B);
  EXPECT_TRUE(s.Settings().loop);
  ASSERT_EQ(s.Program().Count(), 3);
  const TrtStep& a = s.Program().Step(0);
  EXPECT_EQ(a.StartTime, -2.5);
  EXPECT_EQ(a.Interval, 0);
  EXPECT_EQ(a.Pattern, 0xFE0001u);
  EXPECT_EQ(a.Target, 0);
  const TrtStep& b = s.Program().Step(1);
  // The -10 step stays after the -2.5 step. This is the order StepsAreSorted shows: negative
  // starts come first, ranked by size, and positive ones follow.
  EXPECT_EQ(b.StartTime, -10);
  EXPECT_EQ(b.Interval, 0.5);
  EXPECT_EQ(b.Limit, 20);
  const TrtStep& c = s.Program().Step(2);
  EXPECT_EQ(c.StartTime, 46362.541666667);
  EXPECT_EQ(c.Pattern, 0xF00001u);
  EXPECT_EQ(c.Target, 1);
  // The caption is the fixed prefix followed by the full path that Write returned.
  EXPECT_EQ(s.View().caption, "Tarvok - " + file);
  EXPECT_TRUE(s.LastLoad().warnings.empty());
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kLoaded);

  // The mask line wrote the control register (base + 2) through the new mask.
  auto writes = h.portState->Writes();
  ASSERT_FALSE(writes.empty());
  // 0x378 + 2 = 0x37A. Only the low 8 bits of the written value are compared with the mask.
  EXPECT_EQ(writes.back().port, 0x37A);
  EXPECT_EQ(writes.back().value & 0xFF, 0x0B);
}

TEST_F(LoadProjectTest, StopsClearsAndNamesTheFileFirst) {
  // Two steps and Start make the program active, so the load has a running program to stop.
  AddStep(-1, 0x00FF0001);
  AddStep(-2, 0x00FF0002);
  s.Start();
  h.SetInputs(5);
  // The inputs are fed and checked first, so a 0 after the load shows that the load reset the
  // previous status.
  ASSERT_EQ(s.PrevStatus(), 5);
  ASSERT_TRUE(s.Program().FActive);

  // A file holding only a COM line, and named ".gsm", still goes through LoadProject as a project.
  // It clears the program even though it has no step lines.
  std::string file = Write("Cfabf#| 3\r\n", "only-com.gsm");
  s.LoadProject(file);
  EXPECT_FALSE(s.Program().FActive);
  EXPECT_FALSE(h.timer->Enabled());
  EXPECT_EQ(s.Program().Count(), 0);
  EXPECT_EQ(s.PrevStatus(), 0);
  EXPECT_EQ(s.Link().ComPortNumber, 3);
  EXPECT_EQ(s.View().caption, "Tarvok - " + file);
  // The host's last caption shows that the new caption reached the window and not only the view.
  EXPECT_EQ(h.host.captions.back(), "Tarvok - " + file);
}

// A path that cannot be opened leaves the program, the inputs, the settings and the caption as
// they were. It is reported only through LastLoad, with no message box.
TEST_F(LoadProjectTest, MissingFileChangesNothing) {
  AddStep(-1, 0x00FF0001);
  h.SetInputs(5);
  s.Settings().loop = true;
  s.SetCaption("before");
  // Three paths that fail to open: a name not in the folder, the empty string, and the folder
  // itself.
  for (std::string missing : {h.home.File("nope.rtp"), std::string(), h.home.Dir()}) {
    s.LoadProject(missing);
    // Streaming the path labels which of the three paths failed.
    EXPECT_EQ(s.Program().Count(), 1) << missing;
    EXPECT_EQ(s.PrevStatus(), 5);
    EXPECT_TRUE(s.Settings().loop);
    EXPECT_EQ(s.View().caption, "before");
    EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kMissing);
  }
  EXPECT_TRUE(h.host.messages.empty());
}

// A file that exists but cannot be read is reported, and the program in
// memory is kept (the read comes before the stop and clear).
TEST_F(LoadProjectTest, UnreadableFileIsReportedAndChangesNothing) {
  const std::string unreadable = "/proc/self/mem";  // reading offset 0 fails with EIO
  AddStep(-1, 0x00FF0001);
  s.SetCaption("before");
  s.LoadProject(unreadable);
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kUnreadable);
  EXPECT_EQ(s.Program().Count(), 1);
  EXPECT_EQ(s.View().caption, "before");
  ASSERT_EQ(h.host.messages.size(), 1u);
  // The message is the fixed prefix, then the path, then the reason kept in LastLoad().error.
  EXPECT_EQ(h.host.messages.back().text, "Unable to read /proc/self/mem: " + s.LastLoad().error);
  // Checked so that the equality above cannot pass on an empty reason.
  EXPECT_FALSE(s.LastLoad().error.empty());
}

// One loader case: its name, the file's bytes, an optional change made to the station before the
// load, and the checks run after it.
struct LineCase {
  const char* name;
  std::string file;
  std::function<void(TStation&)> before;
  std::function<void(const TStation&)> check;
};

// Lets gtest print a case by its name instead of the bytes of its members.
void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

// Reuses the fixture, so each case runs on a freshly started station.
class LoaderLineTest : public LoadProjectTest, public testing::WithParamInterface<LineCase> {};

TEST_P(LoaderLineTest, AppliesTheLine) {
  const LineCase& c = GetParam();
  // Setting up first is optional; cases pass nullptr when the started station's state is enough.
  if (c.before) c.before(s);
  // Every case writes to the same default name, "p.rtp", inside its own harness folder.
  s.LoadProject(Write(c.file));
  c.check(s);
}

// The station starts with base 0x378, so cases that expect 0x378 first set 0x278. That way only
// the line itself can bring 0x378 back.
const uint16_t kBase278 = 0x278;
const auto Base278 = [](TStation& s) { s.Port().FBaseAddress = kBase278; };

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, LoaderLineTest,
    testing::Values(
        LineCase{"FiveFieldStepHasDataTarget", "SH00f#| -1.000000000 0.000000000 FF0000 0\r\n", nullptr,
                 [](const TStation& s) {
                   // Five fields make a step; the four-field case that follows is dropped whole.
                   ASSERT_EQ(s.Program().Count(), 1);
                   // The fifth field gives the target, here 0.
                   EXPECT_EQ(s.Program().Step(0).Target, 0);
                   EXPECT_EQ(s.Program().Step(0).Pattern, 0xFF0000u);
                 }},
        LineCase{"FourFieldStepIsIgnored", "SH00f#| -1.000000000 0.000000000 FF0000\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Program().Count(), 0); }},
        LineCase{"GluedOrLowerCaseTagIsIgnored", "Lf0f0#|1\r\nlf0f0#| 1\r\n", nullptr,
                 [](const TStation& s) { EXPECT_FALSE(s.Settings().loop); }},
        LineCase{"SpacesRunTogether", "   Lf0f0#|   1   \r\n", nullptr, [](const TStation& s) { EXPECT_TRUE(s.Settings().loop); }},
        LineCase{"LoopZeroUnchecks", "Lf0f0#| 0\r\n", [](TStation& s) { s.Settings().loop = true; },
                 [](const TStation& s) { EXPECT_FALSE(s.Settings().loop); }},
        LineCase{"Base", "P00ff#| 378\r\n", Base278, [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, 0x378); }},
        LineCase{"BaseLeadingZero", "P00ff#| 0378\r\n", Base278,
                 [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, 0x378); }},
        LineCase{"LaterBaseWins", "P00ff#| 278\nP00ff#| 378\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, 0x378); }},
        LineCase{"MalformedBaseKeepsBase", "P00ff#| 37G\r\n", Base278,
                 [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, kBase278); }},
        LineCase{"BaseLow16Bits", "P00ff#| 12378\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, 0x2378); }},
        LineCase{"NegativeBaseAsSaved", "P00ff#| FFFF8000\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Port().FBaseAddress, 0x8000); }},
        LineCase{"ComTen", "Cfabf#| A\r\n", nullptr, [](const TStation& s) { EXPECT_EQ(s.Link().ComPortNumber, 10); }},
        LineCase{"ComMalformedIsZero", "Cfabf#| x\r\n", [](TStation& s) { s.Link().ComPortNumber = 3; },
                 [](const TStation& s) { EXPECT_EQ(s.Link().ComPortNumber, 0); }},
        LineCase{"ComLow8Bits", "Cfabf#| 103\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Link().ComPortNumber, 3); }},
        LineCase{"MessageTakesFirstWord", "Smcf#| 0 49150000001 switch all on\r\n",
                 [](TStation& s) { s.Link().PendingCommand = "AT"; },
                 [](const TStation& s) {
                   // A first field of 0 unchecks "Call". Only the first word of the text after the
                   // phone becomes the pending message, and the command queued before the load is
                   // cleared.
                   EXPECT_FALSE(s.Settings().call);
                   EXPECT_EQ(s.Link().PendingSms, "switch");
                   EXPECT_EQ(s.Link().PendingCommand, "");
                   EXPECT_EQ(s.Link().CallPhone, "49150000001");
                   EXPECT_EQ(s.Settings().phoneText, "49150000001");
                 }},
        LineCase{"CallWhileModemReadyDialsDefault", "Smcf#| 1 49150000001\r\n",
                 [](TStation& s) { s.Link().ModemReady = true; },
                 [](const TStation& s) {
                   // With the modem ready, field 1 queues a dial command. No default phone was
                   // given, so nothing stands between "+" and ";".
                   EXPECT_TRUE(s.Settings().call);
                   EXPECT_EQ(s.Link().PendingCommand, "ATD +;");
                   // The message box gets fields 3 to 5 joined by single spaces, so three empty
                   // fields leave two spaces.
                   EXPECT_EQ(s.Settings().messageText, "  ");  // fields 3 to 5, all missing
                 }},
        LineCase{"DefaultPhoneBeforeCall", "defd#| secret7 49150000009\r\nSmcf#| 1 49150000001 a b c d\r\n",
                 [](TStation& s) { s.Link().ModemReady = true; },
                 [](const TStation& s) {
                   // The default line comes first, so its phone is already known when the call
                   // line queues the dial.
                   EXPECT_EQ(s.Link().PendingCommand, "ATD +49150000009;");
                   EXPECT_EQ(s.Link().SmsPassword, "secret7");
                   EXPECT_EQ(s.Link().DefaultPhone, "49150000009");
                   // The log line shows the default phone as it was read, followed by "(def.)".
                   EXPECT_EQ(s.View().logLine, "XXXXX on \xB9tel: 49150000009(def.)");
                   // The sixth field, "d", is dropped, because only fields 3 to 5 reach the box.
                   EXPECT_EQ(s.Settings().messageText, "a b c");
                 }},
        LineCase{"CallWithoutModemQueuesNothing", "Smcf#| 1 49150000001\r\n",
                 [](TStation& s) { s.Link().PendingCommand = "x"; },
                 [](const TStation& s) { EXPECT_EQ(s.Link().PendingCommand, "x"); }},
        LineCase{"PhoneFirst16Characters", "Smcf#| 1 +00491500000012345678\r\n", nullptr,
                 [](const TStation& s) {
                   EXPECT_EQ(s.Link().CallPhone, "4915000000123");  // "+00491500000012" read
                   // The phone box keeps the whole field. Only the call phone is cut, and because
                   // it is read as a number, the plus sign and the leading zeros drop out.
                   EXPECT_EQ(s.Settings().phoneText, "+00491500000012345678");
                 }},
        LineCase{"InvalidCallPhoneKept", "Smcf#| 1 49x\r\n", [](TStation& s) { s.Link().CallPhone = "111"; },
                 [](const TStation& s) {
                   // "49x" is not a number, so the call phone keeps the value set before the load,
                   // while the box still shows the field as written.
                   EXPECT_EQ(s.Link().CallPhone, "111");
                   EXPECT_EQ(s.Settings().phoneText, "49x");
                 }},
        LineCase{"PasswordAlone", "defd#| secret7\r\n", [](TStation& s) { s.Link().DefaultPhone = "222"; },
                 [](const TStation& s) {
                   // With no second field, the log line shows 0 for the phone, and the stored
                   // default phone stays as it was set before.
                   EXPECT_EQ(s.Link().SmsPassword, "secret7");
                   EXPECT_EQ(s.View().logLine, "XXXXX on \xB9tel: 0(def.)");
                   EXPECT_EQ(s.Link().DefaultPhone, "222");
                 }},
        LineCase{"DefaultPhoneReadAsFarAsANumber", "defd#| pw 4915x\r\n",
                 [](TStation& s) { s.Link().DefaultPhone = "222"; },
                 [](const TStation& s) {
                   // The log line shows the digits up to the first other character, "4915". The
                   // stored default phone is still kept, because the field as a whole is not a
                   // number.
                   EXPECT_EQ(s.View().logLine.substr(0, 20), "XXXXX on \xB9tel: 4915(");
                   EXPECT_EQ(s.Link().DefaultPhone, "222");
                 }},
        LineCase{"StepsAreSorted",
                 "SH00f#| -10 0 FF0000 0 0\r\nSH00f#| 0.5 0 FF0000 0 0\r\nSH00f#| -2.5 0 FF0000 0 0\r\n", nullptr,
                 [](const TStation& s) {
                   // The file order -10, 0.5, -2.5 becomes -2.5, -10, 0.5. Negative starts come
                   // first, smaller size first, and positive ones follow.
                   ASSERT_EQ(s.Program().Count(), 3);
                   EXPECT_EQ(s.Program().Step(0).StartTime, -2.5);
                   EXPECT_EQ(s.Program().Step(1).StartTime, -10);
                   EXPECT_EQ(s.Program().Step(2).StartTime, 0.5);
                 }},
        LineCase{"NumberForms", "SH00f#| +1e1 2.5E-1 ff0000 $14 0x1\r\n", nullptr,
                 [](const TStation& s) {
                   // "+1e1" reads as 10 and "2.5E-1" as 0.25. The pattern may be lower case, and
                   // "$14" and "0x1" are both hexadecimal, giving 20 and 1.
                   ASSERT_EQ(s.Program().Count(), 1);
                   const TrtStep& st = s.Program().Step(0);
                   EXPECT_EQ(st.StartTime, 10);
                   EXPECT_EQ(st.Interval, 0.25);
                   EXPECT_EQ(st.Limit, 20);
                   EXPECT_EQ(st.Target, 1);
                 }},
        LineCase{"NonNumbersReadAsZero", "SH00f#| 1,5 x FF0000 2.0 one\r\n", nullptr,
                 [](const TStation& s) {
                   // The step is still kept. "1,5" (a comma is no decimal point) and "x" read as 0
                   // for the two times, and "2.0" and "one" read as 0 for the two integers.
                   ASSERT_EQ(s.Program().Count(), 1);
                   const TrtStep& st = s.Program().Step(0);
                   EXPECT_EQ(st.StartTime, 0);
                   EXPECT_EQ(st.Interval, 0);
                   EXPECT_EQ(st.Limit, 0);
                   EXPECT_EQ(st.Target, 0);
                 }},
        LineCase{"NineFieldsAndLongFields", "Smcf#| 0 491 " + std::string(300, 'w') + " 4 5 6 7 8 9\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Link().PendingSms, std::string(255, 'w')); }},
        LineCase{"NulEndsTheText", std::string("Lf0f0#| 1\r\n\0Cfabf#| 3\r\n", 23), nullptr,
                 [](const TStation& s) {
                   // Giving the length 23 keeps the NUL inside the string. The loop line before
                   // the NUL is applied, and the COM line after it is never read.
                   EXPECT_TRUE(s.Settings().loop);
                   EXPECT_EQ(s.Link().ComPortNumber, 0);
                 }},
        LineCase{"LoneCrAndLfLineEnds", "Lf0f0#| 1\rCfabf#| 3\nP00ff#| 3BC", nullptr,
                 [](const TStation& s) {
                   // A lone CR and a lone LF each end a line, and the last line is read even
                   // though nothing ends it.
                   EXPECT_TRUE(s.Settings().loop);
                   EXPECT_EQ(s.Link().ComPortNumber, 3);
                   EXPECT_EQ(s.Port().FBaseAddress, 0x3BC);
                 }},
        LineCase{"TextStaysBytes", "Smcf#| 0 491 \xD2\xE5\xF1\xF2 x\r\n", nullptr,
                 [](const TStation& s) { EXPECT_EQ(s.Link().PendingSms, "\xD2\xE5\xF1\xF2"); }},
        LineCase{"SettingsFileKeepsPortSettings", "Cfabf#| 3\r\n",
                 [](TStation& s) {
                   // Both values are set before loading a file that has no base line and no loop
                   // line.
                   s.Port().FBaseAddress = 0x3BC;
                   s.Settings().loop = true;
                 },
                 [](const TStation& s) {
                   EXPECT_EQ(s.Port().FBaseAddress, 0x3BC);
                   EXPECT_TRUE(s.Settings().loop);
                   // The program is still cleared and stopped, as it is for any load.
                   EXPECT_EQ(s.Program().Count(), 0);
                   EXPECT_FALSE(s.Program().FActive);
                 }}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// The "Call" box's click handler runs when a line changes the box, and only then.
TEST_F(LoadProjectTest, CallBoxChangeRunsItsClickHandler) {
  // "Call" starts checked and the phone box disabled, so the handler's effects can be seen.
  s.Settings().call = true;
  s.Settings().messageText = "typed";
  s.Settings().phoneEnabled = false;
  s.LoadProject(Write("Smcf#| 0 491 hi\r\n"));
  EXPECT_FALSE(s.Settings().call);
  // The handler runs because the line unchecked "Call", and it enabled the phone box.
  EXPECT_TRUE(s.Settings().phoneEnabled);
  EXPECT_EQ(s.Settings().messageText, "SMS text");  // the handler's prompt; message mode leaves the box alone
  EXPECT_EQ(s.Settings().phoneText, "491");

  // Loading the same line again finds the box already unchecked, so no handler runs and both
  // values set here survive.
  s.Settings().messageText = "typed";
  s.Settings().phoneEnabled = false;
  s.LoadProject(Write("Smcf#| 0 491 hi\r\n"));
  EXPECT_EQ(s.Settings().messageText, "typed");
  EXPECT_FALSE(s.Settings().phoneEnabled);
}

// A step whose pattern is not hexadecimal changes nothing when it fires,
// instead of taking the port's base address for its pattern.
TEST_F(LoadProjectTest, MalformedPatternKeepsEveryLine) {
  std::string file = Write(
      "P00ff#| 378\r\n"
      "SH00f#| -1.000000000 0.000000000 FE00G1 0 0\r\n"
      "SH00f#| -2.000000000 0.000000000 FE0001 0 0\r\n");
  s.LoadProject(file);
  ASSERT_EQ(s.Program().Count(), 2);
  // The malformed step keeps its place and gets the pattern that keeps every line.
  EXPECT_EQ(s.Program().Step(0).Pattern, 0x00FF0000u);
  EXPECT_EQ(s.Program().Step(1).Pattern, 0xFE0001u);
  ASSERT_EQ(s.LastLoad().warnings.size(), 1u);
  EXPECT_EQ(s.LastLoad().warnings[0].line, 2);
  EXPECT_EQ(s.View().logLine, "Line 2 of " + file +
                          " is malformed: pattern \"FE00G1\" is not hexadecimal; the step keeps every line (FF0000)");
  // The same text also reaches the host's log.
  EXPECT_EQ(h.host.logLines.back(), s.View().logLine);
}

TEST_F(LoadProjectTest, MalformedMaskLeavesTheMask) {
  // A first load sets the mask to 0x0B, so the second load can be seen to keep it.
  s.LoadProject(Write("P00ff#| 378\r\nMsKf0#| B\r\n", "a.rtp"));
  ASSERT_EQ(s.Port().FMask, 0x0B);
  // Port writes are counted after the first load, so any write made by the second load would show.
  size_t writes = h.portState->Writes().size();

  std::string file = Write("P00ff#| 378\r\nMsKf0#| 1X\r\n", "b.rtp");
  s.LoadProject(file);
  EXPECT_EQ(s.Port().FMask, 0x0B);
  // The mask's display keeps the old value as well.
  EXPECT_EQ(s.Port().FMaskDisplay.State(), 0x0Bu);
  EXPECT_EQ(h.portState->Writes().size(), writes);  // the control register was not rewritten
  EXPECT_EQ(s.View().logLine,
            "Line 2 of " + file + " is malformed: mask \"1X\" is not hexadecimal; the mask is left as it was");
}

// The notice goes after the default phone's text, which a later line would
// otherwise hide; only the first malformed line is named.
TEST_F(LoadProjectTest, LogLineNamesTheFirstMalformedLine) {
  std::string file = Write(
      "SH00f#| x 0 FF0000 0 0\r\n"
      "MsKf0#| ?\r\n"
      "defd#| secret7 491\r\n");
  s.LoadProject(file);
  EXPECT_EQ(s.View().logLine, "XXXXX on \xB9tel: 491(def.)\nLine 1 of " + file +
                          " is malformed: start time \"x\" is not a number; read as 0 (and 1 more)");
}

TEST_F(LoadProjectTest, WarningsNameIgnoredAndMalformedLines) {
  s.LoadProject(
      Write("P00ff#| 378\r\n"
            "\r\n"
            "Xyz#| 1\r\n"
            "SH00f#| -1 0 FF0000\r\n"
            "Lf0f0#|\r\n"
            "Cfabf#| 3\r\n"
            "SH00f#| -1 0 FF0000 many 0\r\n"
            "Smcf#| 1 49x\r\n"));
  std::vector<int> lines;
  for (const auto& w : s.LastLoad().warnings) lines.push_back(w.line);
  // The warnings come in line order: an unknown tag, a step with four fields, a loop line with no
  // value, a limit that is not an integer, and a phone that is not a number.
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 5, 7, 8}));
  EXPECT_EQ(s.LastLoad().warnings[0].text, "unknown tag \"Xyz#|\"; line ignored");
  EXPECT_EQ(s.LastLoad().warnings[1].text, "SH00f#| needs 5 fields, the line has 4; line ignored");
  EXPECT_EQ(s.LastLoad().warnings[3].text, "repeat limit \"many\" is not an integer; read as 0");
  // Ignored lines are the format's to skip; only malformed ones reach the log line.
  EXPECT_NE(s.View().logLine.find("Line 7 of"), std::string::npos);
}

// A step whose moment the clock cannot hold (it spans about 1677 to 2262)
// could never fire: kept, it would hold its pass, and with it a loop or an
// unattended copy waiting for its last step, for ever. It is left out, and
// its line is named. (A far date once overflowed and fired at once.)
TEST_F(LoadProjectTest, AStepTheClockCouldNeverFireIsLeftOutAndItsLineNamed) {
  const std::string date = "is a date after the last day the clock can hold (2262-04-09); step left out";
  const std::string offset =
      "is an offset that ends after the last day the clock can hold (2262-04-09); step left out";
  // One start time, and the reason its step is left out.
  struct Case {
    const char* start;
    std::string why;  // empty: the step is kept
  };
  const Case cases[] = {
      {"460000", date},  // a typo of 46362
      {"132400", date},
      {"1e300", date},
      {"1e999", "is beyond the range of a number; step left out"},
      {"-1e300", offset},
      {"-8000000000", offset},  // 253 years from now
      {"132300", ""},           // 2262-03-22: the clock holds it
      {"-7000000000", ""},      // 222 years from now
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::string file = Write("SH00f#| -1 0 FF0001 0 0\r\nSH00f#| " + std::string(c.start) + " 0 FF0002 0 0\r\n");
    s.LoadProject(file);
    if (c.why.empty()) {
      // A start time the clock can hold keeps both steps and raises no warning.
      EXPECT_EQ(s.Program().Count(), 2);
      EXPECT_TRUE(s.LastLoad().warnings.empty());
      continue;
    }
    ASSERT_EQ(s.Program().Count(), 1);
    EXPECT_EQ(s.Program().Step(0).StartTime, -1);
    ASSERT_EQ(s.LastLoad().warnings.size(), 1u);
    EXPECT_EQ(s.LastLoad().warnings[0].line, 2);
    // The warning quotes the field as written, then gives the reason.
    std::string text = "start time \"" + std::string(c.start) + "\" " + c.why;
    EXPECT_EQ(s.LastLoad().warnings[0].text, text);
    EXPECT_EQ(s.View().logLine, "Line 2 of " + file + " is malformed: " + text);
    // Nothing fires at the start, and the pass ends with the step that is left.
    s.Start();
    // The -1 step arms the timer one second after Start, so the dropped step does not fire at the
    // start.
    EXPECT_NEAR(std::chrono::duration<double>(h.timer->Due() - h.clock.now).count(), 1.0, 1e-4);
    ASSERT_TRUE(h.Fire());
    // After the only remaining step fires, the index stays 0 and the program stops instead of
    // waiting for the dropped step.
    EXPECT_EQ(s.Program().FStepIndex, 0);
    EXPECT_FALSE(s.Program().FActive);
  }
}

// Too small for a double is as good as 0: read as 0, as the format reads a
// start time that is not a number, and named.
TEST_F(LoadProjectTest, AStartTimeTooSmallForANumberReadsAsZero) {
  // 1e-400 underflows a double.
  s.LoadProject(Write("SH00f#| 1e-400 0 FF0002 0 0\r\n"));
  ASSERT_EQ(s.Program().Count(), 1);
  // The step is kept, with its start read as 0.
  EXPECT_EQ(s.Program().Step(0).StartTime, 0);
  ASSERT_EQ(s.LastLoad().warnings.size(), 1u);
  EXPECT_EQ(s.LastLoad().warnings[0].text, "start time \"1e-400\" is too small for a number; read as 0");
}

// However crafted, a file costs a bounded time: more step lines than a
// program may hold is refused whole, and the program and settings in memory
// stay as they were.
TEST_F(LoadProjectTest, AFileWithMoreStepsThanAProgramMayHoldIsRefusedWhole) {
  AddStep(-1, 0x00FF0001);
  s.SetCaption("before");
  std::string text = "Lf0f0#| 1\r\nP00ff#| 278\r\n";
  // Exactly kMaxProgramSteps step lines, their starts cycling from -0 to -96, with the loop line
  // and the base line placed before them.
  for (int32_t i = 0; i < kMaxProgramSteps; ++i) text += "SH00f#| -" + std::to_string(i % 97) + " 0 FF0000 0 0\r\n";
  std::string atLimit = Write(text, "limit.rtp");
  // One step line more than the limit.
  std::string over = Write(text + "SH00f#| -1 0 FF0000 0 0\r\n", "over.rtp");

  s.LoadProject(over);
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kRefused);
  EXPECT_EQ(s.Program().Count(), 1);
  EXPECT_EQ(s.View().caption, "before");
  // The loop and base lines come before the steps, yet neither was applied: the file is refused
  // before any of its lines takes effect.
  EXPECT_FALSE(s.Settings().loop);
  EXPECT_EQ(s.Port().FBaseAddress, 0x378);
  ASSERT_EQ(h.host.messages.size(), 1u);
  EXPECT_EQ(h.host.messages[0].title, "Error");
  // The message gives the number of step lines in the file and the limit they exceed.
  EXPECT_EQ(h.host.messages[0].text,
            "Unable to load " + over + ": it holds 20001 step lines, more than the 20000 a program may hold");
  // An event's settings file is read by the same rule.
  s.LoadEventSettings(over);
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kRefused);
  EXPECT_EQ(s.Program().Count(), 1);

  // A file holding exactly the limit loads whole, loop line and all.
  s.LoadProject(atLimit);
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kLoaded);
  EXPECT_EQ(s.Program().Count(), kMaxProgramSteps);
  EXPECT_TRUE(s.Settings().loop);
}

}  // namespace
}  // namespace tarvok
