// New, Open and Save As: captions, the project path, the dialogs and the
// function keys around them.

#include <gtest/gtest.h>

#include "station/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

// Every test starts from a station with no project and five steps at start times -1 to -5,
// intervals of 0.25 times i, patterns 0x00FF0000 plus i, and only the first step aimed at register
// 1. A project path and caption are set, so each command's effect on them can be checked.
class FileCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    s.StartUp(std::nullopt);
    for (int i = 1; i <= 5; ++i) {
      TrtStep& step = s.Program().AppendStep();
      step.StartTime = -i;
      step.Interval = 0.25 * i;
      step.Pattern = 0x00FF0000u | static_cast<uint32_t>(i);
      step.Target = i == 1;
    }
    s.SetProjectFile(h.home.File("start.rtp"));
    s.SetCaption("Tarvok - start");
  }
  // Joins each start time, formatted by std::to_string, with a ';' after it. A change in the count
  // or order of steps therefore changes the string: one step at -9 gives "-9.000000;".
  std::string Steps() const {
    std::string text;
    for (int32_t i = 0; i < s.Program().Count(); ++i) text += std::to_string(s.Program().Step(i).StartTime) + ";";
    return text;
  }

  test::StationHarness h;
  TStation& s = *h.station;
};

TEST_F(FileCommandsTest, NewKeepsTheFirstStepAndStops) {
  s.Settings().loop = true;
  s.Port().FBaseAddress = 0x3BC;
  s.Link().ComPortNumber = 4;
  s.Start();
  // The inputs are set to 9 so that the reset of PrevStatus to 0 by New can be seen.
  h.SetInputs(9);
  ASSERT_EQ(s.PrevStatus(), 9);
  s.NewProject();

  EXPECT_FALSE(s.Program().FActive);
  ASSERT_EQ(s.Program().Count(), 1);
  const TrtStep& first = s.Program().Step(0);
  EXPECT_EQ(first.StartTime, -1);
  EXPECT_EQ(first.Interval, 0.25);
  EXPECT_EQ(first.Pattern, 0x00FF0001u);
  EXPECT_EQ(first.Target, 1);
  EXPECT_EQ(s.ProjectFile(), "");
  EXPECT_EQ(s.View().caption, "Tarvok");
  EXPECT_EQ(s.PrevStatus(), 0);
  // Nothing else changes.
  EXPECT_TRUE(s.Settings().loop);
  EXPECT_EQ(s.Port().FBaseAddress, 0x3BC);
  EXPECT_EQ(s.Link().ComPortNumber, 4);

  // With no steps left, New keeps the program empty instead of making a step.
  s.Program().Clear();
  s.NewProject();
  EXPECT_EQ(s.Program().Count(), 0);
}

TEST_F(FileCommandsTest, OpenLoadsTheChosenFile) {
  // The file's ".gsm" extension does not stop the load. Its C line sets COM port 2 and its S line
  // replaces all five steps with one at -9.
  std::string file = h.home.Write("other.gsm", "Cfabf#| 2\r\nSH00f#| -9 0 FF0000 0 0\r\n");
  h.host.fileAnswers.push_back(file);
  // The input mode is set to "Off" before the dialog, so KeysOff afterwards shows the keys follow
  // the mode and not the dialog.
  s.Settings().inputMode = kInputOff;
  s.OpenProject();

  ASSERT_EQ(h.host.dialogs.size(), 1u);
  EXPECT_FALSE(h.host.dialogs[0].save);
  EXPECT_EQ(h.host.dialogs[0].defaultExtension, "rtp");
  EXPECT_EQ(h.host.dialogs[0].filter, "control program (*.rtp)|*.rtp");
  EXPECT_EQ(s.ProjectFile(), file);
  EXPECT_EQ(s.View().caption, "Tarvok - " + file);
  EXPECT_EQ(Steps(), std::to_string(-9.0) + ";");
  EXPECT_EQ(s.Link().ComPortNumber, 2);
  EXPECT_TRUE(s.KeysOff());  // input mode "Off (skip programm)"
}

// A chosen name with no file behind it clears the path and caption but keeps the steps and shows
// no message. KeysOff is false afterwards, although the dialog flag was set before the call.
TEST_F(FileCommandsTest, OpenOfAMissingNameForgetsTheProject) {
  std::string before = Steps();
  h.host.fileAnswers.push_back(h.home.File("typed.rtp"));
  s.SetDialogOpen(true);
  s.OpenProject();
  EXPECT_EQ(s.ProjectFile(), "");
  EXPECT_EQ(s.View().caption, "Tarvok");
  EXPECT_EQ(Steps(), before);
  EXPECT_FALSE(s.KeysOff());  // input mode "Toggle"
  EXPECT_TRUE(h.host.messages.empty());
}

