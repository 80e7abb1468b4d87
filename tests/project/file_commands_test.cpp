// New, Open and Save As: captions, the project path, the dialogs and the
// function keys around them.

#include <gtest/gtest.h>

#include "engine/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

// Builds a station through FormCreate(std::nullopt), gives its program five steps with start times
// -1 to -5, and sets a project path and caption as if start.rtp were open.
class FileCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    s.FormCreate(std::nullopt);
    for (int i = 1; i <= 5; ++i) {
      TrtStep& step = s.FProgram->AppendStep();
      step.StartTime = -i;
      step.Interval = 0.25 * i;
      // Each pattern keeps 0x00FF in the upper half and the step number below, so step 1's is
      // 0x00FF0001; only step 1 is a target.
      step.Pattern = 0x00FF0000u | static_cast<uint32_t>(i);
      step.Target = i == 1;
    }
    s.FProjectFile = h.home.File("start.rtp");
    s.SetCaption("Tarvok - start");
  }
  // Start times of all steps, each followed by ';', serve as a short fingerprint of the program.
  std::string Steps() const {
    std::string text;
    for (int32_t i = 0; i < s.FProgram->Count(); ++i) text += std::to_string(s.FProgram->Step(i).StartTime) + ";";
    return text;
  }

  test::StationHarness h;
  TStation& s = *h.station;
};

TEST_F(FileCommandsTest, NewKeepsTheFirstStepAndStops) {
  s.Loop = true;
  s.FPort.FBaseAddress = 0x3BC;
  s.FLink.ComPortNumber = 4;
  s.FPrevStatus = 9;
  s.Button9Click();
  s.NewProject1Click();

  EXPECT_FALSE(s.FProgram->FActive);
  ASSERT_EQ(s.FProgram->Count(), 1);
  const TrtStep& first = s.FProgram->Step(0);
  EXPECT_EQ(first.StartTime, -1);
  EXPECT_EQ(first.Interval, 0.25);
  EXPECT_EQ(first.Pattern, 0x00FF0001u);
  EXPECT_EQ(first.Target, 1);
  EXPECT_EQ(s.FProjectFile, "");
  EXPECT_EQ(s.Caption, "Tarvok");
  EXPECT_EQ(s.FPrevStatus, 0);
  // Nothing else changes.
  EXPECT_TRUE(s.Loop);
  EXPECT_EQ(s.FPort.FBaseAddress, 0x3BC);
  EXPECT_EQ(s.FLink.ComPortNumber, 4);

  // On an empty program New has no first step to keep, so the program stays empty.
  s.FProgram->Clear();
  s.NewProject1Click();
  EXPECT_EQ(s.FProgram->Count(), 0);
}

TEST_F(FileCommandsTest, OpenLoadsTheChosenFile) {
  // After loading, ComPortNumber is 2 and the program holds one step starting at -9, so both lines
  // of the file were read despite its .gsm name.
  std::string file = h.home.Write("other.gsm", "Cfabf#| 2\r\nSH00f#| -9 0 FF0000 0 0\r\n");
  h.host.fileAnswers.push_back(file);
  // The keys after the dialog follow this input mode, so FKeysOff must end true.
  s.InputMode = kInputOff;
  s.OpenProject1Click();

  ASSERT_EQ(h.host.dialogs.size(), 1u);
  EXPECT_FALSE(h.host.dialogs[0].save);
  EXPECT_EQ(h.host.dialogs[0].defaultExtension, "rtp");
  EXPECT_EQ(h.host.dialogs[0].filter, "control program (*.rtp)|*.rtp");
  EXPECT_EQ(s.FProjectFile, file);
  EXPECT_EQ(s.Caption, "Tarvok - " + file);
  // Built with std::to_string so the text matches what Steps prints for that start time.
  EXPECT_EQ(Steps(), std::to_string(-9.0) + ";");
  EXPECT_EQ(s.FLink.ComPortNumber, 2);
  EXPECT_TRUE(s.FKeysOff);  // input mode "Off (skip programm)"
}

// A chosen name that does not exist brings no message: the program stays, but the project path and
// caption are reset.
TEST_F(FileCommandsTest, OpenOfAMissingNameForgetsTheProject) {
  std::string before = Steps();
  // typed.rtp is never written, so the chosen file is missing.
  h.host.fileAnswers.push_back(h.home.File("typed.rtp"));
  s.FKeysOff = true;
  s.OpenProject1Click();
  EXPECT_EQ(s.FProjectFile, "");
  EXPECT_EQ(s.Caption, "Tarvok");
  EXPECT_EQ(Steps(), before);
  EXPECT_FALSE(s.FKeysOff);  // input mode "Toggle"
  EXPECT_TRUE(h.host.messages.empty());
}

