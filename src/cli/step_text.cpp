/*
 * Formats a step's numeric cells as terminal text. Offsets become [h:]mm:ss.mmm, and start times
 * become an offset, a time of day, or a date and time. Repeat intervals get an optional count,
 * line patterns become eight symbols, and reals lose their trailing zeros. Values outside the
 * ranges these forms cover fall back to WriteReal.
 */
#include "cli/step_text.h"

#include <cmath>
#include <cstdio>

#include "engine/datetime.h"
#include "project/project_format.h"

namespace tarvok::cli {

namespace {

// Beyond this the fields no longer fit 64-bit whole seconds.
constexpr double kLargestOffset = 1e15;
// 9999-12-31, the last day a calendar date is shown for.
constexpr double kLastDate = 2958465.0;

std::string Format(const char* format, auto... values) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, values...);
  return buffer;
}

}  // namespace

std::string OffsetText(double seconds, bool withPlus) {
  std::string sign = withPlus ? "+" : "";
  // Negative values, NaN (caught by the negated test) and huge values skip the clock form and
  // print raw, with the sign prefix kept.
  if (!(seconds >= 0) || seconds >= kLargestOffset) return sign + WriteReal(seconds);
  double whole = std::trunc(seconds);
  // Milliseconds round to nearest, ties to even; 999.5 and up carry.
  auto ms = static_cast<int64_t>(std::nearbyint((seconds - whole) * 1000));
  auto s = static_cast<int64_t>(whole);
  // Example: 59.9996 gives whole 59 and ms nearbyint(999.6) = 1000, which carries to 60 s and 0
  // ms. OffsetText then yields "+01:00.000".
  if (ms == 1000) {
    ++s;
    ms = 0;
  }
  int64_t h = s / 3600, m = (s % 3600) / 60, sec = s % 60;
  std::string text = sign;
  if (h > 0) text += Format("%lld:", static_cast<long long>(h));
  if (h > 0 || m > 0) text += Format("%02lld:", static_cast<long long>(m));
  return text + Format("%02lld.%03lld", static_cast<long long>(sec), static_cast<long long>(ms));
}

std::string StartText(double startTime) {
  // Zero and negative start times are offsets from the start. For example, -90 shows as
  // "+01:30.000".
  if (startTime <= 0) return OffsetText(-startTime, true);
  if (!(startTime <= kLastDate)) return WriteReal(startTime);
  DateTimeParts p = DecodeDateTime(startTime);
  std::string time = Format("%02d:%02d:%02d", p.hour, p.minute, p.second);
  // Values in (0, 1] show as a time of day alone; above 1 the whole-day part is shown as a date.
  if (startTime <= 1) return time;
  return Format("%04d-%02d-%02d ", p.year, p.month, p.day) + time;
}

std::string RepeatText(double interval, int32_t limit) {
  if (!(interval > 0)) return "";
  std::string text = OffsetText(interval, false);
  if (limit >= 1) text = std::to_string(limit) + " R. " + text;
  return text;
}

const char* RegisterText(int32_t target) { return target != 0 ? "C >" : "D >"; }

std::string FlagsText(uint32_t pattern) {
  static constexpr char kShown[] = {'0', '1', '-', '?'};
  std::string text;
  for (int i = 0; i < 8; ++i) {
    // Bit i alone gives '1', bit i+16 alone gives '-', and both give '?'. For example, pattern
    // 0x00010001 makes the first character '?'.
    unsigned value = ((pattern >> i) & 1u) + 2 * ((pattern >> (i + 16)) & 1u);
    text += kShown[value];
  }
  return text;
}

std::string NineDecimals(double value) {
  if (!std::isfinite(value)) return "null";
  std::string text = WriteReal(value);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  // Trimming relies on WriteReal's fixed decimals: "2.500000000" becomes "2.5", and "-0.000000000"
  // shrinks to "-0", which is then shown as "0".
  return text == "-0" ? "0" : text;
}

}  // namespace tarvok::cli
