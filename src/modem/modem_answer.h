#pragma once
// Reading the modem's answers: taking a complete answer, and the lines the
// modem sends of its own accord, out of the bytes gathered so far, and how the
// dialogue classifies an answer.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

enum class AnswerKind { None, Data, Ok, Error };

// Error when "ERROR" occurs anywhere, else Ok when "OK" does, else Data;
// None for an empty answer. Case-sensitive.
AnswerKind ClassifyAnswer(std::string_view answer);

// What the dialogue waits for: nothing (no command in flight), the final
// result of a command, the "> " prompt for a message body, or the result of
// a dial, which "NO CARRIER", "BUSY", "NO ANSWER" and "NO DIALTONE" end too.
enum class TAwait { Nothing, Result, Prompt, CallResult };

struct TAnswerScan {
  // Lines the modem sent of its own accord ("RING", "+CMTI: ...", a call's
  // end, a restart's banner), in arrival order; while nothing is awaited,
  // every complete line.
  std::vector<std::string> unsolicited;
  // The answer, up to and with its final result line ("OK", "ERROR",
  // "+CMS ERROR: n", "+CME ERROR: n", the prompt, or a dial's result).
  std::optional<std::string> answer;
};

// Takes out of `gathered` the unsolicited lines and, once it is complete,
// the answer; a line still arriving stays, and so does an incomplete answer
// (without the unsolicited lines taken out of it).
TAnswerScan ScanGathered(std::string& gathered, TAwait await);

// A line that a modem prints as it starts ("RDY", "+CFUN: 1", "+CPIN: READY",
// "^SYSSTART"): it has forgotten how it was set up.
bool IsRestartNotice(std::string_view line);

// "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE".
bool IsCallEnd(std::string_view line);

}  // namespace tarvok
