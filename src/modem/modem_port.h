#pragma once
// The four operations of the serial channel as the poll cycle calls them,
// over the station's modem link and channel: open the port "COM"n, write one
// command line, read an answer, close. Failures are reported to the user
// here ("Unable to open COM3", "Unable to write to 3") and set ComPortNumber
// back to 1.

#include <functional>
#include <string>
#include <string_view>

#include "modem/modem_answer.h"

namespace tarvok {

class TStation;

// On failure `beforeMessage` runs first (the poll cycle schedules its retry
// there, so that retries go on while a modal message is open); then the
// message is shown, unless one is open already: a failure meanwhile only
// goes to the log line.
bool OpenModemPort(TStation& station, const std::function<void()>& beforeMessage = {});

// The bytes written for a command: the text, Ctrl-Z when AppendCtrlZ is set,
// then CR LF; CR alone after "AT+CMGS=", since the modem takes every byte
// after that CR as part of the message.
std::string ModemCommandBytes(std::string_view command, bool appendCtrlZ);

bool WriteModemCommand(TStation& station, std::string_view command);

// Takes what is queued into the answer gathered so far. Once that answer is
// complete (see CompleteAnswerLength), or at `windowEnds` with whatever has
// arrived, it moves into ModemAnswer and is classified; until then
// ModemAnswer is empty and the result None.
AnswerKind ReadModemAnswer(TStation& station, bool windowEnds);

void CloseModemPort(TStation& station);

}  // namespace tarvok
