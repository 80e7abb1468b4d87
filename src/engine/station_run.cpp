// Run control: Start, Stop, Step, the step handler ApplyState and the 100 ms
// refresh tick.

#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/helpers.h"
#include "engine/station.h"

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
  FStepFiredSinceStart = true;
  StepFiredEvent event;
  event.number = FProgram->FStepIndex;
  event.target = FProgram->FTarget;
  event.pattern = pattern;
  if (OnMainThread()) {  // the manual Step: no due time
    FHost.StepFired(event);
    return;
  }
  // Measured after the port write, which allocates nothing before it.
  int64_t wroteAt = RealtimeNanoseconds();
  if (event.number >= 0 && event.number < FProgram->Count()) {
    event.due = FProgram->Step(event.number).Due;
    auto due = std::chrono::duration_cast<std::chrono::nanoseconds>(
                   ToInstant(event.due).time_since_epoch())
                   .count();
    event.latencyMicroseconds = static_cast<double>(wroteAt - due) / 1000.0;
  }
  FHost.Post([this, event] { FHost.StepFired(event); });
}

void TStation::ApplyState(uint32_t word) {
  uint32_t lo = word & 0xFFFFu;
  uint32_t hi = word >> 16;
  uint32_t clear = 255u - hi - lo;  // wraps in 32 bits, as the state words expect

  int32_t choice;
  if (FManualTarget.exchange(false)) {
    choice = ControlRegisterChosen ? 1 : 0;
  } else {
    choice = FProgram->FTarget;
    if (choice > 1) choice = 1;
  }

  // The port write comes first: nothing is allocated before it.
  {
    std::lock_guard lock(FPort.FRegisterLock);
    if (choice == 0) {
      FPort.FDataDisplay.SetState((static_cast<uint32_t>(FPort.FDataValue.load()) | lo) & ~clear);
    } else {
      FPort.FControlDisplay.SetState((FPort.FControlDisplay.State() | lo) & ~clear);
    }
  }

  std::string caption = std::string(choice == 1 ? "Change CONTROL!!! " : "Change DATA ") + "ON:- " +
                        BitsToText(lo) + "/ Off:- " + BitsToText(clear) + " bits.";
  if (OnMainThread()) {
    SetCaption(caption);
    FHost.Repaint();
  } else {
    FHost.Post([this, caption = std::move(caption)] {
      SetCaption(caption);
      FHost.Repaint();
    });
  }
}

void TStation::Button9Click() {
  if (ControlRegisterChosen) MainOpacity = 111;
  if (!FProgram->FActive) {
    FProgram->FLoop = Loop;
    FProgram->FStepIndex = 0;
    FPrevStatus = 0;
    FStepFiredSinceStart = false;
    FProgram->Start();
  }
  RequestRepaint();
}

void TStation::Button39Click() {
  FRunMode.clear();  // ends auto-run behaviour
  MainOpacity = 255;
  if (FProgram->FActive) {
    FProgram->Stop();
    Button4Caption = "Start";
  }
  RequestRepaint();
}

void TStation::SpeedButton3Click() {
  FManualTarget = false;
  {
    std::lock_guard lock(FPort.FRegisterLock);
    FPort.ReadAll();
  }
  FProgram->StepOnce();
}

void TStation::Exit1Click() {
  FProgram->Stop();
  CloseRequested = true;
  FHost.Close();
}

void TStation::Timer1Timer() {
  TDateTime now = NowTime();
  if (FPort.HasPort()) {
    std::lock_guard lock(FPort.FRegisterLock);
    FPort.FStatusValue = FPort.Read(FPort.StatusAddress());
    // A data register changed from outside is adopted and written back once.
    FPort.FDataDisplay.SetState(static_cast<uint32_t>(FPort.Read(FPort.DataAddress())));
  }
  StaticText1 = FormatDate(now);
  StaticText2 = FormatTime(now, false);
  // Without port access there is no reading, and no input event.
  if (FPort.HasPort()) FStatusDisplay.SetState(static_cast<uint32_t>(FPort.FStatusValue.load()));
  Lab1 = std::to_string(static_cast<int32_t>(FStatusDisplay.State()));
  Lab2 = std::to_string(FPort.FControlValue.load());
  Label4 = std::to_string(FPort.FMask.load());

  if (ModeOpacity < 254) ModeOpacity = std::min(ModeOpacity + 6, 255);
  int opacity = MainOpacity;

  if (FProgram->FActive) {
    StaticText3 = FormatTime(now - FProgram->FStartTime.load(), true);
  } else {
    StaticText3 = "00:00:00.000";
  }
  if (FRunMode == "00" && opacity > 10) MainOpacity = opacity - 2;

  // The last step of the array is the one fired last. Counted only once a
  // step has fired since the start: the fired-last index starts at 0, so a
  // one-step program would otherwise close before its step.
  if (FStepFiredSinceStart && FProgram->FStepIndex == FProgram->Count() - 1) {
    MainOpacity = 255;
    if ((FRunMode == "00" || FRunMode == "000") && !CloseRequested) {
      CloseRequested = true;
      FHost.Close();
    }
  }
  FHost.Repaint();
}

}  // namespace tarvok
