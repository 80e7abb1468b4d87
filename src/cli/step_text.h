#pragma once
// A step's cells as the step grid shows them, as plain text for the terminal.

#include <cstdint>
#include <string>

#include "engine/program.h"

namespace tarvok::cli {

// t >= 0 seconds as "+1:02:03.250" (hours and minutes only when needed):
// "+00.000", "+59.500", "+01:00.000". Without the "+" for repeat intervals.
std::string OffsetText(double seconds, bool withPlus);
// The "Start time" cell: an offset, a date and time, or a time of day.
std::string StartText(double startTime);
// The "Repeat interval" cell: empty when the step does not repeat, else the
// interval, preceded by "N R." when a limit is set.
std::string RepeatText(double interval, int32_t limit);
// "D >" or "C >".
const char* RegisterText(int32_t target);
// Lines 1..8 as "0" off, "1" on, "-" keep, "?" both bits set.
std::string FlagsText(uint32_t pattern);
// A real as the files hold it (nine decimals) without trailing zeros, as JSON
// takes it: -2.5, 0, 46362.541666667.
std::string NineDecimals(double value);

}  // namespace tarvok::cli
