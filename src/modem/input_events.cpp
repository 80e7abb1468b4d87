// Input events of the port's status lines, and the user's modem controls in
// the "Events of Status" group: Start/Send, "Call" and the phone box.

#include <cctype>
#include <filesystem>

#include "engine/helpers.h"
#include "engine/station.h"

namespace tarvok {

void TStation::InputEventHandler() {
  auto current = FStatusDisplay.State();
  auto previous = static_cast<uint32_t>(FPrevStatus);
  uint32_t on = current & ~previous;
  uint32_t off = previous & ~current;
  FPrevStatus = static_cast<int32_t>(current);
  FPort.FStatusValue = static_cast<int32_t>(current);
  SetCaption("On: " + BitsToText(on) + ". Off: " + BitsToText(off));
  FHost.InputEvent(on, off);

  // An unattended copy runs its program and nothing else: the station that
  // started it acts on the inputs. Its first reading always counts every
  // line that is on as coming on, so acting here would open the same event
  // program again, and that copy another, for as long as the line stays on.
  if (FRunMode == "00" || FRunMode == "000") return;

  // When lines come on and others go off in one sample, the files of the
  // lines that went off are used.
  std::string programFile, gsmFile;
  if (on != 0) {
    programFile = "Hex" + std::to_string(on) + "1.rtp";
    gsmFile = ExeDir() + "Dfl" + std::to_string(on) + "1.gsm";
  }
  if (off != 0) {
    programFile = "Hex" + std::to_string(off) + "0.rtp";
    gsmFile = ExeDir() + "Dfl" + std::to_string(off) + "0.gsm";
  }

  if (FLink.ModemReady) {
    FLink.EventRing[FLink.EventRingIndex] = {gsmFile, programFile};
    FLink.EventRingIndex = static_cast<uint8_t>((FLink.EventRingIndex + 1) % FLink.EventRing.size());
  }

  std::error_code error;
  if (!gsmFile.empty() && std::filesystem::exists(gsmFile, error)) {
    LoadEventSettings(gsmFile);
  } else {
    LoadEventSettings(ExeDir() + "Rdef.gsm");
  }
  // No line changed: there is no program to open.
  if (!programFile.empty()) FHost.ShellOpen(programFile, ExeDir());
}

void TStation::SendSMS() {
  if (FLink.CallPhone.empty() || FLink.SmscNumber.empty()) {
    // Settings only: pressing Start must not wipe the timed program.
    if (!FLink.ModemReady) LoadEventSettings(ExeDir() + "Rdef.gsm");
    SetTimer2Interval(500);
    FLink.PendingSms.clear();
    SetLabel1("Noy # tel. SMSC!");
    if (!FLink.ModemReady) return;
  }
  SetLabel1("");
  if (Call) {
    FLink.PendingCommand = Edit1;  // a command line typed by the user
  } else {
    FLink.PendingSms = Edit1;
  }
  SetTimer2Interval(500);
  FLink.AwaitingReply = false;
  FLink.TickCount = 0;
  SetLabel1("Send: " + Edit1);
}

void TStation::CheckBox9Click() {
  Edit2Enabled = true;
  Edit2 = "# Fone";
  Edit1 = "SMS text";
  if (!FLink.CallPhone.empty()) Edit2 = FLink.CallPhone;
  if (Call) {
    Edit1 = "Run Password by SMS/#Tel(default)";
    // The password itself is never shown.
    if (!FLink.DefaultPhone.empty() && !FLink.SmsPassword.empty()) {
      Edit1 = "***** on tel. " + FLink.DefaultPhone;
    }
  }
  RequestRepaint();
}

bool TStation::Edit2KeyPress(char key) {
  auto code = static_cast<unsigned char>(key);
  return code < 32 || key == '-' || key == '.' || std::isdigit(code);
}

}  // namespace tarvok
