// The function keys F1..F9 and the input mode that decides how they act.

#include "engine/key_words.h"
#include "station/station.h"

namespace tarvok {

void TStation::SetInputMode(int mode) {
  settings_.inputMode = mode;
  keysOff_ = mode == kInputOff;
}

void TStation::SetDialogOpen(bool open) { keysOff_ = open || settings_.inputMode == kInputOff; }

void TStation::TakeOver() {
  view_.mainMinimised = false;
  runMode_ = "000";
  view_.mainEnabled = true;
  program_->Stop();
  ApplyState(0);  // every line of the chosen register off
  RequestRepaint();
}

bool TStation::HandleKey(int keyCode, bool keyDown) {
  if (keysOff_) return false;
  bool functionKey = keyCode >= kKeyF1 && keyCode <= kKeyF9;
  int key = keyCode - kKeyF1 + 1;

  KeyAction action;
  if (!keyDown) {
    // Outside "Hold" every key-up is swallowed.
    if (settings_.inputMode != kInputHold) return true;
    if (!functionKey) return false;
    action = KeyAction::HoldUp;
  } else if (settings_.inputMode == kInputHold || settings_.inputMode == kInputToggle) {
    if (!functionKey) return false;
    action = settings_.inputMode == kInputHold ? KeyAction::HoldDown : KeyAction::ToggleDown;
  } else {
    return true;  // any other selection: nothing, but the key is taken
  }

  if (key == 1 && runMode_ == "00") {
    TakeOver();
  } else {
    ApplyState(KeyWord(key, action));
  }
  return true;
}

}  // namespace tarvok
