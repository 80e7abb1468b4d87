// "Save": every case of which lines go into which file, byte for byte, the
// messages, and that what a save writes loads back into the same save.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "station/station.h"
#include "support/locale_guard.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

using Files = std::map<std::string, std::string>;

// The file that SetProgram's state is saved as: the base, mask and loop lines, then one line per
// step. Each step line has its start and interval to nine decimals and its pattern in upper-case
// hexadecimal, and every line ends with CR LF.
const std::string kProgram =
    "P00ff#| 378\r\nMsKf0#| B\r\nLf0f0#| 1\r\n"
    "SH00f#| -2.500000000 0.000000000 FE0001 0 0\r\n"
    "SH00f#| 46362.541666667 0.500000000 F00001 20 1\r\n";
// The settings lines of an accepted call-mode save: the default line with password and default
// phone, then the call line, then the COM port.
const std::string kCallSettings = "defd#| secret7 49150000009\r\nSmcf#| 1 49150000002\r\nCfabf#| 3\r\n";
// The same lines without the default line, as written when the password is refused or not checked.
const std::string kCallSettingsNoDefault = "Smcf#| 1 49150000002\r\nCfabf#| 3\r\n";
// The settings lines of message mode: 0, then the phone, then the text.
const std::string kMessageSettings = "Smcf#| 0 49150000001 ALARM at door\r\nCfabf#| 3\r\n";
// Old contents put in the folder before each save, so a file the save left alone can be told apart
// from one it rewrote.
const std::string kOld = "OLD\r\n";
const std::string kOldProject = "OLDP\r\n";

// Texts that the host's messages must match exactly.
const char* const kSaveAsk = "Unable to SAVE! Mode \"SAVE AS\".";
const char* const kPasswordRefused = "Unable to write PASSWORD!";
const char* const kDefaultRefused = "Telefon default.\nUnable to write !";
const char* const kPhoneRefused = "Unable to write \xB9 Telefon!";
// The log line after an accepted call-mode save.
const char* const kCallPane = "Password - OK!\nTelefon default - OK!\nTelefon for call - OK!";

