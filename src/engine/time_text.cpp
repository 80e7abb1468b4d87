/*
 * Turns offsets in seconds and moments into text through snprintf into a fixed buffer, so no
 * locale reaches the digits. SplitOffset cuts its value as SplitSeconds does, truncating whole
 * seconds and rounding milliseconds with the 1000 carry, then formats each field. DateText and
 * TimeText check the calendar range before decoding the moment.
 */
#include "engine/time_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace tarvok {
namespace {

// Beyond this the fields no longer fit 64-bit whole seconds.
constexpr double kLargestOffset = 1e15;
// 0001-01-01 and the day after 9999-12-31.
constexpr double kFirstDate = -693593.0;
constexpr double kAfterLastDate = 2958466.0;

std::string Format(const char* format, auto... values) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

bool InCalendar(TDateTime value) { return value >= kFirstDate && value < kAfterLastDate; }

}  // namespace

std::optional<OffsetFields> SplitOffset(double seconds) {
  // The negated test also rejects not-a-number, and the upper limit keeps the cast to long long in
  // range.
  if (!(seconds >= 0) || seconds >= kLargestOffset) return std::nullopt;
  double whole = std::trunc(seconds);
  // nearbyint rounds ties to even in the default rounding mode.
  auto ms = static_cast<long long>(std::nearbyint((seconds - whole) * 1000));
  auto s = static_cast<long long>(whole);
  // Example: 2.9996 s rounds to 1000 ms, so it becomes 3 s and ".000".
  if (ms == 1000) {
    ++s;
    ms = 0;
  }
  long long h = s / 3600, m = (s % 3600) / 60;
  OffsetFields fields;
  // Example: 3723.25 gives "1:", "02:", "03", ".250"; 45.5 gives "", "", "45", ".500".
  if (h > 0) fields.hours = Format("%lld:", h);
  if (h > 0 || m > 0) fields.minutes = Format("%02lld:", m);
  fields.seconds = Format("%02lld", s % 60);
  fields.milliseconds = Format(".%03lld", ms);
  return fields;
}

std::string DateText(TDateTime value) {
  if (!InCalendar(value)) return "";
  DateTimeParts p = DecodeDateTime(value);
  return Format("%04d-%02d-%02d", p.year, p.month, p.day);
}

std::string TimeText(TDateTime value, bool milliseconds) {
  if (!InCalendar(value)) return "";
  DateTimeParts p = DecodeDateTime(value);
  if (milliseconds) {
    // Dividing the microseconds truncates rather than rounds.
    return Format("%02d:%02d:%02d.%03d", p.hour, p.minute, p.second, p.microsecond / 1000);
  }
  return Format("%02d:%02d:%02d", p.hour, p.minute, p.second);
}

}  // namespace tarvok
