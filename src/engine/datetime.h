#pragma once
// Local wall-clock moments as days since 1899-12-30 (the fraction is the time
// of day), the form in which project files store dates and the scheduler keeps
// due times. Conversions to and from absolute instants use the time-zone rules
// in force at that instant, so a local 13:00 stays 13:00 across a
// daylight-saving change.

#include <chrono>
#include <cstdint>

namespace tarvok {

using TDateTime = double;
using Instant = std::chrono::system_clock::time_point;

inline constexpr double kSecondsPerDay = 86400.0;
// Days from 1899-12-30 to 1970-01-01.
inline constexpr int kUnixEpochDays = 25569;

TDateTime Now();
TDateTime ToDateTime(Instant instant);
Instant ToInstant(TDateTime value);

struct DateTimeParts {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0, microsecond = 0;
};

// Calendar arithmetic only, no time zone: the fields of a TDateTime.
DateTimeParts DecodeDateTime(TDateTime value);
TDateTime EncodeDateTime(const DateTimeParts& parts);

}  // namespace tarvok
