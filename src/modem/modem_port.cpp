#include "modem/modem_port.h"

#include "engine/station.h"
#include "modem/serial_channel_linux.h"

namespace tarvok {
namespace {

constexpr const char* kMessageTitle = "Tarvok";

// The pseudo-states in which no command waits for its final result.
bool Listening(const TModemLink& link) {
  return link.PendingCommand == "2" || link.PendingCommand == "3" || link.PendingCommand == "5";
}

std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

}  // namespace

bool OpenModemPort(TStation& station, const std::function<void()>& beforeMessage) {
  TModemLink& link = station.FLink;
  if (!station.FChannel) station.FChannel = MakeSerialChannel();
  link.AnswerBuffer.clear();
  const std::string name = "COM" + std::to_string(link.ComPortNumber);
  if (station.FChannel->Open(name)) {
    link.PortOpen = true;
    station.SetLabel1(station.Label1 + "\r" + "Open port.");
    return true;
  }
  link.PortOpen = false;
  link.ComPortNumber = 1;
  const std::string message = "Unable to open " + name;
  station.SetLabel1(WithReason(message, station.FChannel->LastError()));
  if (beforeMessage) beforeMessage();
  if (!link.OpenMessageShowing) {
    link.OpenMessageShowing = true;
    station.Host().ShowMessage(kMessageTitle, message);
    link.OpenMessageShowing = false;
  }
  return false;
}

std::string ModemCommandBytes(std::string_view command, bool appendCtrlZ) {
  std::string bytes(command);
  if (appendCtrlZ) bytes += '\x1A';
  bytes += command.substr(0, 8) == "AT+CMGS=" ? "\r" : "\r\n";
  return bytes;
}

bool WriteModemCommand(TStation& station, std::string_view command) {
  TModemLink& link = station.FLink;
  const std::string bytes = ModemCommandBytes(command, link.AppendCtrlZ);
  if (link.PortOpen && station.FChannel && station.FChannel->Write(bytes)) {
    station.Host().ModemSent(bytes);
    return true;
  }
  const std::string number = std::to_string(link.ComPortNumber);
  link.ComPortNumber = 1;
  station.Host().ShowMessage(kMessageTitle, "Unable to write to " + number);
  return false;
}

AnswerKind ReadModemAnswer(TStation& station, bool windowEnds) {
  TModemLink& link = station.FLink;
  link.ModemAnswer.clear();
  if (link.PortOpen && station.FChannel) link.AnswerBuffer += station.FChannel->ReadQueued();
  if (link.AnswerBuffer.empty()) return AnswerKind::None;
  size_t length = CompleteAnswerLength(link.AnswerBuffer, Listening(link));
  if (length == 0) {
    if (!windowEnds) return AnswerKind::None;
    length = link.AnswerBuffer.size();
  }
  link.ModemAnswer = link.AnswerBuffer.substr(0, length);
  link.AnswerBuffer.erase(0, length);
  station.Host().ModemRead(link.ModemAnswer);
  return ClassifyAnswer(link.ModemAnswer);
}

void CloseModemPort(TStation& station) {
  if (station.FChannel) station.FChannel->Close();
  station.FLink.PortOpen = false;
  station.FLink.AnswerBuffer.clear();
}

}  // namespace tarvok