// The name is typed without an extension, so ".rtp" is added before the load; the file's L line
// turns the loop on.
TEST_F(FileCommandsTest, OpenAddsTheDefaultExtension) {
  h.home.Write("typed.rtp", "Lf0f0#| 1\r\n");
  h.host.fileAnswers.push_back(h.home.File("typed"));
  s.OpenProject();
  EXPECT_EQ(s.ProjectFile(), h.home.File("typed.rtp"));
  EXPECT_TRUE(s.Settings().loop);
}

TEST_F(FileCommandsTest, CancelChangesNothing) {
  std::string before = Steps();
  h.host.fileAnswers.push_back(std::nullopt);
  s.OpenProject();
  EXPECT_EQ(s.ProjectFile(), h.home.File("start.rtp"));
  EXPECT_EQ(s.View().caption, "Tarvok - start");
  EXPECT_EQ(Steps(), before);

  // A cancelled Save As still resets inBits from 7 to 0, and start.rtp keeps no content.
  s.Settings().inBits = 7;
  h.host.fileAnswers.push_back(std::nullopt);
  s.SaveAs();
  EXPECT_EQ(s.Settings().inBits, 0);
  EXPECT_EQ(s.ProjectFile(), h.home.File("start.rtp"));
  EXPECT_EQ(s.View().caption, "Tarvok - start");
  EXPECT_EQ(h.home.Read("start.rtp"), "");
}

// The keys are off while a dialog is open, and afterwards follow the input mode.
TEST(FileDialogKeysTest, FunctionKeysAreOffDuringTheDialog) {
  // Records KeysOff at the moment the file dialog is asked for, then answers as the recording host
  // does.
  struct ProbeHost : test::RecordingHost {
    TStation* station = nullptr;
    std::vector<bool> keysOff;
    std::optional<std::string> AskFileName(const FileDialogRequest& request) override {
      keysOff.push_back(station->KeysOff());
      return RecordingHost::AskFileName(request);
    }
  } host;
  test::TempDir home;
  TStationSetup setup;
  setup.exeDir = home.Dir();
  // A manual timer and a port opener that returns no port let the station run without a timer
  // thread or a device.
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
    return std::make_unique<test::ManualTimer>();
  };
  setup.openPort = [] { return PortOpenResult{nullptr, "none"}; };
  TStation station(host, std::move(setup));
  host.station = &station;

  station.Settings().inputMode = kInputToggle;
  station.OpenProject();
  EXPECT_FALSE(station.KeysOff());
  station.Settings().inputMode = kInputOff;
  station.SaveAs();
  EXPECT_TRUE(station.KeysOff());
  // Both dialogs saw the keys off, even the first one, opened in "Toggle" mode.
  EXPECT_EQ(host.keysOff, (std::vector<bool>{true, true}));
}

TEST_F(FileCommandsTest, SaveAsWritesOneFileAndForgetsIt) {
  s.Settings().inBits = 7;
  s.Settings().onEdge = true;
  s.Settings().call = false;
  s.Settings().messageText = "ALARM";
  s.Settings().phoneText = "49150000001";
  h.host.fileAnswers.push_back(h.home.File("chosen"));
  s.SaveAs();

  ASSERT_EQ(h.host.dialogs.size(), 1u);
  EXPECT_TRUE(h.host.dialogs[0].save);
  EXPECT_EQ(h.host.dialogs[0].defaultExtension, "rtp");
  // The save dialog's filter text differs from the open dialog's, which reads "control program".
  EXPECT_EQ(h.host.dialogs[0].filter, "relais timer program (*.rtp)|*.rtp");
  EXPECT_EQ(s.Settings().inBits, 0);
  std::string chosen = h.home.File("chosen.rtp");
  // The caption named the file before the save replaced it.
  ASSERT_GE(h.host.captions.size(), 2u);
  EXPECT_EQ(h.host.captions[h.host.captions.size() - 2], "Tarvok - " + chosen);
  EXPECT_EQ(s.View().caption, "SAVE PROGRAMM.");
  EXPECT_EQ(s.ProjectFile(), "");
  std::string written = h.home.Read("chosen.rtp");
  // rfind at position 0 checks that the file begins with the message line, then the C and P lines,
  // in that order.
  EXPECT_EQ(written.rfind("Smcf#| 0 49150000001 ALARM\r\nCfabf#| 0\r\nP00ff#| 378\r\n", 0), 0u) << written;
  EXPECT_FALSE(std::filesystem::exists(h.home.File("Hex71.rtp")));

  // The next Save in message mode has no file and asks for one.
  h.host.fileAnswers.push_back(std::nullopt);
  // After Save As the path is empty. Save therefore shows one message and opens a second, save
  // dialog, which is cancelled here.
  s.Save();
  ASSERT_EQ(h.host.messages.size(), 1u);
  EXPECT_EQ(h.host.messages[0].text, "Unable to SAVE! Mode \"SAVE AS\".");
  EXPECT_EQ(h.host.dialogs.size(), 2u);
}

}  // namespace
}  // namespace tarvok
