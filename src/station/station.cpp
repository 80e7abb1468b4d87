#include "station/station.h"

#include <chrono>

namespace tarvok {

TStation::TStation(IHost& host, TStationSetup setup)
    : host_(host),
      setup_(std::move(setup)),
      mainThread_(std::this_thread::get_id()),
      modem_(*this, setup_.makeChannel) {
  // The program counts elapsed time on instants: those of the system clock,
  // or of the wall clock a caller gives.
  TrtProgram::Clock programClock = [] { return std::chrono::system_clock::now(); };
  if (setup_.clock) {
    programClock = [clock = setup_.clock] { return ToInstant(clock()); };
  } else {
    setup_.clock = Now;
  }
  if (!setup_.monotonic) {
    setup_.monotonic = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  }
  modem_.SetClock(setup_.monotonic);
  if (!setup_.openPort) setup_.openPort = OpenPortBackendFromEnvironment;
  if (!setup_.makeTimer) {
    setup_.makeTimer = [](TRealTimer::ErrorHandler onError) -> std::unique_ptr<ITimer> {
      return std::make_unique<TRealTimer>(std::move(onError));
    };
  }
  // A failing system timer is reported from the timer thread, which must not
  // wait for the main thread: the message is handed over, one at a time (a
  // timer that fails at every step would otherwise queue a message a step).
  auto onTimerError = [this](const std::string& title, const std::string& text) {
    if (timerErrorPending_.exchange(true)) return;
    host_.Post([this, title, text] {
      ShowMessage(title, text);
      timerErrorPending_ = false;
    });
  };
  program_ = std::make_unique<TrtProgram>(setup_.makeTimer(onTimerError), std::move(programClock));
  program_->OnStep = [this](uint32_t pattern) { OnProgramStep(pattern); };

  port_.OnWritten = [this](uint16_t port, uint8_t value) { ReportPortWrite(port, value); };
  auto repaint = [this] { RequestRepaint(); };
  port_.FDataDisplay.OnRepaint = repaint;
  port_.FControlDisplay.OnRepaint = repaint;
  port_.FMaskDisplay.OnRepaint = repaint;
  statusDisplay_.OnRepaint = repaint;
  editDisplay_.OnRepaint = repaint;
  statusDisplay_.OnChange = [this] { HandleInputEvent(); };
}

TStation::~TStation() {
  // The program (and with it the timer thread) goes first, and before the
  // pointer changes: a step under way still reads it.
  program_.get_deleter()(program_.get());
  (void)program_.release();
}

void TStation::StartUp(const std::optional<std::string>& projectArgument) {
  if (projectArgument) {
    RunStartUp(*projectArgument, true);
  } else {
    RunStartUp(ExeDir() + "default.rtp", false);
  }
}

void TStation::StartUpWithProject(const std::string& projectFile) { RunStartUp(projectFile, false); }

void TStation::RunStartUp(const std::string& projectFile, bool autoRun) {
  manualTarget_ = false;
  prevStatus_ = 0;
  SetCaption("");
  projectFile_ = projectFile;
  if (setup_.inheritedBase) port_.FBaseAddress = *setup_.inheritedBase;
  if (autoRun) {
    SetCaption(projectFile);
    runMode_ = "00";
    view_.mainMinimised = true;
    view_.mainEnabled = false;
  } else {
    runMode_ = "0";
  }
  LoadProject(projectFile_);
  SetCaption("Tarvok");
  PortStartUp();
  if (runMode_ == "00" && portFailure_.empty()) {
    // The loop flag is not taken from the "Loop" box: an auto-run pass never restarts.
    stepFiredSinceStart_ = false;
    program_->Start();
  }
  RequestRepaint();
}

void TStation::PortStartUp() {
  port_.FDataValue = 0;
  port_.FStatusValue = 0;
  port_.FControlValue = 0;
  PortOpenResult opened = setup_.openPort();
  if (setup_.withoutPort == TWithoutPort::kRefuse) {
    if (!opened.backend) {
      portFailure_ = "could not open " + opened.tried + (opened.reason.empty() ? "" : ": " + opened.reason);
      return;
    }
    for (uint16_t address : {port_.DataAddress(), port_.StatusAddress(), port_.ControlAddress()}) {
      if (std::string why = opened.backend->WhyUnreachable(address); !why.empty()) {
        portFailure_ = opened.backend->Name() + ": " + why;
        return;
      }
    }
  } else if (!opened.backend) {
    host_.ShowMessage("Error", PortFailureMessage(opened.tried));
    return;
  }
  port_.SetBackend(std::move(opened.backend));
  port_.StartUp();
}

void TStation::ShowMessage(const std::string& title, const std::string& text) {
  if (auto shown = messageThrottle_.Pass(text, setup_.monotonic())) host_.ShowMessage(title, *shown);
}

void TStation::SetCaption(const std::string& caption) {
  view_.caption = caption;
  host_.CaptionChanged(caption);
}

void TStation::SetLogLine(const std::string& text) {
  view_.logLine = text;
  host_.LogLineChanged(text);
}

void TStation::SetPollInterval(int milliseconds) {
  pollInterval_ = milliseconds;
  host_.SetPollInterval(milliseconds);
}

void TStation::RequestRepaint() {
  // Off the main thread the step's hand-over repaints once it arrives.
  if (OnMainThread()) host_.Repaint();
}

void TStation::ReportPortWrite(uint16_t port, uint8_t value) {
  if (OnMainThread()) {
    host_.PortWritten(port, value);
    return;
  }
  // A step writes the data or the control register.
  auto which = port == port_.DataAddress() ? TStepHandOver::kData : TStepHandOver::kControl;
  handOver_.SetPortWrite(which, {port, value});
  PostHandOver();
}

void TStation::PostHandOver() {
  if (handOver_.TakeDeliveryDue()) host_.Post([this] { DeliverHandOver(); });
}

}  // namespace tarvok
