// The settings load an input event makes: settings lines only, the program
// and its run state untouched, unless the file brings steps of its own.

#include <gtest/gtest.h>

#include "station/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

// A station with a two-step program started, its inputs at 5 and a caption set, so each test can
// check which of these a load leaves alone.
class LoadEventSettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    s.StartUp(std::nullopt);
    for (double start : {-1.0, -2.0}) {
      TrtStep& step = s.Program().AppendStep();
      step.StartTime = start;
      step.Pattern = 0x00FF0001;
    }
    s.Port().FBaseAddress = 0x378;
    s.Start();
    h.SetInputs(5);
    s.SetCaption("On: 1,3,. Off: noy");
  }

  test::StationHarness h;
  TStation& s = *h.station;
};

TEST_F(LoadEventSettingsTest, SettingsFileLeavesTheProgramRunning) {
  std::string file = h.home.Write("Dfl51.gsm",
                                  "defd#| secret7 49150000009\r\nSmcf#| 0 49150000001 ALARM now\r\n"
                                  "Cfabf#| 3\r\nP00ff#| 3BC\r\nLf0f0#| 1\r\n");
  // None of the five lines is a step, so the program keeps running, the timer stays on and the
  // caption stays.
  s.LoadEventSettings(file);

  EXPECT_TRUE(s.Program().FActive);
  EXPECT_TRUE(h.timer->Enabled());
  EXPECT_EQ(s.Program().Count(), 2);
  EXPECT_EQ(s.PrevStatus(), 5);
  EXPECT_EQ(s.View().caption, "On: 1,3,. Off: noy");
  // The settings lines as the loader applies them.
  EXPECT_EQ(s.Link().PendingSms, "ALARM");
  // The Smcf line gives the phone in its second field and the message in its third; "now" falls
  // outside the message.
  EXPECT_EQ(s.Link().CallPhone, "49150000001");
  EXPECT_EQ(s.Link().DefaultPhone, "49150000009");
  EXPECT_EQ(s.Link().ComPortNumber, 3);
  EXPECT_EQ(s.Port().FBaseAddress, 0x3BC);
  EXPECT_TRUE(s.Settings().loop);
  // The default phone from the defd line is shown, and the password "secret7" does not appear in
  // the log line.
  EXPECT_EQ(s.View().logLine, "XXXXX on \xB9tel: 49150000009(def.)");
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kLoaded);
}

TEST_F(LoadEventSettingsTest, FileWithStepsIsLoadedWhole) {
  std::string file = h.home.Write("combined.gsm", "Cfabf#| 4\r\nSH00f#| -7 0 FF0080 0 0\r\n");
  // One step line makes the load whole: the program is replaced and not active, the previous
  // status returns to 0 and the caption names the file, while Cfabf still sets the port.
  s.LoadEventSettings(file);
  EXPECT_FALSE(s.Program().FActive);
  ASSERT_EQ(s.Program().Count(), 1);
  EXPECT_EQ(s.Program().Step(0).StartTime, -7);
  EXPECT_EQ(s.PrevStatus(), 0);
  EXPECT_EQ(s.View().caption, "Tarvok - " + file);
  EXPECT_EQ(s.Link().ComPortNumber, 4);
}

// A step line too short to make a step brings no program.
TEST_F(LoadEventSettingsTest, ShortStepLineIsOnlyAWarning) {
  s.LoadEventSettings(h.home.Write("short.gsm", "SH00f#| -7 0\r\nCfabf#| 4\r\n"));
  EXPECT_TRUE(s.Program().FActive);
  EXPECT_EQ(s.Program().Count(), 2);
  EXPECT_EQ(s.Link().ComPortNumber, 4);
  ASSERT_EQ(s.LastLoad().warnings.size(), 1u);
  EXPECT_EQ(s.LastLoad().warnings[0].line, 1);
}

TEST_F(LoadEventSettingsTest, MissingFileChangesNothing) {
  s.Link().ComPortNumber = 2;
  // ComPortNumber, set to 2 just before, survives, and the report says kMissing.
  s.LoadEventSettings(h.home.File("Dfl10.gsm"));
  EXPECT_TRUE(s.Program().FActive);
  EXPECT_EQ(s.Link().ComPortNumber, 2);
  EXPECT_EQ(s.LastLoad().status, TLoadReport::Status::kMissing);
}

}  // namespace
}  // namespace tarvok
