#pragma once
// The state of the link to the GSM modem: its settings, what the loader and
// the input events hand over to the poll cycle, the poll cycle's own state and
// the serial channel's. One per station, alive for the whole run.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvok {

struct TEventSlot {
  std::string GsmFile;      // settings file to load; empty = free
  std::string ProgramFile;  // program file to open through the shell
};

struct TModemLink {
  // Settings (project and settings files, the configuration dialog, saving).
  uint8_t ComPortNumber = 0;  // the n of "COM"n
  std::string CallPhone;      // digits without "+"
  std::string DefaultPhone;
  std::string SmsPassword;

  // Handed over to the poll cycle.
  std::string PendingSms;      // not empty: a send is due
  std::string PendingCommand;  // next command line, or a pseudo-state "1".."5"
  bool AwaitingReply = false;
  bool ModemReady = false;     // the answer stage has run at least once

  // The poll cycle's own.
  std::string ModemAnswer;
  std::string LastSent;
  std::string NextItem;        // the storage place deleted next
  std::string SmscNumber;
  uint8_t TickCount = 0;
  uint8_t TimeoutCount = 0;
  uint8_t ErrorCount = 0;
  bool AppendCtrlZ = false;
  bool SendAsIs = false;
  bool ResumePending = false;
  // The command whose writes failed until the port was reopened; sent again
  // once the modem is initialised.
  std::string ResumeCommand;
  // Storage places read by the last listing and not yet deleted, in order.
  std::vector<int> DeleteQueue;
  // Text of the message whose body went out, until "+CMGS" confirms it; an
  // error answer hands it back to PendingSms.
  std::string SmsInFlight;
  // The body was written; the next answer stage moves on to listening.
  bool BodySent = false;
  // A dial waiting for the hang-up of the call still ringing.
  std::string DialAfterHangup;
  // The modem announced a new message ("+CMTI"); listed once listening.
  bool ListingDue = false;

  // The serial channel's.
  bool PortOpen = false;
  // Bytes read but not yet part of a complete answer.
  std::string AnswerBuffer;
  // An "Unable to open" message is on screen; further failures only go to
  // the log line.
  bool OpenMessageShowing = false;

  // Input events waiting for the poll cycle's idle ticks.
  std::array<TEventSlot, 8> EventRing{};
  uint8_t EventRingIndex = 0;
};

}  // namespace tarvok
