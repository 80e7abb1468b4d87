// The window's direct edits through the station: a step's register and
// pattern from the grid, and clicks on the output words' flags.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;

constexpr uint16_t kData = 0x378, kControl = 0x37A;

class StationSteps : public ::testing::Test {
 protected:
  StationSteps() {
    h.home.Write("default.rtp",
                 "P00ff#| 378\r\n"
                 "SH00f#| -1.000000000 0.000000000 FF0000 0 0\r\n"
                 "SH00f#| -2.000000000 0.000000000 FF0000 0 1\r\n"
                 "SH00f#| -3.000000000 0.000000000 FF0000 0 5\r\n");
    h.station->StartUp(std::nullopt);
  }
  TStation& s() { return *h.station; }
  const TrtStep& Step(int row) { return s().Program().Step(row); }

  StationHarness h;
};

TEST_F(StationSteps, SwitchingARegisterTogglesBetweenDataAndControl) {
  ASSERT_EQ(s().Program().Count(), 3);
  struct Case {
    int row;
    int32_t after;
  };
  // Data becomes control; control, whatever its number, becomes data.
  for (Case c : {Case{0, 1}, Case{1, 0}, Case{2, 0}, Case{0, 0}, Case{2, 1}}) {
    EXPECT_TRUE(s().SwitchStepRegister(c.row));
    EXPECT_EQ(Step(c.row).Target, c.after) << "row " << c.row;
  }
  // Nothing else of the step changes, and the port is not touched.
  EXPECT_EQ(Step(0).Pattern, 0x00FF0000u);
  EXPECT_DOUBLE_EQ(Step(0).StartTime, -1);
  EXPECT_EQ(h.Register(kData), 0);
}

TEST_F(StationSteps, FlagsCycleOffOnKeepAndLeaveTheOtherBits) {
  EXPECT_TRUE(s().ToggleStepFlag(1, 0));
  EXPECT_EQ(Step(1).Pattern, 0x00FE0000u);  // keep -> off
  EXPECT_TRUE(s().ToggleStepFlag(1, 0));
  EXPECT_EQ(Step(1).Pattern, 0x00FE0001u);  // -> on
  EXPECT_TRUE(s().ToggleStepFlag(1, 0));
  EXPECT_EQ(Step(1).Pattern, 0x00FF0000u);  // -> keep
  EXPECT_TRUE(s().ToggleStepFlag(1, 7));
  EXPECT_EQ(Step(1).Pattern, 0x007F0000u);

  // Both bits of a flag set (only a file makes that) go to off; the bits
  // beyond the eight flags are carried along.
  s().Program().Step(2).Pattern = 0xA5010102u | 0x00020002u;
  EXPECT_TRUE(s().ToggleStepFlag(2, 1));
  EXPECT_EQ(Step(2).Pattern, 0xA5010100u);
  EXPECT_EQ(Step(0).Pattern, 0x00FF0000u);
  EXPECT_EQ(Step(0).Target, 0);
}

TEST_F(StationSteps, RowsWithoutAStepAndFlagsBeyondEightChangeNothing) {
  for (int row : {-1, 3, 100}) {
    EXPECT_FALSE(s().SwitchStepRegister(row)) << row;
    EXPECT_FALSE(s().ToggleStepFlag(row, 0)) << row;
  }
  for (int index : {-1, 8, 16}) EXPECT_FALSE(s().ToggleStepFlag(0, index)) << index;
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Step(row).Pattern, 0x00FF0000u);
  EXPECT_EQ(Step(0).Target, 0);

  StationHarness empty;
  empty.station->StartUp(std::nullopt);
  ASSERT_EQ(empty.station->Program().Count(), 0);
  EXPECT_FALSE(empty.station->SwitchStepRegister(0));
  EXPECT_FALSE(empty.station->ToggleStepFlag(0, 0));
}

TEST_F(StationSteps, ClicksOnTheOutputWordsWriteThePort) {
  using Word = TStation::TPortWord;
  int repaints = h.host.repaints;
  s().ClickPortFlag(Word::kData, 2);
  EXPECT_EQ(h.Register(kData), 0x04);
  EXPECT_EQ(s().Port().FDataValue, 0x04);
  EXPECT_GT(h.host.repaints, repaints);
  s().ClickPortFlag(Word::kData, 2);
  EXPECT_EQ(h.Register(kData), 0x00);

  // The control word is the user's view; the port gets it XOR the mask.
  s().ClickPortFlag(Word::kMask, 0);
  EXPECT_EQ(s().Port().FMask, 0x01);
  EXPECT_EQ(h.Register(kControl), 0x01);
  s().ClickPortFlag(Word::kControl, 1);
  EXPECT_EQ(s().Port().FControlDisplay.State(), 0x02u);
  EXPECT_EQ(h.Register(kControl), 0x03);
  // The lock is free again afterwards.
  EXPECT_TRUE(std::unique_lock(s().Port().FRegisterLock, std::try_to_lock).owns_lock());
  for (int index : {-1, 8}) s().ClickPortFlag(Word::kData, index);
  EXPECT_EQ(h.Register(kData), 0x00);
}

// The window repaints after the register lock is released: a step waiting
// for the lock never waits for the window.
TEST_F(StationSteps, AClickRepaintsOutsideTheRegisterLock) {
  struct LockCheckingHost : test::RecordingHost {
    TStation* station = nullptr;
    bool repaintedUnderLock = false;
    void Repaint() override {
      test::RecordingHost::Repaint();
      if (!station) return;
      // Asked from another thread, as a step would: the owner may not try it.
      bool free = false;
      std::thread([&] { free = std::unique_lock(station->Port().FRegisterLock, std::try_to_lock).owns_lock(); }).join();
      if (!free) repaintedUnderLock = true;
    }
  };
  LockCheckingHost host;
  TStationSetup setup;
  setup.exeDir = h.home.Dir();
  setup.openPort = [this]() -> PortOpenResult {
    return {std::make_unique<test::FakePortBackend>(*h.portState), "fake port"};
  };
  TStation station(host, std::move(setup));
  station.StartUp(std::nullopt);
  host.station = &station;
  int repaints = host.repaints;
  station.ClickPortFlag(TStation::TPortWord::kData, 0);
  EXPECT_EQ(h.Register(kData), 0x01);
  EXPECT_GT(host.repaints, repaints);
  EXPECT_FALSE(host.repaintedUnderLock);
}

}  // namespace
}  // namespace tarvok
