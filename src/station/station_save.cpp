// "Save": which lines go into which file, the messages about what was
// accepted, and the writing of the files.

#include "project/file_io.h"
#include "project/project_format.h"
#include "project/project_writer.h"
#include "station/station.h"

namespace tarvok {

namespace {

constexpr const char* kMessageTitle = "Tarvok";

}  // namespace

// Settles two targets, the project file and a settings file, then builds their lines and writes
// them, the project first.
void TStation::Save() {
  const std::string defaultSettings = ExeDir() + "Rdef.gsm";
  std::string settingsTarget = defaultSettings;
  SetCaption("SAVE PROGRAMM.");
  std::string pane;
  SetLogLine(pane);
  const bool skip = settings_.inputMode >= kInputOff;

  if (!settings_.call) settingsTarget.clear();
  // After Save As the chosen name takes the settings lines and the project name is dropped, so one
  // file can hold both, as the list choice below shows.
  if (saveAsPending_) {
    settingsTarget = projectFile_;
    projectFile_.clear();
  }
  // An event save replaces both names with the pair derived from the chosen input lines and edge,
  // and projectFile_ keeps the event program's name afterwards.
  if (settings_.inBits > 0) {
    const auto lines = static_cast<uint32_t>(settings_.inBits);
    projectFile_ = ExeDir() + EventProgramName(lines, settings_.onEdge);
    settingsTarget = ExeDir() + EventSettingsName(lines, settings_.onEdge);
  }
  // With neither name, the flag is cleared before SaveAs so that a cancelled dialog leaves no Save
  // As pending.
  if (projectFile_.empty() && settingsTarget.empty()) {
    host_.ShowMessage(kMessageTitle, "Unable to SAVE! Mode \"SAVE AS\".");
    saveAsPending_ = false;
    SaveAs();
    return;
  }

  std::vector<std::string> settings;
  if (settings_.call) {
    if (settings_.inBits == 0) {
      // The message field holds "password/phone"; without a slash the password is empty and, since
      // npos + 1 wraps to 0, the phone is read from the whole text.
      size_t slash = settings_.messageText.find('/');
      std::string password = slash == std::string::npos ? std::string() : settings_.messageText.substr(0, slash);
      if (!PasswordAccepted(password)) {
        host_.ShowMessage(kMessageTitle, "Unable to write PASSWORD!");
        // A rejected password sends the settings lines to the project's name instead, and no
        // separate project file is written.
        if (!saveAsPending_) settingsTarget = projectFile_;
        projectFile_.clear();
      } else if (TPhoneRead phone = ReadPhone(std::string_view(settings_.messageText).substr(slash + 1), 36); !phone.valid) {
        host_.ShowMessage(kMessageTitle, "Telefon default.\nUnable to write !");
      } else {
        Link().SmsPassword = password;
        Link().DefaultPhone = phone.text;
        settings.push_back("defd#| " + password + " " + phone.text);
        pane = "Password - OK!\nTelefon default - OK!";
        SetLogLine(pane);
      }
    }
    if (TPhoneRead phone = ReadPhone(settings_.phoneText, 11); phone.valid) {
      Link().CallPhone = phone.text;
      settings.push_back("Smcf#| 1 " + phone.text);
      pane += "\nTelefon for call - OK!";
      SetLogLine(pane);
    } else {
      host_.ShowMessage(kMessageTitle, "Unable to write \xB9 Telefon!");
    }
  } else {
    if (TPhoneRead phone = ReadPhone(settings_.phoneText, 11); phone.valid) {
      settings.push_back("Smcf#| 0 " + phone.text + " " + SingleLineText(settings_.messageText));
      pane += "\nTelefon + SMS - OK!";
      SetLogLine(pane);
    } else {
      host_.ShowMessage(kMessageTitle, "Unable to write \xB9 Telefon!");
    }
  }
  settings.push_back("Cfabf#| " + WriteHex(Link().ComPortNumber));

  std::vector<std::string> project;
  // Worked case in call mode: a plain Save of a.rtp puts the program in a.rtp and the settings in
  // Rdef.gsm; a Save As to b.rtp, with skip unset, puts both into b.rtp.
  bool programToProject = skip || settingsTarget.empty() || settingsTarget == defaultSettings || settings_.inBits > 0;
  std::vector<std::string> program =
      ProgramLines(port_.FBaseAddress, port_.FMask, settings_.loop, *program_);
  auto& programList = programToProject ? project : settings;
  programList.insert(programList.end(), program.begin(), program.end());

  // Cleared here whatever the writes give, so the next Save settles its targets afresh.
  saveAsPending_ = false;
  // A file that cannot be written ends the save: the settings file is not
  // written after a failed project file.
  for (auto [file, lines] : {std::pair{&projectFile_, &project}, std::pair{&settingsTarget, &settings}}) {
    if (file->empty()) continue;
    if (auto error = WriteWholeFile(*file, JoinLines(*lines))) {
      host_.ShowMessage("Error", "Unable to write " + PathText(*file) + ": " + *error);
      break;
    }
  }
  RequestRepaint();
}

}  // namespace tarvok
