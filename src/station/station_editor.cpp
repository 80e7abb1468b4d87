// The step editor: steps added from the editor's fields and deleted, a
// step's times changed through the time dialog, and the boxes that share the
// register box's caption.

#include <cstring>
#include <string>
#include <utility>

#include "station/station.h"

namespace tarvok {
namespace {

// Bit for bit, so that a step with a stored NaN is still the same step.
bool SameTimes(const TrtStep& a, const TrtStep& b) {
  return std::memcmp(&a.StartTime, &b.StartTime, sizeof a.StartTime) == 0 &&
         std::memcmp(&a.Interval, &b.Interval, sizeof a.Interval) == 0 && a.Limit == b.Limit &&
         a.Pattern == b.Pattern && a.Target == b.Target;
}

}  // namespace

bool TStation::RefuseWhileRunning() {
  if (!program_->FActive) return false;
  SetCaption("Stop the program to change its steps.");
  return true;
}

bool TStation::AddStep() {
  if (RefuseWhileRunning()) return false;
  if (program_->Count() >= kMaxProgramSteps) {
    SetCaption("A program holds at most " + std::to_string(kMaxProgramSteps) + " steps.");
    return false;
  }
  TrtStep& step = program_->AppendStep();
  step.StartTime = editor_.StartTime();
  step.Target = settings_.controlRegisterChosen ? 1 : 0;
  step.Pattern = editDisplay_.State();
  program_->SortSteps();
  RequestRepaint();
  return true;
}

bool TStation::AdvanceAndAddStep() {
  if (RefuseWhileRunning()) return false;
  // The first Add with a box checked already uses the advanced value.
  editor_.AutoChange(+1);
  return AddStep();
}

bool TStation::DeleteStep(int32_t row) {
  if (RefuseWhileRunning()) return false;
  bool deleted = row >= 0 && row < program_->Count();
  if (deleted) program_->DeleteStep(row);
  editor_.AutoChange(-1);
  RequestRepaint();
  return deleted;
}

std::optional<TStepTimes> TStation::BeginStepEdit(int32_t row) {
  if (row < 0 || row >= program_->Count() || RefuseWhileRunning()) return std::nullopt;
  editRow_ = row;
  editedStep_ = program_->Step(row);
  SetDialogOpen(true);
  return TStepTimes{editedStep_.StartTime, editedStep_.Interval, editedStep_.Limit};
}

bool TStation::EndStepEdit(const std::optional<TStepTimes>& ok) {
  int32_t row = std::exchange(editRow_, -1);
  SetDialogOpen(false);
  if (!ok || row < 0) return false;
  // The timers go on while the dialog is open: an input event may have
  // loaded other steps, and the times belong to the step the dialog showed.
  if (row >= program_->Count() || !SameTimes(program_->Step(row), editedStep_)) {
    SetCaption("The steps changed while the time dialog was open.");
    return false;
  }
  if (RefuseWhileRunning()) return false;
  TrtStep& step = program_->Step(row);
  step.StartTime = ok->start;
  step.Interval = ok->interval;
  step.Limit = ok->limit;
  program_->SortSteps();
  RequestRepaint();
  return true;
}

void TStation::NoteRegisterBoxClick() {
  editor_.registerBoxText = settings_.controlRegisterChosen ? "Cntrl 1-4 " : "Data1-8 ";
  RequestRepaint();
}

void TStation::SetRegisterChoice(bool control) {
  settings_.controlRegisterChosen = control;
  NoteRegisterBoxClick();
}

void TStation::SetAutoChange(TStepEditor::Field field, bool on) {
  if (field < 0 || field >= TStepEditor::kFieldCount) return;
  editor_.autoChange[static_cast<size_t>(field)] = on;
  NoteRegisterBoxClick();
}

void TStation::SetOnEdge(bool on) {
  settings_.onEdge = on;
  NoteRegisterBoxClick();
}

}  // namespace tarvok
