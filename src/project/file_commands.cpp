// The File menu's New, Open and Save As; the dialogs are the host's.

#include <filesystem>

#include "engine/station.h"
#include "project/file_io.h"

namespace tarvok {

namespace {

// The window's dialogs add the default extension to a typed name without
// one; headless hosts have no dialog to do it, so the core does.
std::string WithDefaultExtension(const std::string& name) {
  return std::filesystem::path(name).has_extension() ? name : name + ".rtp";
}

}  // namespace

void TStation::NewProject1Click() {
  FProgram->Stop();
  FProjectFile.clear();
  SetCaption("Tarvok");
  FPrevStatus = 0;
  // The first step stays, with its times, pattern and register.
  for (int32_t i = FProgram->Count() - 1; i >= 1; --i) FProgram->DeleteStep(i);
  RequestRepaint();
}

void TStation::OpenProject1Click() {
  FKeysOff = true;
  auto answer = Host().AskFileName({false, "rtp", "control program (*.rtp)|*.rtp"});
  if (answer && !answer->empty()) {
    std::string previous = FProjectFile;
    FProjectFile = WithDefaultExtension(*answer);
    if (ProjectFileExists(FProjectFile)) {
      LoadProject(FProjectFile);
      // An unreadable file changed nothing, the project path included.
      if (LastLoad.status != TLoadReport::Status::kLoaded) FProjectFile = previous;
    } else {
      FProjectFile.clear();
      SetCaption("Tarvok");
    }
  }
  FKeysOff = InputMode == kInputOff;
  RequestRepaint();
}

void TStation::SaveAs1Click() {
  // A Save As never writes the event file pair.
  InBits = 0;
  FKeysOff = true;
  auto answer = Host().AskFileName({true, "rtp", "relais timer program (*.rtp)|*.rtp"});
  if (answer && !answer->empty()) {
    FProjectFile = WithDefaultExtension(*answer);
    SetCaption("Tarvok - " + PathText(FProjectFile));
    SaveAsPending = true;
    Save1Click();
  }
  FKeysOff = InputMode == kInputOff;
  RequestRepaint();
}

}  // namespace tarvok