// Reads every file in the folder into a name-to-bytes map, so a case compares the whole folder and
// any extra or missing file fails it.
Files FolderFiles(const std::string& dir) {
  Files files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

// One row of the save table: the window's inputs before the save, and what the folder, the project
// path, the messages and the log line must be afterwards.
struct SaveCase {
  const char* name;
  bool call = false;
  int mode = kInputToggle;
  // A nonzero value saves to event files named after it and after onEdge. For example, 5 with
  // onEdge gives "Hex51.rtp" and "Dfl51.gsm", and 12 without onEdge gives "Hex120.rtp".
  int inBits = 0;
  bool onEdge = false;
  bool hasProject = true;  // FProjectFile is "proj.rtp" in the folder
  bool saveAs = false;     // "Save As", answering "F.rtp"
  // The message box. In call mode it holds the password and the default phone, separated by a
  // slash.
  std::string edit1;
  // The phone box.
  std::string edit2;
  Files files;               // the folder afterwards
  // An empty value means the station ends with no project file.
  std::string projectAfter;  // FProjectFile afterwards, relative to the folder
  std::vector<std::string> messages;
  std::string pane;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

// The state a save reads, set on a station whose folder already holds an
// old "Rdef.gsm" (and an old project file).
void Prepare(test::StationHarness& h, const SaveCase& c) {
  TStation& s = *h.station;
  s.StartUp(std::nullopt);
  // An old default settings file is always present, so a save that leaves it alone can be seen to
  // do so.
  h.home.Write("Rdef.gsm", kOld);
  if (c.hasProject) {
    h.home.Write("proj.rtp", kOldProject);
    s.SetProjectFile(h.home.File("proj.rtp"));
  } else {
    // An empty path is the no-project state, which makes a plain save ask for a name.
    s.SetProjectFile("");
  }
  s.Settings().call = c.call;
  s.Settings().inputMode = c.mode;
  s.Settings().inBits = c.inBits;
  s.Settings().onEdge = c.onEdge;
  s.Settings().messageText = c.edit1;
  s.Settings().phoneText = c.edit2;
}

// The state that kProgram is written from. COM port 3 is what the settings lines carry as "Cfabf#|
// 3".
void SetProgram(TStation& s) {
  s.Port().FBaseAddress = 0x378;
  s.Port().FMask = 0x0B;
  s.Settings().loop = true;
  s.Link().ComPortNumber = 3;
  TrtStep& a = s.Program().AppendStep();
  a.StartTime = -2.5;
  a.Pattern = 0xFE0001;
  TrtStep& b = s.Program().AppendStep();
  b.StartTime = 46362.541666667;
  b.Interval = 0.5;
  b.Pattern = 0xF00001;
  b.Limit = 20;
  b.Target = 1;
}

void RunSave(test::StationHarness& h, const SaveCase& c) {
  // One file-dialog answer is queued per save: "F.rtp" for Save As, and nullopt (a cancelled
  // dialog) in case a plain save asks for a name.
  h.host.fileAnswers.push_back(c.saveAs ? std::optional(h.home.File("F.rtp")) : std::nullopt);
  if (c.saveAs) {
    h.station->SaveAs();
  } else {
    h.station->Save();
  }
}

// Each case runs twice: once for the files it writes, and once for the round trip.
class SaveTableTest : public testing::TestWithParam<SaveCase> {};

TEST_P(SaveTableTest, WritesTheFilesOfItsCase) {
  const SaveCase& c = GetParam();
  test::StationHarness h;
  Prepare(h, c);
  SetProgram(*h.station);
  RunSave(h, c);
  TStation& s = *h.station;

  EXPECT_EQ(FolderFiles(h.home.Dir()), c.files);
  // Every Save As case, and every case with a refused password, ends with an empty project path.
  EXPECT_EQ(s.ProjectFile(), c.projectAfter.empty() ? "" : h.home.File(c.projectAfter));
  std::vector<std::string> messages;
  for (const auto& m : h.host.messages) messages.push_back(m.text);
  EXPECT_EQ(messages, c.messages);
  EXPECT_EQ(s.View().logLine, c.pane);
  // Every case leaves the same caption.
  EXPECT_EQ(s.View().caption, "SAVE PROGRAMM.");
  // Not even the cases that asked for a name leave a Save As pending.
  EXPECT_FALSE(s.SaveAsPending());
}

// Loading what a save wrote (program file first, then the settings as an
// input event loads them) and saving again with the same window inputs
// writes the same bytes.
TEST_P(SaveTableTest, WhatItWritesLoadsBackIntoTheSameSave) {
  const SaveCase& c = GetParam();
  test::StationHarness first;
  Prepare(first, c);
  SetProgram(*first.station);
  RunSave(first, c);
  Files written;
  // Files that still hold the old bytes were not written by the save, so they are left out of the
  // round trip.
  for (const auto& [name, bytes] : FolderFiles(first.home.Dir())) {
    if (bytes != kOld && bytes != kOldProject) written[name] = bytes;
  }
  // Only the no-project message case writes nothing, because its dialog is cancelled.
  if (written.empty()) GTEST_SKIP() << "this case writes nothing";

  test::StationHarness second;
  Prepare(second, c);
  TStation& s = *second.station;
  for (const auto& [name, bytes] : written) {
    // Files with step or base lines load as a project first; a file holding both settings and
    // program loads only this way.
    if (bytes.find("SH00f#|") != std::string::npos || bytes.find("P00ff#|") != std::string::npos) {
      s.LoadProject(first.home.File(name));
    }
  }
  for (const auto& [name, bytes] : written) {
    // Then every file without a base line loads as an input event's settings, after the program.
    if (bytes.find("P00ff#|") == std::string::npos) s.LoadEventSettings(first.home.File(name));
  }
  EXPECT_TRUE(s.LastLoad().warnings.empty());
  // The loads set the "Call" box and the edit boxes; the window's inputs are the case's.
  Prepare(second, c);
  RunSave(second, c);

  Files again;
  for (const auto& [name, bytes] : FolderFiles(second.home.Dir())) {
    // Only the names the first save wrote are compared, because this folder also holds the old
    // files.
    if (written.count(name)) again[name] = bytes;
  }
  EXPECT_EQ(again, written);
}

// Fills the password/default-phone box and the phone box with accepted values, so each case sets
// only what differs.
SaveCase Case(const char* name, auto&& fill) {
  SaveCase c;
  c.name = name;
  c.edit1 = "secret7/49150000009";
  c.edit2 = "49150000002";
  fill(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveTableTest,
    testing::Values(
        Case("SaveAsMessageHold",
             [](SaveCase& c) {
               // Save As writes the settings and then the program into the chosen file, and leaves
               // the old project file and the default settings file alone.
               c.saveAs = true;
               c.mode = kInputHold;
               c.edit1 = "ALARM at door";
               c.edit2 = "49150000001";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kOldProject}, {"F.rtp", kMessageSettings + kProgram}};
               c.pane = "\nTelefon + SMS - OK!";
             }),
        Case("SaveAsCallToggle",
             [](SaveCase& c) {
               c.saveAs = true;
               c.call = true;
               // The accepted password puts the default line into the chosen file as well.
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kOldProject}, {"F.rtp", kCallSettings + kProgram}};
               c.pane = kCallPane;
             }),
        Case("SaveAsSkipProgram",
             [](SaveCase& c) {
               c.saveAs = true;
               // With input off, the program lines are left out and only the settings are written.
               c.mode = kInputOff;
               c.edit1 = "ALARM at door";
               c.edit2 = "49150000001";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kOldProject}, {"F.rtp", kMessageSettings}};
               c.pane = "\nTelefon + SMS - OK!";
             }),
        Case("CallPasswordAccepted",
             [](SaveCase& c) {
               c.call = true;
               // With the password accepted, the settings go to the default settings file and the
               // program goes to the project file.
               c.files = {{"Rdef.gsm", kCallSettings}, {"proj.rtp", kProgram}};
               c.projectAfter = "proj.rtp";
               c.pane = kCallPane;
             }),
        Case("CallDefaultPhoneRefused",
             [](SaveCase& c) {
               c.call = true;
               // A default phone that is not a number refuses the whole default line, but the call
               // line is still written.
               c.edit1 = "secret7/49x";
               c.files = {{"Rdef.gsm", kCallSettingsNoDefault}, {"proj.rtp", kProgram}};
               c.projectAfter = "proj.rtp";
               c.messages = {kDefaultRefused};
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("CallPasswordTooShort",
             [](SaveCase& c) {
               c.call = true;
               // A refused password sends the settings into the project file ahead of the program.
               // The old default file stays, and the project path is cleared.
               c.edit1 = "short/49150000009";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kCallSettingsNoDefault + kProgram}};
               c.messages = {kPasswordRefused};
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("CallPasswordRefusedSkipProgram",
             [](SaveCase& c) {
               c.call = true;
               c.mode = kInputOff;
               // A space refuses the password, and with input off the project file holds only the
               // settings.
               c.edit1 = "pass word/49150000009";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kCallSettingsNoDefault}};
               c.messages = {kPasswordRefused};
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("CallWithoutSlashIsRefused",
             [](SaveCase& c) {
               c.call = true;
               // Text with no slash is refused as a password.
               c.edit1 = "secret7secret";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kCallSettingsNoDefault + kProgram}};
               c.messages = {kPasswordRefused};
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("CallPromptIsRefused",
             [](SaveCase& c) {
               c.call = true;
               // The box's prompt text is refused like any other bad password.
               c.edit1 = "Run Password by SMS/#Tel(default)";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kCallSettingsNoDefault + kProgram}};
               c.messages = {kPasswordRefused};
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("MessageMode",
             [](SaveCase& c) {
               // In message mode with a project, the settings are not written, and the project
               // file gets the program only.
               c.edit1 = "ALARM at door";
               c.edit2 = "49150000001";
               c.files = {{"Rdef.gsm", kOld}, {"proj.rtp", kProgram}};
               c.projectAfter = "proj.rtp";
               c.pane = "\nTelefon + SMS - OK!";
             }),
        Case("EventLinesOnMessage",
             [](SaveCase& c) {
               c.inBits = 5;
               // Event bits 5 with onEdge set name the files "Hex51.rtp" and "Dfl51.gsm", and the
               // project path moves to the program file.
               c.onEdge = true;
               c.edit1 = "ALARM at door";
               c.edit2 = "49150000001";
               c.files = {{"Rdef.gsm", kOld},
                          {"proj.rtp", kOldProject},
                          {"Hex51.rtp", kProgram},
                          {"Dfl51.gsm", kMessageSettings}};
               c.projectAfter = "Hex51.rtp";
               c.pane = "\nTelefon + SMS - OK!";
             }),
        Case("EventLinesOffCallWithoutPasswordCheck",
             [](SaveCase& c) {
               c.inBits = 12;
               c.call = true;
               // For an event file the password is not checked: "anything" passes, and no default
               // line is written.
               c.edit1 = "anything";
               c.hasProject = false;
               c.files = {{"Rdef.gsm", kOld}, {"Hex120.rtp", kProgram}, {"Dfl120.gsm", kCallSettingsNoDefault}};
               c.projectAfter = "Hex120.rtp";
               c.pane = "\nTelefon for call - OK!";
             }),
        Case("EventBadPhone",
             [](SaveCase& c) {
               c.inBits = 3;
               // A command string is refused as a phone. The message line is left out, the
               // settings file keeps only the COM line, and the log line stays empty.
               c.edit2 = "AT+CMGS=17";
               c.files = {{"Rdef.gsm", kOld},
                          {"proj.rtp", kOldProject},
                          {"Hex30.rtp", kProgram},
                          {"Dfl30.gsm", "Cfabf#| 3\r\n"}};
               c.projectAfter = "Hex30.rtp";
               c.messages = {kPhoneRefused};
             }),
        Case("NoProjectMessageModeAsksForAName",
             [](SaveCase& c) {
               // With no project, message mode asks for a name; the dialog is cancelled, so
               // nothing is written.
               c.hasProject = false;
               c.files = {{"Rdef.gsm", kOld}};
               c.messages = {kSaveAsk};
             }),
        Case("NoProjectCallAccepted",
             [](SaveCase& c) {
               c.hasProject = false;
               c.call = true;
               c.edit2 = "491500000023456";  // cut to its first 11 characters
               // "491500000023456" cut to 11 characters is "49150000002", the phone that
               // kCallSettings carries.
               c.files = {{"Rdef.gsm", kCallSettings}};
               c.pane = kCallPane;
             }),
        Case("NoProjectCallPasswordRefused",
             [](SaveCase& c) {
               c.hasProject = false;
               c.call = true;
               // "12345" is refused. With no project file the settings go nowhere, and the old
               // default file stays.
               c.edit1 = "12345/49150000009";
               c.files = {{"Rdef.gsm", kOld}};
               c.messages = {kPasswordRefused};
               c.pane = "\nTelefon for call - OK!";
             })),
    [](const testing::TestParamInfo<SaveCase>& info) { return std::string(info.param.name); });

