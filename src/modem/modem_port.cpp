// The serial channel's operations as the poll cycle uses them: opening
// "COM"n, writing one command line, gathering an answer, closing. Failures are
// reported to the user here ("Unable to open COM3", "Unable to write to 3")
// and set ComPortNumber back to 1.

#include "modem/poll_cycle.h"

#include <chrono>

#include "modem/serial_channel_linux.h"

namespace tarvok {
namespace {

constexpr const char* kMessageTitle = "Tarvok";

int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string WithReason(std::string text, const std::string& reason) {
  if (!reason.empty()) text += " (" + reason + ")";
  return text;
}

}  // namespace

TPollCycle::TPollCycle(IModemStation& station, ChannelFactory makeChannel)
    : station_(station),
      makeChannel_(makeChannel ? std::move(makeChannel) : MakeSerialChannel),
      channel_(makeChannel_()),
      clock_(SteadyMilliseconds) {}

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

bool TPollCycle::WriteCommand(std::string_view command, bool appendCtrlZ) {
  const std::string bytes = ModemCommandBytes(command, appendCtrlZ);
  if (link_.PortOpen && channel_ && channel_->Write(bytes)) {
    station_.ModemSent(bytes);
    return true;
  }
  const std::string number = std::to_string(link_.ComPortNumber);
  link_.ComPortNumber = 1;
  station_.ShowMessage(kMessageTitle, "Unable to write to " + number);
  return false;
}

TAnswerScan TPollCycle::ReadAnswer() {
  std::string bytes;
  if (link_.PortOpen && channel_) bytes = channel_->ReadQueued();
  if (!bytes.empty()) {
    link_.AnswerBuffer += bytes;
    // The wait for an answer is measured from the last byte: a long answer
    // arriving at line speed is never cut.
    link_.LastHeardAt = Now();
    if (link_.Command.kind != TModemCommandKind::None) link_.Command.activeAt = link_.LastHeardAt;
  }
  TAnswerScan scan = ScanGathered(link_.AnswerBuffer, Awaiting());
  for (const std::string& line : scan.unsolicited) station_.ModemRead(line);
  if (scan.answer) station_.ModemRead(*scan.answer);
  return scan;
}

void TPollCycle::ClosePort() {
  if (channel_) channel_->Close();
  link_.PortOpen = false;
  link_.AnswerBuffer.clear();
}

}  // namespace tarvok
