#pragma once
// The modem poll cycle: the whole AT dialogue with the GSM modem, as a chain
// of ticks of the poll timer on the main thread. Each tick does one small
// step (open the port, send one command, or read what the modem answered and
// decide the next command) and says when the next tick is due. It works on
// the modem link state and the serial channel it owns, and reaches the
// station only through IModemStation.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "modem/modem_answer.h"
#include "modem/modem_link.h"
#include "modem/modem_station.h"
#include "modem/serial_channel.h"

namespace tarvok {

class TPollCycle {
 public:
  using ChannelFactory = std::function<std::unique_ptr<ISerialChannel>()>;

  // `makeChannel` gives the serial channel (default: the serial device of
  // "COM"n); it is made at once, and again only if it was dropped.
  TPollCycle(IModemStation& station, ChannelFactory makeChannel);

  // One tick; returns the interval to the next one in milliseconds.
  int Tick();

  TModemLink& Link() { return link_; }
  const TModemLink& Link() const { return link_; }
  ISerialChannel* Channel() const { return channel_.get(); }
  // Replaces the serial channel (a test's scripted modem).
  void SetChannel(std::unique_ptr<ISerialChannel> channel) { channel_ = std::move(channel); }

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
  bool WriteCommand(std::string_view command);
  // Takes what is queued into the answer gathered so far. Once that answer is
  // complete (see CompleteAnswerLength), or at `windowEnds` with whatever has
  // arrived, it moves into ModemAnswer and is classified; until then
  // ModemAnswer is empty and the result None.
  AnswerKind ReadAnswer(bool windowEnds);
  void ClosePort();

 private:
  friend class TPollTick;

  IModemStation& station_;
  ChannelFactory makeChannel_;
  std::unique_ptr<ISerialChannel> channel_;
  TModemLink link_;
  std::string modemButtonText_ = "Start";
  std::string activityText_ = "MQERTIPASDFGHJ";
};

// The bytes written for a command: the text, Ctrl-Z when `appendCtrlZ`, then
// CR LF; CR alone after "AT+CMGS=", since the modem takes every byte after
// that CR as part of the message.
std::string ModemCommandBytes(std::string_view command, bool appendCtrlZ);

}  // namespace tarvok
