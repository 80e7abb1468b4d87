#pragma once
// The state of the link to the GSM modem: its settings, what the loader and
// the user hand over to the poll cycle, the poll cycle's own state and the
// serial channel's. One per station, alive for the whole run.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tarvok {

// A short message waiting to go out, and how far it got.
struct TOutgoingMessage {
  std::string text;
  int attempts = 0;       // failed attempts so far
  size_t partsSent = 0;   // parts of a concatenated message confirmed
  size_t parts = 0;       // parts in all, once built
  uint8_t reference = 0;  // of a concatenated message, the same for every attempt
  int64_t notBefore = 0;  // monotonic ms: a failed attempt waits a little
  bool cutNoticed = false;  // the log told that the text is cut
};

// A call to place: `number` digits, without "+".
struct TCallJob {
  std::string number;
  // An alarm call to DefaultPhone: when it is busy or rings unanswered,
  // CallPhone is called next.
  bool thenCallPhone = false;
  int attempts = 0;
  int64_t notBefore = 0;
};

// A message of the storage whose command has run: its place and PDU line,
// remembered until the place is deleted.
struct TRanMessage {
  int place = 0;
  std::string pdu;
  bool operator==(const TRanMessage&) const = default;
};

// What the command in flight is, so that its answer is read the right way.
enum class TModemCommandKind {
  None,
  Echo,        // "ATE0"
  Indications, // "AT+CNMI=..."
  Centre,      // "AT+CSCA?"
  List,        // "AT+CMGL=4"
  Delete,      // "AT+CMGD=n"
  Announce,    // "AT+CMGS=n": the prompt is awaited
  Body,        // the PDU and Ctrl-Z: "+CMGS" is awaited
  Callers,     // "AT+CLCC"
  Answer,      // "ATA"
  HangUp,      // "AT+CHUP"
  Dial,        // "ATD +n;"
  User,        // a command line the user typed
  Probe,       // "AT": is the modem still there?
};

struct TModemCommand {
  TModemCommandKind kind = TModemCommandKind::None;
  std::string line;        // as written (without the line end)
  bool written = false;    // false: its write failed and is tried again
  int64_t activeAt = 0;    // monotonic ms: the write, or the last byte since
  int place = 0;           // of "AT+CMGD=n"
  std::string body;        // of "AT+CMGS=n": the PDU line of length n that follows the prompt
};

struct TModemLink {
  // Settings (project and settings files, the configuration dialog, saving).
  uint8_t ComPortNumber = 0;  // the n of "COM"n
  std::string CallPhone;      // digits without "+"
  std::string DefaultPhone;
  std::string SmsPassword;

  // Handed over to the poll cycle, which takes them into its queues at its
  // next tick.
  std::string PendingSms;      // a message text to send
  std::string PendingCommand;  // a command line: a dial ("ATD +n;") or the user's
  bool ModemReady = false;     // the modem has answered at least once

  // The poll cycle's own.
  std::string ModemAnswer;     // the last complete answer (after a listing: the last text read)
  std::string SmscNumber;
  TModemCommand Command;       // the command in flight; kind None = none
  size_t InitStep = 0;         // initialisation commands done since the port opened
  uint8_t ErrorCount = 0;      // "ERROR" answers in a row to the same command
  uint8_t FailureCount = 0;    // commands in a row without a final answer
  uint8_t WriteFailures = 0;   // failed writes in a row
  std::deque<TOutgoingMessage> Outbox;
  uint8_t NextReference = 0;   // of the next concatenated message
  std::deque<TCallJob> Calls;
  std::string UserCommand;     // a command line the user typed, not yet sent
  bool CallerCheckDue = false; // "RING": ask who calls
  bool AnswerDue = false;      // the caller is CallPhone: "ATA"
  bool HangUpDue = false;      // "AT+CHUP"
  bool CallUp = false;         // a call the station placed may still be up
  bool EscapeDue = false;      // the modem may still be taking a message body
  TCallJob ActiveCall;         // the call placed last, while CallUp
  int64_t CallEndsAt = 0;      // monotonic ms: the placed call is hung up then
  bool ListingDue = false;     // a new message was announced, or the cycle (re)started
  int64_t LastListingAt = 0;   // monotonic ms
  int64_t LastHeardAt = 0;     // monotonic ms: the modem's last answer
  std::vector<TRanMessage> Ran;  // run, their places not yet deleted
  std::deque<int> DeleteQueue;   // places to delete, in order

  // The serial channel's.
  bool PortOpen = false;
  // Bytes read but not yet part of a complete answer.
  std::string AnswerBuffer;
  // An "Unable to open" message is on screen; further failures only go to
  // the log line.
  bool OpenMessageShowing = false;
};

}  // namespace tarvok
