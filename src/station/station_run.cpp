// Run control: Start, Stop, Step, "All On/Off", the step handler ApplyState
// and the 100 ms refresh tick.

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/helpers.h"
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

}  // namespace

void TStation::OnProgramStep(uint32_t pattern) {
  ApplyState(pattern);
  stepFiredLast_ = program_->FStepIndex.load();  // a manual Step moves the index on after this
  stepFiredSinceStart_ = true;
  StepFiredEvent event;
  event.number = program_->FStepIndex;
  event.target = program_->FTarget;
  event.pattern = pattern;
  if (OnMainThread()) {  // the manual Step: no due time
    host_.StepFired(event);
    return;
  }
  // Measured after the port write, which allocates nothing before it.
  int64_t wroteAt = RealtimeNanoseconds();
  if (event.number >= 0 && event.number < program_->Count()) {
    event.due = program_->Step(event.number).Due;
    auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   ToInstant(event.due).time_since_epoch())
                   .count();
    event.latencyMicroseconds = static_cast<double>(wroteAt - due) / 1000.0;
  }
  host_.Post([this, event] { host_.StepFired(event); });
}

void TStation::ApplyState(uint32_t word) { ApplyStateOn(word, std::nullopt); }

void TStation::ApplyStateOn(uint32_t word, std::optional<int32_t> target) {
  uint32_t lo = word & 0xFFFFu;
  uint32_t hi = word >> 16;
  uint32_t clear = 255u - hi - lo;  // wraps in 32 bits, as the state words expect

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
      port_.FDataDisplay.SetState((static_cast<uint32_t>(port_.FDataValue.load()) | lo) & ~clear);
    } else {
      port_.FControlDisplay.SetState((port_.FControlDisplay.State() | lo) & ~clear);
    }
  }

  std::string caption = std::string(choice == 1 ? "Change CONTROL!!! " : "Change DATA ") + "ON:- " +
                        BitsToText(lo) + "/ Off:- " + BitsToText(clear) + " bits.";
  if (OnMainThread()) {
    SetCaption(caption);
    host_.Repaint();
  } else {
    host_.Post([this, caption = std::move(caption)] {
      SetCaption(caption);
      host_.Repaint();
    });
  }
}

void TStation::Start() {
  if (settings_.controlRegisterChosen) view_.mainOpacity = 111;
  if (!program_->FActive) {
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
    view_.elapsedText = FormatTime(now - program_->FStartTime.load(), true);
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
