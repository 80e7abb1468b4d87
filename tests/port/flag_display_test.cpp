/*
 * Exercises the flag display, whose 32-bit state holds flag i's on bit at bit i and, in
 * three-valued mode, its keep bit at bit 16+i, with higher bits carried along. SetState and Click
 * report real changes through OnChange, and SetState then repaints, while ToggleFlag only changes
 * the state.
 */
#include "port/flag_display.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvok {
namespace {

TEST(FlagDisplay, SetStateReportsOnlyRealChangesBeforeTheRepaint) {
  TFlagDisplay display(false, 0);
  std::string log;
  display.OnChange = [&] { log += "change "; };
  display.OnRepaint = [&] { log += "repaint "; };
  display.SetState(0);
  EXPECT_EQ(log, "");
  display.SetState(5);
  EXPECT_EQ(log, "change repaint ");
  EXPECT_EQ(display.State(), 5u);
}

TEST(FlagDisplay, DefaultsAreThreeValuedKeepAll) {
  TFlagDisplay display;
  EXPECT_TRUE(display.TriState);
  // 0xFFFF0000 sets the keep bit of all eight flags and none of their on bits, so each reads 2.
  EXPECT_EQ(display.State(), 0xFFFF0000u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(display.FlagValue(i), 2) << i;
}

TEST(FlagDisplay, ClickOnATwoValuedFlagSetsItsBitAndReports) {
  TFlagDisplay display(false, 0);
  int changes = 0;
  display.OnChange = [&] { ++changes; };
  display.Click(2);
  EXPECT_EQ(display.State(), 4u);
  EXPECT_EQ(changes, 1);
  display.Click(8);  // outside the eight flags: ignored
  EXPECT_EQ(display.State(), 4u);
  EXPECT_EQ(changes, 1);
}

TEST(FlagDisplay, ThreeValuedFlagCyclesOffOnKeep) {
  TFlagDisplay display(true, 0x00FF0000);
  // Flag 0 starts on keep: off clears bit 16, on sets bit 0, keep sets bit 16 and clears bit 0,
  // then the cycle repeats.
  const uint32_t expected[] = {0x00FE0000, 0x00FE0001, 0x00FF0000, 0x00FE0000};
  for (uint32_t state : expected) {
    display.ToggleFlag(0);
    EXPECT_EQ(display.State(), state);
  }
}

TEST(FlagDisplay, BothBitsSetReadsThreeAndOneToggleClearsIt) {
  // Bits 0 and 16 are both set, which FlagValue reports as 3; the toggle clears both and leaves
  // 0xABCC and 0x0100 as they were.
  TFlagDisplay display(true, 0xABCD0101);  // flag 0 has both bits; others carried along
  EXPECT_EQ(display.FlagValue(0), 3);
  display.ToggleFlag(0);
  EXPECT_EQ(display.FlagValue(0), 0);
  EXPECT_EQ(display.State(), 0xABCC0100u);
}

TEST(FlagDisplay, ToggleNeitherReportsNorRepaints) {
  TFlagDisplay display(false, 0);
  int calls = 0;
  display.OnChange = [&] { ++calls; };
  display.OnRepaint = [&] { ++calls; };
  display.ToggleFlag(7);
  EXPECT_EQ(display.State(), 0x80u);
  EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tarvok
