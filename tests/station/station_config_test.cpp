// The configuration dialog through the station: what it shows, what OK and
// Cancel change, and the register re-read in both cases.

#include <gtest/gtest.h>

#include "support/station_harness.h"

namespace tarvok {
namespace {

using test::StationHarness;

TEST(StationConfig, OpensOnTheCurrentAddressAndPort) {
  StationHarness h;
  h.home.Write("default.rtp", "P00ff#| 278\r\nCfabf#| 3\r\n");
  h.station->StartUp(std::nullopt);
  TConfigDialogState shown = h.station->OpenPortSettings();
  EXPECT_EQ(shown.addressText, "0278");
  EXPECT_EQ(shown.radio, 1);
  EXPECT_EQ(shown.comPort, 3);
  EXPECT_TRUE(h.station->KeysOff());
}

TEST(StationConfig, OkTakesTheNewValuesAndReadsTheNewPort) {
  StationHarness h;
  h.station->StartUp(std::nullopt);  // no project: the first LPT's base
  TConfigDialogState shown = h.station->OpenPortSettings();
  EXPECT_EQ(shown.addressText, "0378");
  EXPECT_EQ(shown.radio, 0);
  h.portState->bytes[0x2BC] = 0x11;
  h.portState->bytes[0x2BD] = 0x22;
  h.portState->bytes[0x2BE] = 0x33;
  h.station->ClosePortSettings(TConfigDialogState{"2bc", 3, 4});
  EXPECT_EQ(h.station->Port().FBaseAddress, 0x2BC);
  EXPECT_EQ(h.station->Link().ComPortNumber, 4);
  EXPECT_EQ(h.station->Port().FDataValue, 0x11);
  EXPECT_EQ(h.station->Port().FStatusValue, 0x22);
  EXPECT_EQ(h.station->Port().FControlValue, 0x33);
  // The words are not touched by the re-read.
  EXPECT_EQ(h.station->Port().FDataDisplay.State(), 0u);
  EXPECT_FALSE(h.station->KeysOff());
}

TEST(StationConfig, CancelChangesNothingButStillReadsTheRegisters) {
  StationHarness h;
  h.home.Write("default.rtp", "P00ff#| 378\r\nCfabf#| 2\r\n");
  h.station->StartUp(std::nullopt);
  h.station->SetInputMode(kInputOff);
  h.station->OpenPortSettings();
  h.portState->bytes[0x378] = 0x42;
  h.station->ClosePortSettings(std::nullopt);
  EXPECT_EQ(h.station->Port().FBaseAddress, 0x378);
  EXPECT_EQ(h.station->Link().ComPortNumber, 2);
  EXPECT_EQ(h.station->Port().FDataValue, 0x42);
  EXPECT_TRUE(h.station->KeysOff());  // the input mode is "Off"
}

}  // namespace
}  // namespace tarvok
