#pragma once
// Texts of offsets and moments as the step grid, the clocks and the terminal
// show them. Locale-free: a German or Russian process shows the same digits.

#include <optional>
#include <string>

#include "engine/datetime.h"

namespace tarvok {

// An offset of t >= 0 seconds in the fields of "+1:02:03.250": hours "1:"
// (empty when zero), minutes "02:" (empty when hours and minutes are zero),
// seconds "03" and milliseconds ".250". The milliseconds round to nearest,
// ties to even; 999.5 ms and up carry into the seconds.
struct OffsetFields {
  std::string hours;
  std::string minutes;
  std::string seconds;
  std::string milliseconds;

  std::string Joined() const { return hours + minutes + seconds + milliseconds; }
};

// nullopt for a negative value, not a number, or one too large for whole
// seconds in 64 bits.
std::optional<OffsetFields> SplitOffset(double seconds);

// The calendar date "2026-12-06" and the time of day "13:05:09" (with
// milliseconds "13:05:09.250", truncated) of a moment. Empty for a value
// outside 0001-01-01 .. 9999-12-31 or not a number.
std::string DateText(TDateTime value);
std::string TimeText(TDateTime value, bool milliseconds = false);

}  // namespace tarvok
