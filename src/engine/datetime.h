#pragma once
// Local wall-clock moments as days since 1899-12-30 (the fraction is the time
// of day), the form in which project files store dates and the scheduler shows
// due times, and instants on the system's real-time clock, by which it waits.
// Conversions between them use the time-zone rules in force at that instant,
// so a local 13:00 stays 13:00 across a daylight-saving change, while elapsed
// time is counted on instants.

#include <chrono>
#include <cstdint>

namespace tarvok {

using TDateTime = double;
using Instant = std::chrono::system_clock::time_point;

inline constexpr double kSecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr int kUnixEpochDays = 25569;

// The local moments the clock can hold (Instant counts nanoseconds: about
// 1677 to 2262), less two days either end for any zone's offset. A due time
// outside this span, or NaN, never comes.
inline constexpr double kClockSpanDays = static_cast<double>(
    std::chrono::duration_cast<std::chrono::days>(Instant::duration::max()).count() - 2);
inline constexpr TDateTime kFirstRepresentableDateTime = kUnixEpochDays - kClockSpanDays;
inline constexpr TDateTime kLastRepresentableDateTime = kUnixEpochDays + kClockSpanDays;

// Whether the clock can represent `value` (finite and within the span above).
bool IsRepresentableDateTime(TDateTime value);
// Whether `instant` lies within the span above (a day wider for the zone's
// offset), so that differences of such instants cannot overflow.
bool IsRepresentableInstant(Instant instant);

TDateTime Now();
TDateTime ToDateTime(Instant instant);
// The instant at which the local clock reads `value`. A reading the clock
// skips (the hour lost in spring) gives the first moment after the gap; one
// it shows twice (the hour repeated in autumn) gives the first of the two.
// Defined for every double: outside the representable span the result
// saturates, Instant::max() for later moments and NaN, Instant::min() for
// earlier ones.
Instant ToInstant(TDateTime value);
// `seconds` of elapsed time after `from`, to the nanosecond. Saturates as
// ToInstant does: past the span (or NaN seconds) Instant::max(), before it
// Instant::min(); a saturated `from` stays as it is.
Instant AddSeconds(Instant from, double seconds);
// Elapsed seconds from `from` to `to` (negative when `to` is earlier).
double SecondsBetween(Instant from, Instant to);

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
};

// Calendar arithmetic only, no time zone: the fields of a TDateTime. Values
// outside the years 1 to 9999 are clamped to that span, NaN reads as 0.
DateTimeParts DecodeDateTime(TDateTime value);
TDateTime EncodeDateTime(const DateTimeParts& parts);

}  // namespace tarvok
