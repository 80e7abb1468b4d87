// Loading project and settings files into the station: what each line of a
// file does, applied in file order.

#include <mutex>

#include "project/file_io.h"
#include "station/station.h"

namespace tarvok {

// Reads the file for a load. Missing: nothing happens. Unreadable, or more
// than a program may hold: the user is told, and nothing changes either, so
// that such a file never costs the program in memory.
std::optional<TParsedProject> TStation::ReadForLoad(const std::string& fileName) {
  TProjectRead read = ReadProjectFile(fileName, setup_.clock());
  lastLoad_ = TLoadReport{};
  lastLoad_.fileName = fileName;
  lastLoad_.status = read.status;
  lastLoad_.error = read.error;
  if (read.status == TLoadReport::Status::kUnreadable) {
    ShowMessage("Error", "Unable to read " + PathText(fileName) + ": " + read.error);
  } else if (read.status == TLoadReport::Status::kRefused) {
    ShowMessage("Error", "Unable to load " + PathText(fileName) + ": " + read.error);
  }
  if (read.status != TLoadReport::Status::kLoaded) return std::nullopt;
  lastLoad_.warnings = read.parsed.warnings;
  return std::move(read.parsed);
}

void TStation::LoadProject(const std::string& fileName) {
  auto parsed = ReadForLoad(fileName);
  if (!parsed) return;

  program_->Stop();
  prevStatus_ = 0;
  program_->Clear();
  SetCaption("Tarvok - " + PathText(fileName));
  ApplyLines(*parsed, true);
  program_->SortSteps();
  if (std::string notice = MalformedNotice(*parsed, fileName); !notice.empty()) {
    SetLogLine(logLineSetByLoad_ ? view_.logLine + "\n" + notice : notice);
  }
  RequestRepaint();
}

void TStation::LoadEventSettings(const std::string& fileName) {
  auto parsed = ReadForLoad(fileName);
  if (!parsed) return;
  if (parsed->HasSteps()) {
    LoadProject(fileName);
    return;
  }
  ApplyLines(*parsed, false);
  if (std::string notice = MalformedNotice(*parsed, fileName); !notice.empty()) {
    SetLogLine(logLineSetByLoad_ ? view_.logLine + "\n" + notice : notice);
  }
  RequestRepaint();
}

void TStation::ApplyLines(const TParsedProject& parsed, bool withSteps) {
  logLineSetByLoad_ = false;
  TModemLink& link = Link();
  for (const TProjectLine& line : parsed.lines) {
    if (const auto* step = std::get_if<TStepLine>(&line.value)) {
      if (!withSteps) continue;
      AppendStepLine(*program_, *step);
    } else if (const auto* loop = std::get_if<TLoopLine>(&line.value)) {
      settings_.loop = loop->loop;
    } else if (const auto* base = std::get_if<TBaseLine>(&line.value)) {
      if (base->base) port_.FBaseAddress = *base->base;
    } else if (const auto* mask = std::get_if<TMaskLine>(&line.value)) {
      if (!mask->mask) continue;
      // The mask word's change handler writes the control register, which a
      // step on the timer thread may be writing too.
      std::lock_guard lock(port_.FRegisterLock);
      port_.FMaskDisplay.SetState(*mask->mask);
    } else if (const auto* com = std::get_if<TComPortLine>(&line.value)) {
      link.ComPortNumber = com->comPort;
    } else if (const auto* action = std::get_if<TActionLine>(&line.value)) {
      if (action->call != settings_.call) SetCall(action->call);
      if (action->callPhone) link.CallPhone = *action->callPhone;
      // What an earlier file or event handed over goes into the dialogue's
      // queues first, so that nothing is overwritten.
      if (pollInterval_ > 0) modem_.TakeHandOvers();
      if (link.ModemReady) link.PendingCommand = "ATD +" + link.DefaultPhone + ";";
      settings_.phoneText = action->phoneField;
      if (settings_.call) {
        settings_.messageText = action->commandText;
      } else {
        link.PendingSms = action->messageText;
        link.PendingCommand.clear();
      }
    } else if (const auto* defaults = std::get_if<TDefaultLine>(&line.value)) {
      link.SmsPassword = defaults->password;
      SetLogLine("XXXXX on \xB9tel: " + std::to_string(defaults->phoneNumber) + "(def.)");
      logLineSetByLoad_ = true;
      if (defaults->phone) link.DefaultPhone = *defaults->phone;
    }
  }
}

}  // namespace tarvok