// A started station with project "p.rtp", message mode and a phone set, for saves that are checked
// one at a time.
class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    s.StartUp(std::nullopt);
    s.SetProjectFile(h.home.File("p.rtp"));
    s.Settings().call = false;
    s.Settings().phoneText = "49150000001";
  }
  test::StationHarness h;
  TStation& s = *h.station;
};

TEST_F(SaveTest, AcceptedLinesSetTheLinkSettings) {
  s.Settings().call = true;
  // The plus sign and the leading zeros drop out of the stored default phone.
  s.Settings().messageText = "secret7/+0049150000009";
  s.Settings().phoneText = "0049150000002";  // its first 11 characters are read
  s.Link().SmsPassword = "x";
  s.Save();
  EXPECT_EQ(s.Link().SmsPassword, "secret7");
  EXPECT_EQ(s.Link().DefaultPhone, "49150000009");
  // "0049150000002" cut to 11 characters is "00491500000", which is stored as 491500000.
  EXPECT_EQ(s.Link().CallPhone, "491500000");
  // The default file carries the stored values, along with COM 0 as the station started.
  EXPECT_EQ(h.home.Read("Rdef.gsm"), "defd#| secret7 49150000009\r\nSmcf#| 1 491500000\r\nCfabf#| 0\r\n");

  // Message mode never changes the call phone.
  s.Settings().call = false;
  // A save in message mode with a new phone.
  s.Settings().phoneText = "49150000005";
  s.Save();
  EXPECT_EQ(s.Link().CallPhone, "491500000");
}

