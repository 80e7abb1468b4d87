#pragma once
// Reading the modem's answers: when the bytes gathered so far make a complete
// answer, and how the poll cycle classifies one.

#include <cstddef>
#include <string_view>

namespace tarvok {

enum class AnswerKind { None, Data, Ok, Error };

// Error when "ERROR" occurs anywhere, else Ok when "OK" does, else Data;
// None for an empty answer. Case-sensitive.
AnswerKind ClassifyAnswer(std::string_view answer);

// The length of the complete answer at the start of `gathered`, 0 while it is
// incomplete. An answer is complete with a final result code line ("OK",
// "ERROR", "+CMS ERROR: n", "+CME ERROR: n", "NO CARRIER", "BUSY",
// "NO ANSWER", "NO DIALTONE") or the "> " prompt; while `listening` (no
// command waits for its result), also with an unsolicited line ("RING",
// "+CRING:", "+CLIP:", "+CMTI:"). The complete answer runs to the end of its
// last whole line: a line still arriving stays for the next answer.
size_t CompleteAnswerLength(std::string_view gathered, bool listening);

}  // namespace tarvok
