#pragma once
// One tick of the modem poll cycle, split into its steps: port, prepare,
// send, read, answer rules, listing, timeout, log. Internal to the poll
// cycle's files.

#include <optional>
#include <string>

#include "modem/poll_cycle.h"

namespace tarvok {

class TPollTick {
 public:
  explicit TPollTick(TPollCycle& cycle) : c_(cycle), st_(cycle.station_), l_(cycle.link_) {}
  // Returns the interval to the next tick in milliseconds.
  int Run();

 private:
  // poll_cycle.cpp
  bool OpenPort();
  void PrepareCommand();
  void Send();
  void Read();
  void IdleTick();
  void Timeout();
  void CloseAndReopenLater();
  // poll_answer_rules.cpp
  bool AnswerRules();
  bool Listing(bool announcedMessage);
  void RunRemoteCommand(const std::string& text);

  // Shared by both.
  void Next(int milliseconds) { interval_ = milliseconds; }
  void StartOver();
  void ReturnMessageInFlight();
  bool DeletingQueuedPlace() const;

  TPollCycle& c_;
  IModemStation& st_;
  TModemLink& l_;
  std::optional<int> interval_;
  bool intervalApplied_ = false;  // set on the poll timer already (failed open)
};

}  // namespace tarvok
