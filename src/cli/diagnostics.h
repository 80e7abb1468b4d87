#pragma once
// The one style of tarvokctl's errors: "tarvokctl: ..." on standard error,
// with a hint where one helps, and its exit statuses.

#include <string>

namespace tarvok::cli {

constexpr int kExitFailure = 1;  // the command could not do its work
constexpr int kExitUsage = 2;    // the command line was wrong

// "tarvokctl: MESSAGE", then "tarvokctl: hint: HINT" when there is one;
// returns kExitFailure.
int Fail(const std::string& message, const std::string& hint = {});

// A message the station shows (a box in the window), as a line on standard
// error in the same style, with a hint where one helps. UTF-8.
void PrintStationMessage(const std::string& title, const std::string& text);

// The hint for a station's or a backend's failure text, or empty.
std::string HintFor(const std::string& text);

}  // namespace tarvok::cli
