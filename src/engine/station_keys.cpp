// The function keys F1..F9 and the input mode that decides how they act.

#include "engine/key_words.h"
#include "engine/station.h"

namespace tarvok {

void TStation::RadioGroup1Click(int itemIndex) {
  InputMode = itemIndex;
  FKeysOff = itemIndex == kInputOff;
}

void TStation::TakeOver() {
  MainMinimised = false;
  FRunMode = "000";
  MainEnabled = true;
  FProgram->Stop();
  ApplyState(0);  // every line of the chosen register off
  RequestRepaint();
}

bool TStation::ApplicationEvents1Message(int keyCode, bool keyDown) {
  if (FKeysOff) return false;
  bool functionKey = keyCode >= kKeyF1 && keyCode <= kKeyF9;
  int key = keyCode - kKeyF1 + 1;

  KeyAction action;
  if (!keyDown) {
    // Outside "Hold" every key-up is swallowed.
    if (InputMode != kInputHold) return true;
    if (!functionKey) return false;
    action = KeyAction::HoldUp;
  } else if (InputMode == kInputHold || InputMode == kInputToggle) {
    if (!functionKey) return false;
    action = InputMode == kInputHold ? KeyAction::HoldDown : KeyAction::ToggleDown;
  } else {
    return true;  // any other selection: nothing, but the key is taken
  }

  if (key == 1 && FRunMode == "00") {
    TakeOver();
  } else {
    ApplyState(KeyWord(key, action));
  }
  return true;
}

}  // namespace tarvok
