#pragma once
// The pieces a save writes: the program lines, the names of an input event's
// file pair, and the checks on texts that go into settings lines.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/program.h"

namespace tarvok {

// "P00ff#|" (the base address as a signed 16-bit value), "MsKf0#|",
// "Lf0f0#|", then one "SH00f#|" line per step in array order.
std::vector<std::string> ProgramLines(uint16_t base, int32_t mask, bool loop, const TrtProgram& program);

// The files of an input event: "Hex" n e ".rtp" and "Dfl" n e ".gsm", where n
// is the value of the lines that changed and e is "1" when they came on.
std::string EventProgramName(uint32_t lines, bool cameOn);
std::string EventSettingsName(uint32_t lines, bool cameOn);

// The prompt the "Call" box puts into the message box; never a password.
inline constexpr const char* kPasswordPrompt = "Run Password by SMS";

// A password that a "defd#|" line can hold and read back: six characters or
// more, no blank or line break, not the prompt.
bool PasswordAccepted(const std::string& password);

// Only the first word of a message text is read back; a line break or NUL
// would end the line (or the whole text) when the file is read, so each
// becomes a space, which ends that word where the break would have.
std::string SingleLineText(std::string text);

}  // namespace tarvok
