// Input events of the port's status lines, and the user's modem controls in
// the "Events of Status" group: Start/Send, "Call" and the phone box.

#include <cctype>
#include <filesystem>

#include "engine/helpers.h"
#include "project/project_writer.h"
#include "station/station.h"

namespace tarvok {

void TStation::HandleInputEvent() {
  auto current = statusDisplay_.State();
  auto previous = static_cast<uint32_t>(prevStatus_);
  uint32_t on = current & ~previous;
  uint32_t off = previous & ~current;
  prevStatus_ = static_cast<int32_t>(current);
  port_.FStatusValue = static_cast<int32_t>(current);
  SetCaption("On: " + BitsToText(on) + ". Off: " + BitsToText(off));
  host_.InputEvent(on, off);

  // An unattended copy runs its program and nothing else: the station that
  // started it acts on the inputs. Its first reading always counts every
  // line that is on as coming on, so acting here would open the same event
  // program again, and that copy another, for as long as the line stays on.
  if (runMode_ == "00" || runMode_ == "000") return;

  // When lines come on and others go off in one sample, the files of the
  // lines that went off are used.
  std::string programFile, gsmFile;
  if (on != 0) {
    programFile = EventProgramName(on, true);
    gsmFile = ExeDir() + EventSettingsName(on, true);
  }
  if (off != 0) {
    programFile = EventProgramName(off, false);
    gsmFile = ExeDir() + EventSettingsName(off, false);
  }

  // The event's files act here, once, whether or not the modem is ready: a
  // message they hand over waits in the dialogue's queue.
  std::error_code error;
  if (!gsmFile.empty() && std::filesystem::exists(gsmFile, error)) {
    LoadEventSettings(gsmFile);
  } else {
    LoadEventSettings(ExeDir() + "Rdef.gsm");
  }
  // No line changed: there is no program to open.
  if (!programFile.empty()) host_.ShellOpen(programFile, ExeDir());
}

void TStation::SendMessage() {
  TModemLink& link = Link();
  // What was handed over before goes into the dialogue's queues first.
  if (pollInterval_ > 0) modem_.TakeHandOvers();
  if (link.CallPhone.empty() || link.SmscNumber.empty()) {
    // Settings only: pressing Start must not wipe the timed program.
    if (!link.ModemReady) LoadEventSettings(ExeDir() + "Rdef.gsm");
    SetPollInterval(500);
    link.PendingSms.clear();
    SetLogLine("Noy # tel. SMSC!");
    if (!link.ModemReady) return;
  }
  SetLogLine("");
  if (settings_.call) {
    link.PendingCommand = settings_.messageText;  // a command line typed by the user
  } else {
    link.PendingSms = settings_.messageText;
  }
  SetPollInterval(500);
  SetLogLine("Send: " + settings_.messageText);
}

void TStation::SetCall(bool call) {
  settings_.call = call;
  const TModemLink& link = Link();
  settings_.phoneEnabled = true;
  settings_.phoneText = "# Fone";
  settings_.messageText = "SMS text";
  if (!link.CallPhone.empty()) settings_.phoneText = link.CallPhone;
  if (call) {
    settings_.messageText = "Run Password by SMS/#Tel(default)";
    // The password itself is never shown.
    if (!link.DefaultPhone.empty() && !link.SmsPassword.empty()) {
      settings_.messageText = "***** on tel. " + link.DefaultPhone;
    }
  }
  RequestRepaint();
}

bool TStation::AcceptPhoneKey(char key) {
  auto code = static_cast<unsigned char>(key);
  return code < 32 || key == '-' || key == '.' || std::isdigit(code);
}

}  // namespace tarvok
