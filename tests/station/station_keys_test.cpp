// The function keys through the station: the register they change, the input
// modes, and F1's take-over of an auto-run copy.

#include <gtest/gtest.h>

#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;

// The data register's address, matching the P line of default.rtp; Data() reads it through the
// harness.
constexpr uint16_t kData = 0x378;
// Maps the 1-based number of a function key to its key code by counting up from kKeyF1.
constexpr int F(int n) { return kKeyF1 + n - 1; }

class StationKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    h.home.Write("default.rtp", "P00ff#| 378\r\n");
    h.station->StartUp(std::nullopt);
  }
  void SetData(uint8_t value) {
    // The display word is set under FRegisterLock, the lock the station's port holds for its
    // registers.
    std::lock_guard lock(s().Port().FRegisterLock);
    s().Port().FDataDisplay.SetState(value);
  }
  uint8_t Data() { return h.Register(kData); }
  TStation& s() { return *h.station; }

  StationHarness h;
};

TEST_F(StationKeys, HoldSwitchesALineWhileTheKeyIsDown) {
  s().SetInputMode(kInputHold);
  struct Case {
    uint8_t before;
    int key;
    uint8_t down, up;
  };
  // F3 on 0x00 sets bit 2 (0x04), F9 sets all eight lines (0xFF), and F2 on 0x55 adds bit 1
  // (0x57). Each key-up restores the value from before its key-down.
  const Case cases[] = {{0x00, 3, 0x04, 0x00}, {0x00, 9, 0xFF, 0x00}, {0x55, 2, 0x57, 0x55}};
  for (const Case& c : cases) {
    SetData(c.before);
    EXPECT_TRUE(s().HandleKey(F(c.key), true));
    EXPECT_EQ(Data(), c.down) << "F" << c.key;
    EXPECT_TRUE(s().HandleKey(F(c.key), false));
    EXPECT_EQ(Data(), c.up) << "F" << c.key;
  }
  EXPECT_FALSE(s().HandleKey('A', true));
  EXPECT_FALSE(s().HandleKey('A', false));
}

TEST_F(StationKeys, ToggleWordsAndSwallowedKeyUps) {
  struct Case {
    int key;
    uint8_t after;
  };
  const Case cases[] = {{2, 0x01}, {1, 0x00}, {9, 0xFE}};
  for (const Case& c : cases) {
    SetData(0xFF);
    EXPECT_TRUE(s().HandleKey(F(c.key), true));
    EXPECT_EQ(Data(), c.after) << "F" << c.key;
    EXPECT_TRUE(s().HandleKey(F(c.key), false));
    EXPECT_EQ(Data(), c.after) << "F" << c.key;
  }
  EXPECT_TRUE(s().HandleKey('A', false));  // every key-up is taken
  EXPECT_FALSE(s().HandleKey('A', true));
}

TEST_F(StationKeys, OffModeAndOpenDialogsLeaveTheLinesAlone) {
  SetData(0x0F);
  s().SetInputMode(kInputOff);
  EXPECT_TRUE(s().KeysOff());
  // In "Off" mode the key is refused; later, with the port dialog open in "Toggle" mode, it is
  // refused too.
  EXPECT_FALSE(s().HandleKey(F(3), true));
  EXPECT_EQ(Data(), 0x0F);

  s().SetInputMode(kInputToggle);
  s().OpenPortSettings();
  EXPECT_FALSE(s().HandleKey(F(1), true));
  EXPECT_EQ(Data(), 0x0F);
  s().ClosePortSettings(std::nullopt);
  EXPECT_TRUE(s().HandleKey(F(1), true));
  EXPECT_EQ(Data(), 0x00);
}

TEST_F(StationKeys, KeysActOnTheRegisterOfTheStepFiredLast) {
  // The step's last field is 1, so it fires on the control register. The later key therefore
  // changes the control word and leaves data at 0.
  h.home.Write("c.rtp", "P00ff#| 378\r\nSH00f#| -1.000000000 0.000000000 F00001 0 1\r\n");
  s().LoadProject(h.home.File("c.rtp"));
  s().Start();
  ASSERT_TRUE(h.Fire());
  s().HandleKey(F(2), true);  // toggle: line 2 and above off, line 1 kept
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0x01u);
  EXPECT_EQ(Data(), 0x00);
}

TEST(StationTakeOver, F1InAnAutoRunCopyStopsItAndSwitchesTheLinesOff) {
  StationHarness h;
  std::string file = h.home.Write("job.rtp",
                                  "P00ff#| 378\r\n"
                                  "SH00f#| -1.000000000 0.000000000 FF 0 0\r\n");
  // A file passed to StartUp runs on its own. The fired step sets data to 0xFF, and F1 then stops
  // the program, shows the window and clears the lines.
  h.station->StartUp(file);
  ASSERT_TRUE(h.Fire());
  EXPECT_EQ(h.Register(kData), 0xFF);
  EXPECT_TRUE(h.station->HandleKey(F(1), true));
  EXPECT_EQ(h.station->RunMode(), "000");
  EXPECT_FALSE(h.station->Program().FActive);
  EXPECT_FALSE(h.station->View().mainMinimised);
  EXPECT_TRUE(h.station->View().mainEnabled);
  EXPECT_EQ(h.Register(kData), 0x00);
  // Taken over, it still closes by the rules of auto-run (the window also
  // closes when it paints its steps).
  h.station->RefreshTick();
  EXPECT_EQ(h.host.closes, 1);
}

}  // namespace
}  // namespace tarvok
