/*
 * Builds the station from its setup, replacing each empty hook with the real default, then
 * connects program steps, port writes and display repaints back to the station. The program's
 * timer thread calls OnProgramStep, so the callbacks check which thread they are on and either act
 * at once or post through the host. StartUp resets the run state, loads the project and opens the
 * port before an auto-run starts the program. ResolveExeDir chooses the folder for project and
 * event files.
 */
#include "engine/station.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "modem/serial_channel_linux.h"

namespace tarvok {

TStation::TStation(IHost& host, TStationSetup setup)
    : FHost(host), FSetup(std::move(setup)), FMainThread(std::this_thread::get_id()) {
  if (!FSetup.clock) FSetup.clock = Now;
  if (!FSetup.openPort) FSetup.openPort = OpenPortBackendFromEnvironment;
  if (!FSetup.makeChannel) FSetup.makeChannel = MakeSerialChannel;
  // makeChannel is defaulted on the line above, so a setup without one still gets the serial
  // channel here.
  FChannel = FSetup.makeChannel();
  if (!FSetup.makeTimer) {
    FSetup.makeTimer = [](TRealTimer::ErrorHandler onError) -> std::unique_ptr<ITimer> {
      return std::make_unique<TRealTimer>(std::move(onError));
    };
  }
  // A failing system timer is reported from the timer thread, which must not
  // wait for the main thread: the message is handed over.
  auto onTimerError = [this](const std::string& title, const std::string& text) {
    // title and text are captured by value, so the posted call has its own copies after the
    // handler returns on the timer thread.
    FHost.Post([this, title, text] { FHost.ShowMessage(title, text); });
  };
  // The clock passed here has already been defaulted above, so the program never receives an empty
  // clock.
  FProgram = std::make_unique<TrtProgram>(FSetup.makeTimer(onTimerError), FSetup.clock);
  FProgram->OnStep = [this](uint32_t pattern) { OnProgramStep(pattern); };

  FPort.OnWritten = [this](uint16_t port, uint8_t value) { ReportPortWrite(port, value); };
  auto repaint = [this] { RequestRepaint(); };
  FPort.FDataDisplay.OnRepaint = repaint;
  FPort.FControlDisplay.OnRepaint = repaint;
  FPort.FMaskDisplay.OnRepaint = repaint;
  FStatusDisplay.OnRepaint = repaint;
  FEditDisplay.OnRepaint = repaint;
  FStatusDisplay.OnChange = [this] { InputEventHandler(); };
}

TStation::~TStation() {
  // The program (and with it the timer thread) goes first, and before the
  // pointer changes: a step under way still reads it.
  FProgram.get_deleter()(FProgram.get());
  (void)FProgram.release();
}

void TStation::FormCreate(const std::optional<std::string>& projectArgument) {
  if (projectArgument) {
    StartUp(*projectArgument, true);
  } else {
    StartUp(ExeDir() + "default.rtp", false);
  }
}

void TStation::StartUpNormal(const std::string& projectFile) { StartUp(projectFile, false); }

void TStation::StartUp(const std::string& projectFile, bool autoRun) {
  FManualTarget = false;
  FPrevStatus = 0;
  SetCaption("");
  FProjectFile = projectFile;
  if (autoRun) {
    SetCaption(projectFile);
    FRunMode = "00";
    MainMinimised = true;
    MainEnabled = false;
  } else {
    FRunMode = "0";
  }
  // The project loads before the port opens and before an auto-run starts, so the first step sees
  // the loaded settings.
  LoadProject(FProjectFile);
  SetCaption("Tarvok");
  PortStartUp();
  if (FRunMode == "00") {
    // The loop flag is not taken from the "Loop" box: an auto-run pass never restarts.
    FStepFiredSinceStart = false;
    FProgram->Start();
  }
  RequestRepaint();
}

void TStation::PortStartUp() {
  FPort.FDataValue = 0;
  FPort.FStatusValue = 0;
  FPort.FControlValue = 0;
  PortOpenResult opened = FSetup.openPort();
  // On failure the registers keep the zeros set above and no backend is installed; start-up
  // continues without port access.
  if (!opened.backend) {
    FHost.ShowMessage("Error", PortFailureMessage(opened.tried));
    return;
  }
  FPort.SetBackend(std::move(opened.backend));
  FPort.StartUp();
}

void TStation::SetCaption(const std::string& caption) {
  Caption = caption;
  FHost.CaptionChanged(caption);
}

void TStation::SetLabel1(const std::string& text) {
  Label1 = text;
  FHost.LogLineChanged(text);
}

void TStation::SetTimer2Interval(int milliseconds) {
  Timer2Interval = milliseconds;
  FHost.SetPollInterval(milliseconds);
}

void TStation::RequestRepaint() {
  // Off the main thread the step's hand-over repaints once it arrives.
  if (OnMainThread()) FHost.Repaint();
}

void TStation::ReportPortWrite(uint16_t port, uint8_t value) {
  if (OnMainThread()) {
    FHost.PortWritten(port, value);
  } else {
    FHost.Post([this, port, value] { FHost.PortWritten(port, value); });
  }
}

std::string ResolveExeDir() {
  namespace fs = std::filesystem;
  auto withSlash = [](std::string path) {
    // For example "/opt/x" becomes "/opt/x/", and an empty path becomes "/".
    if (path.empty() || path.back() != '/') path += '/';
    return path;
  };
  if (const char* home = std::getenv("TARVOK_HOME"); home && *home) return withSlash(home);
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  // The executable's folder is used only if the link could be read and the folder is writable.
  if (!error && access(exe.parent_path().c_str(), W_OK) == 0) return withSlash(exe.parent_path());
  fs::path data;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    data = xdg;
  } else if (const char* userHome = std::getenv("HOME"); userHome && *userHome) {
    data = fs::path(userHome) / ".local" / "share";
  } else {
    data = "/tmp";
  }
  data /= "tarvok";
  // With the error_code overload a failure is not thrown; the path is returned even if it could
  // not be created.
  fs::create_directories(data, error);
  return withSlash(data);
}

}  // namespace tarvok
