#include "engine/datetime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace tarvok {
namespace {

using namespace std::chrono;

constexpr int64_t kMicrosPerDay = 86'400'000'000;
// 0001-01-01 and 10000-01-01: the calendar span DecodeDateTime keeps to.
constexpr double kFirstCalendarDay = -693593;
constexpr double kEndCalendarDay = 2958466;
static_assert(kFirstCalendarDay < kFirstRepresentableDateTime &&
              kLastRepresentableDateTime < kEndCalendarDay);

// Whole days since 1899-12-30 and microseconds into that day.
void Split(TDateTime value, int64_t& days, int64_t& micros) {
  value = std::isnan(value) ? 0 : std::clamp(value, kFirstCalendarDay, kEndCalendarDay);
  double whole = std::floor(value);
  days = static_cast<int64_t>(whole);
  micros = std::llround((value - whole) * static_cast<double>(kMicrosPerDay));
  if (micros >= kMicrosPerDay) {
    days += 1;
    micros -= kMicrosPerDay;
  }
}

// The zone's offset from UTC in seconds at an instant.
long OffsetAt(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local.tm_gmtoff;
}

// The representable instants: the span of local moments, a day wider either
// way for any zone's offset.
constexpr int64_t kInstantSpanNs =
    (static_cast<int64_t>(kClockSpanDays) + 1) * 86400 * int64_t{1'000'000'000};

}  // namespace

DateTimeParts DecodeDateTime(TDateTime value) {
  int64_t days, micros;
  Split(value, days, micros);
  year_month_day ymd{sys_days{std::chrono::days{days - kUnixEpochDays}}};
  DateTimeParts p;
  p.year = static_cast<int>(ymd.year());
  p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  int64_t seconds = micros / 1'000'000;
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds % 3600 / 60);
  p.second = static_cast<int>(seconds % 60);
  p.microsecond = static_cast<int>(micros % 1'000'000);
  return p;
}

TDateTime EncodeDateTime(const DateTimeParts& p) {
  year_month_day ymd{year{p.year}, month{static_cast<unsigned>(p.month)},
                     day{static_cast<unsigned>(p.day)}};
  int64_t days = sys_days{ymd}.time_since_epoch().count() + kUnixEpochDays;
  int64_t micros = ((int64_t{p.hour} * 60 + p.minute) * 60 + p.second) * 1'000'000 + p.microsecond;
  return static_cast<double>(days) + static_cast<double>(micros) / static_cast<double>(kMicrosPerDay);
}

TDateTime ToDateTime(Instant instant) {
  auto micros = duration_cast<microseconds>(instant.time_since_epoch()).count();
  int64_t secs = micros >= 0 ? micros / 1'000'000 : -((-micros + 999'999) / 1'000'000);
  int64_t frac = micros - secs * 1'000'000;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm local{};
  localtime_r(&t, &local);
  DateTimeParts p{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec,
                  static_cast<int>(frac)};
  if (p.second > 59) p.second = 59;  // a leap second folds into the minute
  return EncodeDateTime(p);
}

bool IsRepresentableDateTime(TDateTime value) {
  return value >= kFirstRepresentableDateTime && value <= kLastRepresentableDateTime;
}

bool IsRepresentableInstant(Instant instant) {
  auto ns = instant.time_since_epoch().count();
  return ns >= -kInstantSpanNs && ns <= kInstantSpanNs;
}

Instant ToInstant(TDateTime value) {
  // Beyond the span the nanosecond count would overflow.
  if (!IsRepresentableDateTime(value)) {
    return value < kFirstRepresentableDateTime ? Instant::min() : Instant::max();
  }
  int64_t days, micros;
  Split(value, days, micros);
  // The reading as if the zone were UTC; the zone's offset is what is sought.
  int64_t wall = (days - kUnixEpochDays) * 86400 + micros / 1'000'000;
  auto sub = microseconds{micros % 1'000'000};
  // Offsets a day before and a day after: a change between them (there is at
  // most one within two days) is the one that matters here.
  long before = OffsetAt(wall - 86400), after = OffsetAt(wall + 86400);
  int64_t early = wall - before, late = wall - after;
  bool earlyFits = OffsetAt(early) == before, lateFits = OffsetAt(late) == after;
  int64_t at;
  if (earlyFits && lateFits) {
    at = std::min(early, late);  // shown twice: the first time
  } else if (earlyFits || lateFits) {
    at = earlyFits ? early : late;
  } else {
    // Skipped: the change itself, the first moment the clock shows after the
    // gap. It lies between the two readings; find it to the second.
    int64_t low = std::min(early, late), high = std::max(early, late);
    while (low + 1 < high) {
      int64_t middle = low + (high - low) / 2;
      (OffsetAt(middle) == after ? high : low) = middle;
    }
    at = high;
    sub = microseconds{0};
  }
  return Instant{duration_cast<Instant::duration>(seconds{at} + sub)};
}

Instant AddSeconds(Instant from, double seconds) {
  if (!IsRepresentableInstant(from)) return from;
  if (std::isnan(seconds)) return Instant::max();
  double target = static_cast<double>(from.time_since_epoch().count()) + seconds * 1e9;
  if (target > static_cast<double>(kInstantSpanNs)) return Instant::max();
  if (target < static_cast<double>(-kInstantSpanNs)) return Instant::min();
  // The offset rounded on its own: the sum as a double would lose the
  // nanoseconds of the start.
  return from + std::chrono::round<Instant::duration>(duration<double>(seconds));
}

double SecondsBetween(Instant from, Instant to) { return duration<double>(to - from).count(); }

TDateTime Now() { return ToDateTime(system_clock::now()); }

}  // namespace tarvok
