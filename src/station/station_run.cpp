// Run control: Start, Stop, Step, "All On/Off", the step handler ApplyState
// and the 100 ms refresh tick.

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/helpers.h"
#include "engine/state_word.h"
#include "station/station.h"

namespace tarvok {
namespace {

std::string FormatDate(TDateTime t) {
  DateTimeParts p = DecodeDateTime(t);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

std::string FormatTime(TDateTime t, bool milliseconds) {
  DateTimeParts p = DecodeDateTime(t);
  char text[24];
  if (milliseconds) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", p.hour, p.minute, p.second,
                  p.microsecond / 1000);
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  }
  return text;
}

int64_t RealtimeNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::string StepCaption(const TCaptionWords& words) {
  return std::string(words.choice == 1 ? "Change CONTROL!!! " : "Change DATA ") + "ON:- " + BitsToText(words.on) +
         "/ Off:- " + BitsToText(words.off) + " bits.";
}

}  // namespace

void TStation::OnProgramStep(uint32_t pattern) {
  ApplyState(pattern);
  stepFiredLast_ = program_->FStepIndex.load();  // a manual Step moves the index on after this
  stepFiredSinceStart_ = true;
  if (OnMainThread()) {  // the manual Step: no due time
    StepFiredEvent event;
    event.number = program_->FStepIndex;
    event.target = program_->FTarget;
    event.pattern = pattern;
    host_.StepFired(event);
    return;
  }
  TStepRecord step;
  // Measured after the port write, which allocates nothing before it. The
  // due time's conversion stays on this thread: the C library's time-zone
  // state, which it reads, is not for two threads at once.
  const int64_t wroteAt = RealtimeNanoseconds();
  step.number = program_->FStepIndex;
  step.target = program_->FTarget;
  step.pattern = pattern;
  if (step.number >= 0 && step.number < program_->Count()) {
    step.due = program_->Step(step.number).Due;
    auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(ToInstant(step.due).time_since_epoch());
    step.latencyMicroseconds = static_cast<double>(wroteAt - due.count()) / 1000.0;
  }
  handOver_.AddStep(step);
  PostHandOver();
}

void TStation::DeliverHandOver() {
  handOver_.BeginDelivery();
  for (auto which : {TStepHandOver::kData, TStepHandOver::kControl}) {
    if (auto write = handOver_.TakePortWrite(which)) host_.PortWritten(write->port, write->value);
  }
  if (auto words = handOver_.TakeCaption()) SetCaption(StepCaption(*words));
  TStepRecord step;
  while (handOver_.TakeStep(step)) {
    if (step.droppedBefore) host_.StepsDropped(step.droppedBefore);
    StepFiredEvent event;
    event.number = step.number;
    event.target = step.target;
    event.pattern = step.pattern;
    event.due = step.due;
    event.latencyMicroseconds = step.latencyMicroseconds;
    host_.StepFired(event);
  }
  if (uint64_t dropped = handOver_.TakeDropped()) host_.StepsDropped(dropped);
  host_.Repaint();
}

void TStation::ApplyState(uint32_t word) { ApplyStateOn(word, std::nullopt); }

void TStation::ApplyStateOn(uint32_t word, std::optional<int32_t> target) {
  const auto [lo, clear] = StateWordEffect(word);

  int32_t choice;
  if (target) {
    choice = *target;
  } else if (manualTarget_.exchange(false)) {
    choice = settings_.controlRegisterChosen ? 1 : 0;
  } else {
    choice = program_->FTarget;
    if (choice > 1) choice = 1;
  }

  // The port write comes first: nothing is allocated before it.
  {
    std::lock_guard lock(port_.FRegisterLock);
    if (choice == 0) {
      port_.FDataDisplay.SetState(ApplyStateWord(static_cast<uint32_t>(port_.FDataValue.load()), word));
    } else {
      port_.FControlDisplay.SetState(ApplyStateWord(port_.FControlDisplay.State(), word));
    }
  }

  TCaptionWords words{choice, lo, clear};
  if (OnMainThread()) {
    SetCaption(StepCaption(words));
    host_.Repaint();
  } else {
    handOver_.SetCaption(words);
    PostHandOver();
  }
}

void TStation::Start() {
  if (settings_.controlRegisterChosen) view_.mainOpacity = 111;
  if (!program_->FActive && portFailure_.empty()) {
    program_->FLoop = settings_.loop;
    program_->FStepIndex = 0;
    prevStatus_ = 0;
    stepFiredSinceStart_ = false;
    program_->Start();
  }
  RequestRepaint();
}

void TStation::Stop() {
  runMode_.clear();  // ends auto-run behaviour
  view_.mainOpacity = 255;
  if (program_->FActive) {
    program_->Stop();
    view_.startButtonText = "Start";
  }
  RequestRepaint();
}

void TStation::StepOnce() {
  manualTarget_ = false;
  {
    std::lock_guard lock(port_.FRegisterLock);
    port_.ReadAll();
  }
  program_->StepOnce();
}

void TStation::AllOnOff() {
  manualTarget_ = true;
  const int32_t value = settings_.controlRegisterChosen ? port_.FControlValue.load() : port_.FDataValue.load();
  ApplyState(value == 0 ? 0xFFu : 0u);
}

void TStation::Exit() {
  program_->Stop();
  view_.closeRequested = true;
  host_.Close();
}

void TStation::RefreshTick() {
  TDateTime now = setup_.clock();
  if (port_.HasPort()) {
    std::lock_guard lock(port_.FRegisterLock);
    port_.FStatusValue = port_.Read(port_.StatusAddress());
    // A data register changed from outside is adopted and written back once.
    port_.FDataDisplay.SetState(static_cast<uint32_t>(port_.Read(port_.DataAddress())));
  }
  view_.dateText = FormatDate(now);
  view_.timeText = FormatTime(now, false);
  // Without port access there is no reading, and no input event.
  if (port_.HasPort()) statusDisplay_.SetState(static_cast<uint32_t>(port_.FStatusValue.load()));
  view_.statusLabel = std::to_string(static_cast<int32_t>(statusDisplay_.State()));
  view_.controlLabel = std::to_string(port_.FControlValue.load());
  view_.maskLabel = std::to_string(port_.FMask.load());

  if (view_.modeOpacity < 254) view_.modeOpacity = std::min(view_.modeOpacity + 6, 255);
  int opacity = view_.mainOpacity;

  if (program_->FActive) {
    // A restart held back to its pace starts up to a millisecond ahead.
    TDateTime elapsed = now - program_->FStartTime.load();
    view_.elapsedText = FormatTime(elapsed > 0 ? elapsed : 0, true);
  } else {
    view_.elapsedText = "00:00:00.000";
  }
  if (runMode_ == "00" && opacity > 10) view_.mainOpacity = opacity - 2;

  // The last step of the array is the one fired last. Counted only once a
  // step has fired since the start: the fired-last index starts at 0, so a
  // one-step program would otherwise close before its step.
  if (stepFiredSinceStart_ && program_->FStepIndex == program_->Count() - 1) {
    view_.mainOpacity = 255;
    if ((runMode_ == "00" || runMode_ == "000") && !view_.closeRequested) {
      view_.closeRequested = true;
      host_.Close();
    }
  }
  host_.Repaint();
}

}  // namespace tarvok
