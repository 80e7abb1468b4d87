// The station's side of the modem dialogue: the poll timer's tick, and what
// a remote command does to the outputs.

#include <mutex>

#include "station/station.h"

namespace tarvok {

int TStation::PollTick() {
  const std::string messageBefore = settings_.messageText;
  const int next = modem_.Tick();
  const bool changed = view_.modemButtonText != modem_.ModemButtonText() ||
                       view_.activityText != modem_.ActivityText() || settings_.messageText != messageBefore;
  view_.modemButtonText = modem_.ModemButtonText();
  view_.activityText = modem_.ActivityText();
  if (changed) host_.Repaint();
  return next;
}

void TStation::SetOutputs(std::optional<uint32_t> data, std::optional<uint32_t> control) {
  // A step on the timer thread may be writing the same registers.
  std::lock_guard lock(port_.FRegisterLock);
  if (data) port_.FDataDisplay.SetState(*data);
  if (control) port_.FControlDisplay.SetState(*control);
}

}  // namespace tarvok
