#pragma once
// The modem poll cycle: the whole AT dialogue with the GSM modem, as a chain
// of ticks of the poll timer on the main thread. Each tick reads what the
// modem sent, acts on a complete answer or on what the modem announced of its
// own accord, and writes at most one command; it says when the next tick is
// due. One command is in flight at a time and is never interrupted: a send
// (announce, prompt, body, confirmation) is one transaction; messages and
// calls handed over meanwhile wait in queues. A supervisor reopens the port
// when the modem stops answering. It works on the modem link state and the
// serial channel it owns, and reaches the station only through IModemStation.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modem/message_listing.h"
#include "modem/modem_answer.h"
#include "modem/modem_link.h"
#include "modem/modem_station.h"
#include "modem/serial_channel.h"

namespace tarvok {

// How long the dialogue waits, in milliseconds.
struct TModemTimings {
  int answer = 5000;       // silence that ends the wait for a command's final answer
  int prompt = 5000;       // for the "> " prompt after "AT+CMGS=n"
  int confirm = 60000;     // for "+CMGS" after a message body
  int dial = 30000;        // for a dial's result
  int alarmRing = 2000;    // an alarm call rings DefaultPhone this long
  int callHold = 10000;    // any other placed call is held this long, then hung up
  int retry = 5000;        // before a failed message or call is tried again
  int probe = 30000;       // an idle modem is asked "AT" after this much silence
  int listing = 60000;     // the storage is listed at least this often
  int idleTick = 250;      // between ticks with nothing under way
  int waitTick = 100;      // between ticks while an answer is awaited
};

class TPollCycle {
 public:
  using ChannelFactory = std::function<std::unique_ptr<ISerialChannel>()>;
  using Clock = std::function<int64_t()>;  // monotonic milliseconds

  // Commands in a row without an answer before the port is reopened.
  static constexpr int kFailuresBeforeReopen = 3;
  // Failed writes in a row before the port is reopened.
  static constexpr int kWriteFailuresBeforeReopen = 8;
  // Attempts at one message or one call before it is dropped.
  static constexpr int kMaxAttempts = 3;
  // Messages waiting at most; one more is dropped with a log line.
  static constexpr size_t kOutboxLimit = 16;
  // "ERROR" answers in a row to one command before it is given up.
  static constexpr int kMaxErrors = 5;

  // `makeChannel` gives the serial channel (default: the serial device of
  // "COM"n); it is made at once, and again only if it was dropped.
  TPollCycle(IModemStation& station, ChannelFactory makeChannel);

  // One tick; returns the interval to the next one in milliseconds.
  int Tick();

  // Moves what the station handed over (PendingSms, PendingCommand) into the
  // queues. Each tick does it first; the station does it before it hands
  // over something new, so that nothing handed over is overwritten.
  void TakeHandOvers();

  TModemLink& Link() { return link_; }
  const TModemLink& Link() const { return link_; }
  ISerialChannel* Channel() const { return channel_.get(); }
  // Replaces the serial channel (a test's scripted modem).
  void SetChannel(std::unique_ptr<ISerialChannel> channel) { channel_ = std::move(channel); }
  void SetClock(Clock clock) { clock_ = std::move(clock); }
  void SetTimings(const TModemTimings& timings) { timings_ = timings; }
  const TModemTimings& Timings() const { return timings_; }

  // No command in flight and nothing queued: the cycle only listens.
  bool Listening() const;

  // What the window shows of the dialogue: the modem button's caption
  // ("Start", "Send" once the dialogue reads) and the activity indicator,
  // a row of pictograms turned one place by each idle tick.
  const std::string& ModemButtonText() const { return modemButtonText_; }
  const std::string& ActivityText() const { return activityText_; }

  // ---- The serial channel's four operations, as the ticks use them ----
  // Opens "COM"n. On failure `beforeMessage` runs first (the tick schedules
  // its retry there, so that retries go on while a modal message is open);
  // then "Unable to open COMn" is shown, unless such a message is open
  // already, and ComPortNumber falls back to 1.
  bool OpenPort(const std::function<void()>& beforeMessage = {});
  // One command line; on failure "Unable to write to n" and ComPortNumber 1.
  bool WriteCommand(std::string_view command, bool appendCtrlZ = false);
  // Takes what is queued into the bytes gathered so far and scans them for
  // the modem's own lines and, once it is complete, the answer to the command
  // in flight, which moves into ModemAnswer.
  TAnswerScan ReadAnswer();
  void ClosePort();

 private:
  int64_t Now() const { return clock_(); }
  void Next(int milliseconds) { interval_ = milliseconds; }
  // A line for the log that the tick's own log lines must not cover: shown
  // as the tick ends.
  void Notice(const std::string& text) { notice_ = text; }

  // poll_cycle.cpp: the tick, the choice of the next command, the supervisor.
  void OpenPortTick();
  void StartDialogue();
  void DialogueTick();
  bool StartNextCommand();
  void Send(TModemCommandKind kind, const std::string& line, int place = 0);
  void WriteInFlight();
  void TimedOut();
  void WriteEscape();
  void Reopen();
  void IdleTick();
  TAwait Awaiting() const;
  int TimeoutOf(TModemCommandKind kind) const;
  bool StartMessage();
  bool StartCall();

  // poll_answer_rules.cpp: what an answer, or an unsolicited line, does.
  void Unsolicited(const std::string& line);
  void Answered(const std::string& answer);
  void Failed(bool wroteNothing);
  void Listing(const std::string& answer);
  void RunRemoteCommand(const std::string& text);
  void MessageConfirmed();
  void MessageFailed(const std::string& why);
  void CallPlaced();
  void CallFailed(const std::string& why);
  void CallEnded(bool busy);

  IModemStation& station_;
  ChannelFactory makeChannel_;
  std::unique_ptr<ISerialChannel> channel_;
  Clock clock_;
  TModemTimings timings_;
  TModemLink link_;
  std::string modemButtonText_ = "Start";
  std::string activityText_ = "MQERTIPASDFGHJ";
  // Per tick.
  std::optional<int> interval_;
  bool intervalApplied_ = false;  // set on the poll timer already (failed open)
  std::string notice_;
};

// The bytes written for a command: the text, Ctrl-Z when `appendCtrlZ`, then
// CR LF; CR alone after "AT+CMGS=", since the modem takes every byte after
// that CR as part of the message.
std::string ModemCommandBytes(std::string_view command, bool appendCtrlZ);

// Whether two telephone numbers are the same: digits only, an international
// form ("+", "00", or the plain digits of a stored number) equal to a
// national one (a trunk "0" or "8" before the subscriber's digits) when the
// country code left over is one to three digits.
bool SameTelephoneNumber(std::string_view a, std::string_view b);

}  // namespace tarvok