// The dialog answers without an extension; Open adds .rtp and loads typed.rtp, whose one line
// leaves Loop on.
TEST_F(FileCommandsTest, OpenAddsTheDefaultExtension) {
  h.home.Write("typed.rtp", "Lf0f0#| 1\r\n");
  h.host.fileAnswers.push_back(h.home.File("typed"));
  s.OpenProject1Click();
  EXPECT_EQ(s.FProjectFile, h.home.File("typed.rtp"));
  EXPECT_TRUE(s.Loop);
}

// A cancelled Open leaves path, caption and program as they were.
TEST_F(FileCommandsTest, CancelChangesNothing) {
  std::string before = Steps();
  h.host.fileAnswers.push_back(std::nullopt);
  s.OpenProject1Click();
  EXPECT_EQ(s.FProjectFile, h.home.File("start.rtp"));
  EXPECT_EQ(s.Caption, "Tarvok - start");
  EXPECT_EQ(Steps(), before);

  // InBits is cleared by Save As even when its dialog is cancelled, and start.rtp stays empty.
  s.InBits = 7;
  h.host.fileAnswers.push_back(std::nullopt);
  s.SaveAs1Click();
  EXPECT_EQ(s.InBits, 0);
  EXPECT_EQ(s.FProjectFile, h.home.File("start.rtp"));
  EXPECT_EQ(s.Caption, "Tarvok - start");
  EXPECT_EQ(h.home.Read("start.rtp"), "");
}

// The keys are off while a dialog is open, and afterwards follow the input mode.
TEST(FileDialogKeysTest, FunctionKeysAreOffDuringTheDialog) {
  // Records FKeysOff at the moment each file dialog is asked for, then answers as the recording
  // host does.
  struct ProbeHost : test::RecordingHost {
    TStation* station = nullptr;
    std::vector<bool> keysOff;
    std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
      keysOff.push_back(station->FKeysOff);
      return RecordingHost::AskFileName(request);
    }
  } host;
  test::TempDir home;
  TStationSetup setup;
  setup.exeDir = home.Dir();
  // A manual timer and a port opener that gives no backend let the station run with no real timer
  // or port.
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
    return std::make_unique<test::ManualTimer>();
  };
  setup.openPort = [] { return PortOpenResult{nullptr, "none"}; };
  TStation station(host, std::move(setup));
  host.station = &station;

  station.InputMode = kInputToggle;
  station.OpenProject1Click();
  EXPECT_FALSE(station.FKeysOff);
  station.InputMode = kInputOff;
  // FKeysOff is cleared first, so a true after Save As comes from the input mode.
  station.FKeysOff = false;
  station.SaveAs1Click();
  EXPECT_TRUE(station.FKeysOff);
  // Both dialogs saw the keys off, under either input mode.
  EXPECT_EQ(host.keysOff, (std::vector<bool>{true, true}));
}

// Save As writes the chosen file once, with .rtp added, then forgets the project so that a later
// Save has no file.
TEST_F(FileCommandsTest, SaveAsWritesOneFileAndForgetsIt) {
  s.InBits = 7;
  s.OnEdge = true;
  s.Call = false;
  s.Edit1 = "ALARM";
  s.Edit2 = "49150000001";
  h.host.fileAnswers.push_back(h.home.File("chosen"));
  s.SaveAs1Click();

  ASSERT_EQ(h.host.dialogs.size(), 1u);
  EXPECT_TRUE(h.host.dialogs[0].save);
  EXPECT_EQ(h.host.dialogs[0].defaultExtension, "rtp");
  EXPECT_EQ(h.host.dialogs[0].filter, "relais timer program (*.rtp)|*.rtp");
  EXPECT_EQ(s.InBits, 0);
  std::string chosen = h.home.File("chosen.rtp");
  // The caption named the file before the save replaced it.
  ASSERT_GE(h.host.captions.size(), 2u);
  EXPECT_EQ(h.host.captions[h.host.captions.size() - 2], "Tarvok - " + chosen);
  EXPECT_EQ(s.Caption, "SAVE PROGRAMM.");
  EXPECT_EQ(s.FProjectFile, "");
  std::string written = h.home.Read("chosen.rtp");
  // rfind from 0 checks that the text starts with these three lines, the first holding Edit2 then
  // Edit1.
  EXPECT_EQ(written.rfind("Smcf#| 0 49150000001 ALARM\r\nCfabf#| 0\r\nP00ff#| 0\r\n", 0), 0u) << written;
  EXPECT_FALSE(std::filesystem::exists(h.home.File("Hex71.rtp")));

  // The next Save in message mode has no file and asks for one.
  h.host.fileAnswers.push_back(std::nullopt);
  s.Save1Click();
  ASSERT_EQ(h.host.messages.size(), 1u);
  EXPECT_EQ(h.host.messages[0].text, "Unable to SAVE! Mode \"SAVE AS\".");
  // Save opened one more dialog, which was cancelled.
  EXPECT_EQ(h.host.dialogs.size(), 2u);
}

}  // namespace
}  // namespace tarvok
