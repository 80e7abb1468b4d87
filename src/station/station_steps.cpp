// The window's direct edits: a step's register and pattern from the step
// grid, and clicks on the output words' flags.

#include <mutex>

#include "station/station.h"

namespace tarvok {

bool TStation::SwitchStepRegister(int32_t row) {
  if (row < 0 || row >= program_->Count()) return false;
  TrtStep& step = program_->Step(row);
  step.Target = step.Target == 0 ? 1 : 0;
  return true;
}

bool TStation::ToggleStepFlag(int32_t row, int index) {
  if (row < 0 || row >= program_->Count() || index < 0 || index > 7) return false;
  TrtStep& step = program_->Step(row);
  // A step's pattern is three-valued, and cycles without reporting a change.
  TFlagDisplay flags(true, step.Pattern);
  flags.ToggleFlag(index);
  step.Pattern = flags.State();
  return true;
}

void TStation::ClickPortFlag(TPortWord word, int index) {
  TFlagDisplay& flags = word == TPortWord::kData      ? port_.FDataDisplay
                        : word == TPortWord::kControl ? port_.FControlDisplay
                                                      : port_.FMaskDisplay;
  if (index < 0 || index > 7) return;
  {
    // As the word's own Click, but the window repaints after the lock is
    // released: a step waiting for it must not wait for the window.
    std::lock_guard lock(port_.FRegisterLock);
    flags.ToggleFlag(index);
    if (flags.OnChange) flags.OnChange();
  }
  RequestRepaint();
}

}  // namespace tarvok
