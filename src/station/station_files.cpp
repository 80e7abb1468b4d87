// The File menu's New, Open and Save As; the dialogs are the host's.

#include <filesystem>

#include "project/file_io.h"
#include "station/station.h"

namespace tarvok {

namespace {

// The window's dialogs add the default extension to a typed name without
// one; headless hosts have no dialog to do it, so the core does.
std::string WithDefaultExtension(const std::string& name) {
  return std::filesystem::path(name).has_extension() ? name : name + ".rtp";
}

}  // namespace

void TStation::NewProject() {
  program_->Stop();
  projectFile_.clear();
  SetCaption("Tarvok");
  prevStatus_ = 0;
  // The first step stays, with its times, pattern and register.
  for (int32_t i = program_->Count() - 1; i >= 1; --i) program_->DeleteStep(i);
  RequestRepaint();
}

bool TStation::OpenProject() {
  SetDialogOpen(true);
  auto answer = host_.AskFileName({false, "rtp", "control program (*.rtp)|*.rtp"});
  bool loaded = false;
  if (answer && !answer->empty()) loaded = OpenChosenProject(WithDefaultExtension(*answer));
  SetDialogOpen(false);
  RequestRepaint();
  return loaded;
}

bool TStation::OpenProjectFile(const std::string& file) {
  bool loaded = OpenChosenProject(file);
  RequestRepaint();
  return loaded;
}

bool TStation::OpenChosenProject(const std::string& file) {
  std::string previous = projectFile_;
  projectFile_ = file;
  if (!ProjectFileExists(projectFile_)) {
    projectFile_.clear();
    SetCaption("Tarvok");
    return false;
  }
  LoadProject(projectFile_);
  // An unreadable file changed nothing, the project path included.
  if (lastLoad_.status == TLoadReport::Status::kLoaded) return true;
  projectFile_ = previous;
  return false;
}

void TStation::SaveAs() {
  // A Save As never writes the event file pair.
  settings_.inBits = 0;
  SetDialogOpen(true);
  auto answer = host_.AskFileName({true, "rtp", "relais timer program (*.rtp)|*.rtp"});
  if (answer && !answer->empty()) {
    projectFile_ = WithDefaultExtension(*answer);
    SetCaption("Tarvok - " + PathText(projectFile_));
    saveAsPending_ = true;
    Save();
  }
  SetDialogOpen(false);
  RequestRepaint();
}

}  // namespace tarvok
