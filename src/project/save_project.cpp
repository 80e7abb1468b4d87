// "Save": which lines go into which file, the messages about what was
// accepted, and the writing of the files.

#include "engine/station.h"
#include "project/file_io.h"
#include "project/project_format.h"

namespace tarvok {

namespace {

constexpr const char* kMessageTitle = "Tarvok";
// The prompt the "Call" box puts into the message box; never a password.
constexpr const char* kPasswordPrompt = "Run Password by SMS";

// A line break or NUL inside a field would end the line (or the whole text)
// when the file is read back, and the rest would be taken for lines of their
// own.
bool BreaksLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

bool PasswordAccepted(const std::string& password) {
  if (password.size() < 6 || password == kPasswordPrompt) return false;
  for (char c : password) {
    if (c == ' ' || BreaksLine(c)) return false;
  }
  return true;
}

// Only the first word of a message text is read back; a line break or NUL
// becomes a space, which ends that word where the break would have.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (BreaksLine(c)) c = ' ';
  }
  return text;
}

std::vector<std::string> ProgramLines(const TStation& s) {
  std::vector<std::string> lines;
  auto base = static_cast<int16_t>(s.FPort.FBaseAddress.load());
  lines.push_back("P00ff#| " + WriteHex(static_cast<uint32_t>(static_cast<int32_t>(base))));
  lines.push_back("MsKf0#| " + WriteHex(static_cast<uint32_t>(s.FPort.FMask.load())));
  lines.push_back(s.Loop ? "Lf0f0#| 1" : "Lf0f0#| 0");
  for (int32_t i = 0; i < s.FProgram->Count(); ++i) {
    const TrtStep& step = s.FProgram->Step(i);
    lines.push_back("SH00f#| " + WriteReal(step.StartTime) + " " + WriteReal(step.Interval) + " " +
                    WriteHex(step.Pattern) + " " + WriteInt(step.Limit) + " " + WriteInt(step.Target));
  }
  return lines;
}

}  // namespace

void TStation::Save1Click() {
  const std::string defaultSettings = ExeDir() + "Rdef.gsm";
  std::string settingsTarget = defaultSettings;
  SetCaption("SAVE PROGRAMM.");
  std::string pane;
  SetLabel1(pane);
  const bool skip = InputMode >= kInputOff;

  if (!Call) settingsTarget.clear();
  if (SaveAsPending) {
    settingsTarget = FProjectFile;
    FProjectFile.clear();
  }
  if (InBits > 0) {
    std::string suffix = std::to_string(InBits) + (OnEdge ? "1" : "0");
    FProjectFile = ExeDir() + "Hex" + suffix + ".rtp";
    settingsTarget = ExeDir() + "Dfl" + suffix + ".gsm";
  }
  if (FProjectFile.empty() && settingsTarget.empty()) {
    Host().ShowMessage(kMessageTitle, "Unable to SAVE! Mode \"SAVE AS\".");
    SaveAsPending = false;
    SaveAs1Click();
    return;
  }

  std::vector<std::string> settings;
  if (Call) {
    if (InBits == 0) {
      size_t slash = Edit1.find('/');
      std::string password = slash == std::string::npos ? std::string() : Edit1.substr(0, slash);
      if (!PasswordAccepted(password)) {
        Host().ShowMessage(kMessageTitle, "Unable to write PASSWORD!");
        if (!SaveAsPending) settingsTarget = FProjectFile;
        FProjectFile.clear();
      } else if (TPhoneRead phone = ReadPhone(std::string_view(Edit1).substr(slash + 1), 36); !phone.valid) {
        Host().ShowMessage(kMessageTitle, "Telefon default.\nUnable to write !");
      } else {
        FLink.SmsPassword = password;
        FLink.DefaultPhone = phone.text;
        settings.push_back("defd#| " + password + " " + phone.text);
        pane = "Password - OK!\nTelefon default - OK!";
        SetLabel1(pane);
      }
    }
    if (TPhoneRead phone = ReadPhone(Edit2, 11); phone.valid) {
      FLink.CallPhone = phone.text;
      settings.push_back("Smcf#| 1 " + phone.text);
      pane += "\nTelefon for call - OK!";
      SetLabel1(pane);
    } else {
      Host().ShowMessage(kMessageTitle, "Unable to write \xB9 Telefon!");
    }
  } else {
    if (TPhoneRead phone = ReadPhone(Edit2, 11); phone.valid) {
      settings.push_back("Smcf#| 0 " + phone.text + " " + OneLine(Edit1));
      pane += "\nTelefon + SMS - OK!";
      SetLabel1(pane);
    } else {
      Host().ShowMessage(kMessageTitle, "Unable to write \xB9 Telefon!");
    }
  }
  settings.push_back("Cfabf#| " + WriteHex(FLink.ComPortNumber));

  std::vector<std::string> project;
  bool programToProject = skip || settingsTarget.empty() || settingsTarget == defaultSettings || InBits > 0;
  std::vector<std::string> program = ProgramLines(*this);
  auto& programList = programToProject ? project : settings;
  programList.insert(programList.end(), program.begin(), program.end());

  SaveAsPending = false;
  // A file that cannot be written ends the save: the settings file is not
  // written after a failed project file.
  for (auto [file, lines] : {std::pair{&FProjectFile, &project}, std::pair{&settingsTarget, &settings}}) {
    if (file->empty()) continue;
    if (auto error = WriteWholeFile(*file, JoinLines(*lines))) {
      Host().ShowMessage("Error", "Unable to write " + PathText(*file) + ": " + *error);
      break;
    }
  }
  RequestRepaint();
}

}  // namespace tarvok