TEST_F(SaveTest, AddressFormsAndEmptyProgram) {
  struct Case {
    uint16_t base;
    const char* line;
  };
  // A base with its top bit set is written sign-extended to 32 bits: 0x8000 as FFFF8000 and 0xFFFF
  // as FFFFFFFF. A base of 0 is written as "0".
  for (Case c : {Case{0x378, "P00ff#| 378\r\n"}, Case{0x8000, "P00ff#| FFFF8000\r\n"},
                 Case{0xFFFF, "P00ff#| FFFFFFFF\r\n"}, Case{0, "P00ff#| 0\r\n"}}) {
    s.Port().FBaseAddress = c.base;
    s.Save();
    // An empty program writes no step lines, and the mask and loop are 0 as the station started.
    EXPECT_EQ(h.home.Read("p.rtp"), std::string(c.line) + "MsKf0#| 0\r\nLf0f0#| 0\r\n");
    // And back.
    s.Port().FBaseAddress = 1;
    s.LoadProject(h.home.File("p.rtp"));
    EXPECT_EQ(s.Port().FBaseAddress, c.base);
  }
}

// A received message shown in the text box may hold line breaks; written as
// they are, they would break the file into lines of their own.
TEST_F(SaveTest, LineBreaksInTextsCannotBreakTheFile) {
  // Event bits 1 name the settings file "Dfl10.gsm".
  s.Settings().inBits = 1;
  // Built from a C string, the text ends at the embedded NUL, before "y"; push_back then adds one
  // NUL at the end.
  s.Settings().messageText = "hi\r\nP00ff#| 0\nx\0y";
  s.Settings().messageText.push_back('\0');
  s.Port().FBaseAddress = 0x378;
  s.Save();
  // Each CR, LF and NUL became a space. "hi" followed by CR and LF gives "hi" and two spaces, the
  // LF before "x" gives one space, and the final NUL gives the trailing space.
  EXPECT_EQ(h.home.Read("Dfl10.gsm"), std::string("Smcf#| 0 49150000001 hi  P00ff#| 0 x") + " \r\nCfabf#| 0\r\n");

  test::StationHarness other;
  other.station->Port().FBaseAddress = 0x278;
  other.station->LoadProject(h.home.File("Dfl10.gsm"));
  // The base text sits inside the message line, so the base set before stays 0x278, and the
  // pending message is the first word, "hi".
  EXPECT_EQ(other.station->Port().FBaseAddress, 0x278);
  EXPECT_EQ(other.station->Link().PendingSms, "hi");

  // A password with a line break is refused like one with a space.
  s.Settings().inBits = 0;
  s.Settings().call = true;
  s.Settings().messageText = "secret\n7/49150000009";
  s.Save();
  ASSERT_FALSE(h.host.messages.empty());
  EXPECT_EQ(h.host.messages.back().text, kPasswordRefused);
}

