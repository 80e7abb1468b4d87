#pragma once
// One tick of the modem poll cycle (TStation::Timer2Timer), split into its
// steps: port, prepare, send, read, answer rules, listing, timeout, log.
// Internal to the poll cycle's files.

#include <optional>
#include <string>

#include "engine/station.h"

namespace tarvok {

class TPollTick {
 public:
  explicit TPollTick(TStation& station) : s_(station), l_(station.FLink) {}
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

  TStation& s_;
  TModemLink& l_;
  std::optional<int> interval_;
  bool intervalApplied_ = false;  // set on the station already (failed open)
};

}  // namespace tarvok
