// The serial channel's operations as the poll cycle uses them: opening
// "COM"n, writing one command line, gathering an answer, closing. Failures are
// reported to the user here ("Unable to open COM3", "Unable to write to 3")
// and set ComPortNumber back to 1.

#include "modem/poll_cycle.h"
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

TPollCycle::TPollCycle(IModemStation& station, ChannelFactory makeChannel)
    : station_(station),
      makeChannel_(makeChannel ? std::move(makeChannel) : MakeSerialChannel),
      channel_(makeChannel_()) {}

bool TPollCycle::OpenPort(const std::function<void()>& beforeMessage) {
  if (!channel_) channel_ = makeChannel_();
  link_.AnswerBuffer.clear();
  const std::string name = "COM" + std::to_string(link_.ComPortNumber);
  if (channel_ && channel_->Open(name)) {
    link_.PortOpen = true;
    station_.SetLogLine(station_.LogLine() + "\r" + "Open port.");
    return true;
  }
  link_.PortOpen = false;
  link_.ComPortNumber = 1;
  const std::string message = "Unable to open " + name;
  station_.SetLogLine(WithReason(message, channel_ ? channel_->LastError() : std::string()));
  if (beforeMessage) beforeMessage();
  if (!link_.OpenMessageShowing) {
    link_.OpenMessageShowing = true;
    station_.ShowMessage(kMessageTitle, message);
    link_.OpenMessageShowing = false;
  }
  return false;
}

std::string ModemCommandBytes(std::string_view command, bool appendCtrlZ) {
  std::string bytes(command);
  if (appendCtrlZ) bytes += '\x1A';
  bytes += command.substr(0, 8) == "AT+CMGS=" ? "\r" : "\r\n";
  return bytes;
}

bool TPollCycle::WriteCommand(std::string_view command) {
  const std::string bytes = ModemCommandBytes(command, link_.AppendCtrlZ);
  if (link_.PortOpen && channel_ && channel_->Write(bytes)) {
    station_.ModemSent(bytes);
    return true;
  }
  const std::string number = std::to_string(link_.ComPortNumber);
  link_.ComPortNumber = 1;
  station_.ShowMessage(kMessageTitle, "Unable to write to " + number);
  return false;
}

AnswerKind TPollCycle::ReadAnswer(bool windowEnds) {
  link_.ModemAnswer.clear();
  if (link_.PortOpen && channel_) link_.AnswerBuffer += channel_->ReadQueued();
  if (link_.AnswerBuffer.empty()) return AnswerKind::None;
  size_t length = CompleteAnswerLength(link_.AnswerBuffer, Listening(link_));
  if (length == 0) {
    if (!windowEnds) return AnswerKind::None;
    length = link_.AnswerBuffer.size();
  }
  link_.ModemAnswer = link_.AnswerBuffer.substr(0, length);
  link_.AnswerBuffer.erase(0, length);
  station_.ModemRead(link_.ModemAnswer);
  return ClassifyAnswer(link_.ModemAnswer);
}

void TPollCycle::ClosePort() {
  if (channel_) channel_->Close();
  link_.PortOpen = false;
  link_.AnswerBuffer.clear();
}

}  // namespace tarvok