TEST_F(SaveTest, NoProjectRunsSaveAsWhichWritesTheChosenFile) {
  s.SetProjectFile("");
  h.host.fileAnswers.push_back(h.home.File("chosen.rtp"));
  s.Save();
  // The message comes before the dialog.
  ASSERT_EQ(h.host.messages.size(), 1u);
  EXPECT_EQ(h.host.messages[0].text, kSaveAsk);
  ASSERT_EQ(h.host.dialogs.size(), 1u);
  EXPECT_TRUE(h.host.dialogs[0].save);
  // The chosen file gets the settings lines first, then the program.
  EXPECT_EQ(h.home.Read("chosen.rtp"),
            "Smcf#| 0 49150000001 " + s.Settings().messageText + "\r\nCfabf#| 0\r\nP00ff#| 378\r\nMsKf0#| 0\r\nLf0f0#| 0\r\n");
  // The chosen file does not become the project.
  EXPECT_EQ(s.ProjectFile(), "");
}

TEST_F(SaveTest, CommaDecimalLocaleWritesTheSameFile) {
  // Switches to the first of these locales that is installed; each uses a comma as its decimal
  // separator.
  test::LocaleGuard locale({"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "ru_RU.utf8"});
  if (!locale.Active()) GTEST_SKIP() << "no German or Russian locale installed (package locales-all)";
  SetProgram(s);
  s.Save();
  // The saved bytes still use decimal points and equal kProgram.
  EXPECT_EQ(h.home.Read("p.rtp"), kProgram);
  s.LoadProject(h.home.File("p.rtp"));
  ASSERT_EQ(s.Program().Count(), 2);
  // Reading the file back under the same locale still gives -2.5 and 0.5.
  EXPECT_EQ(s.Program().Step(0).StartTime, -2.5);
  EXPECT_EQ(s.Program().Step(1).Interval, 0.5);
}

}  // namespace
}  // namespace tarvok
