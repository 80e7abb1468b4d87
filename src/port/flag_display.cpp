/*
 * Stores the flag word and steps single flags, calling the owner's callbacks in the order each
 * entry point sets.
 */
#include "port/flag_display.h"

namespace tarvok {

void TFlagDisplay::SetState(uint32_t value) {
  if (FState.load() == value) return;
  FState = value;
  if (OnChange) OnChange();
  if (OnRepaint) OnRepaint();
}

int TFlagDisplay::FlagValue(int index) const {
  if (index < 0 || index > 7) return 0;
  uint32_t state = FState.load();
  int value = static_cast<int>((state >> index) & 1u);
  // The keep bit sits 16 above its flag, so a fresh tri-state word FFFF0000 reads every flag as 2,
  // keep.
  if (TriState) value += 2 * static_cast<int>((state >> (index + 16)) & 1u);
  return value;
}

void TFlagDisplay::ToggleFlag(int index) {
  if (index < 0 || index > 7) return;
  uint32_t on = 1u << index;
  uint32_t keep = 1u << (index + 16);
  uint32_t state = FState.load();
  if (!TriState) {
    FState = state ^ on;
    return;
  }
  switch (FlagValue(index)) {
    // Going on clears keep, so a click never sets both bits; flag 2 then going on to keep clears
    // bit 2 and sets bit 18.
    case 0: state = (state | on) & ~keep; break;   // off -> on
    case 1: state = (state | keep) & ~on; break;   // on -> keep
    default: state &= ~(on | keep); break;         // keep (or both) -> off
  }
  FState = state;
}

void TFlagDisplay::Click(int index) {
  if (index < 0 || index > 7) return;
  ToggleFlag(index);
  if (OnRepaint) OnRepaint();
  if (OnChange) OnChange();
}

}  // namespace tarvok
