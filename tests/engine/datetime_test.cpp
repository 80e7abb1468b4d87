/*
 * Tests TDateTime, a double counting days since 1899-12-30 with the time of day as its fraction.
 * Encode and decode go between the double and calendar fields, and ToInstant and ToDateTime cross
 * to a system-clock Instant through the local zone, which the zone-dependent tests fix with
 * ZoneGuard. AddSeconds and SecondsBetween do elapsed-time arithmetic. Values outside the
 * representable span saturate to Instant::max or Instant::min instead of overflowing, and decoding
 * keeps to years 1 through 10000.
 */
#include "engine/datetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "support/zone_guard.h"

namespace tarvok {
namespace {

using namespace std::chrono;

using test::ZoneGuard;

TEST(DateTime, CalendarFieldsOfTheWorkedExample) {
  // The fraction 0.541666667 is 13 hours plus about 29 microseconds, so the seconds field still
  // reads 0.
  DateTimeParts p = DecodeDateTime(46362.541666667);
  EXPECT_EQ(p.year, 2026);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 6);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 0);
  EXPECT_EQ(p.second, 0);
  EXPECT_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_EQ(EncodeDateTime({1970, 1, 1}), kUnixEpochDays);
  // The last microsecond of a day must survive the double round trip without carrying into the
  // next second or day.
  DateTimeParts micro{2026, 3, 1, 23, 59, 59, 999'999};
  DateTimeParts back = DecodeDateTime(EncodeDateTime(micro));
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.second, 59);
  EXPECT_EQ(back.microsecond, 999'999);
}

TEST(DateTime, InstantsInUtc) {
  ZoneGuard zone("UTC0");
  EXPECT_EQ(ToDateTime(Instant{}), kUnixEpochDays);
  // This is 20000 days and 12 hours after 1970 plus 250 microseconds, which in UTC is
  // kUnixEpochDays + 20000.5 days plus 250e-6/86400 of a day.
  Instant noon = Instant{seconds{86400 * 20000 + 43200} + microseconds{250}};
  TDateTime value = ToDateTime(noon);
  EXPECT_DOUBLE_EQ(value, kUnixEpochDays + 20000.5 + 250e-6 / 86400);
  // The conversion back must land within a microsecond, because duration_cast truncates any
  // leftover nanoseconds toward zero.
  EXPECT_EQ(duration_cast<microseconds>(ToInstant(value) - noon).count(), 0);
}

TEST(DateTime, LocalTimeKeepsItsWallClockAcrossDaylightSaving) {
  // This is a POSIX TZ rule: one hour east of UTC, with summer time from the last Sunday of March
  // to the last Sunday of October, ending at 03:00 local.
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026-03-29: clocks go from 02:00 to 03:00.
  Instant before = ToInstant(EncodeDateTime({2026, 3, 28, 13, 0, 0}));
  Instant after = ToInstant(EncodeDateTime({2026, 3, 29, 13, 0, 0}));
  // From 13:00 to 13:00 across the spring change is only 23 hours of elapsed time, because 02:00
  // to 03:00 is skipped.
  EXPECT_EQ(duration_cast<hours>(after - before).count(), 23);
  DateTimeParts p = DecodeDateTime(ToDateTime(after));
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.day, 29);
  // 13:00 local in summer is 11:00 UTC.
  auto utcHour = duration_cast<hours>(after.time_since_epoch()).count() % 24;
  EXPECT_EQ(utcHour, 11);
  // And back in autumn.
  Instant october = ToInstant(EncodeDateTime({2026, 10, 25, 13, 0, 0}));
  // After the autumn change the zone is back at UTC+1, so 13:00 local is 12:00 UTC.
  EXPECT_EQ(duration_cast<hours>(october.time_since_epoch()).count() % 24, 12);
}

// The hour the clocks skip in spring and the hour they show twice in autumn,
// in a European and an American zone (from the system's zone files).
TEST(DateTime, ReadingsInTheSkippedAndTheRepeatedHour) {
  struct Case {
    const char* zone;
    DateTimeParts local;
    const char* utc;  // the instant as UTC "YYYY-MM-DD HH:MM:SS.ffffff"
  };
  // A reading inside the skipped hour, such as 02:30 in Berlin on 29 March, maps to the switch
  // instant itself, 01:00 UTC. A reading inside the repeated hour maps to its first, summer-time
  // occurrence, so Berlin's autumn 02:30 is 00:30 UTC.
  const Case cases[] = {
      // Berlin, 2026-03-29: 02:00 CET becomes 03:00 CEST (01:00 UTC).
      {"Europe/Berlin", {2026, 3, 29, 1, 59, 59, 500'000}, "2026-03-29 00:59:59.500000"},
      {"Europe/Berlin", {2026, 3, 29, 2, 0, 0}, "2026-03-29 01:00:00.000000"},
      {"Europe/Berlin", {2026, 3, 29, 2, 30, 0, 250'000}, "2026-03-29 01:00:00.000000"},
      {"Europe/Berlin", {2026, 3, 29, 3, 0, 0}, "2026-03-29 01:00:00.000000"},
      {"Europe/Berlin", {2026, 3, 29, 3, 0, 1}, "2026-03-29 01:00:01.000000"},
      // Berlin, 2026-10-25: 03:00 CEST becomes 02:00 CET (01:00 UTC).
      {"Europe/Berlin", {2026, 10, 25, 1, 59, 0}, "2026-10-24 23:59:00.000000"},
      {"Europe/Berlin", {2026, 10, 25, 2, 0, 0}, "2026-10-25 00:00:00.000000"},
      {"Europe/Berlin", {2026, 10, 25, 2, 30, 0, 1}, "2026-10-25 00:30:00.000001"},
      {"Europe/Berlin", {2026, 10, 25, 3, 0, 0}, "2026-10-25 02:00:00.000000"},
      // New York, 2026-03-08: 02:00 EST becomes 03:00 EDT (07:00 UTC).
      {"America/New_York", {2026, 3, 8, 1, 59, 59}, "2026-03-08 06:59:59.000000"},
      {"America/New_York", {2026, 3, 8, 2, 45, 0}, "2026-03-08 07:00:00.000000"},
      {"America/New_York", {2026, 3, 8, 3, 0, 0}, "2026-03-08 07:00:00.000000"},
      // New York, 2026-11-01: 02:00 EDT becomes 01:00 EST (06:00 UTC).
      {"America/New_York", {2026, 11, 1, 0, 59, 0}, "2026-11-01 04:59:00.000000"},
      {"America/New_York", {2026, 11, 1, 1, 30, 0}, "2026-11-01 05:30:00.000000"},
      {"America/New_York", {2026, 11, 1, 2, 0, 0}, "2026-11-01 07:00:00.000000"},
  };
  for (const Case& c : cases) {
    ZoneGuard zone(c.zone);
    TDateTime reading = EncodeDateTime(c.local);
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(reading));
    Instant at = ToInstant(reading);
    // The instant is floored to whole seconds so that the microsecond remainder is never negative,
    // then printed as UTC text to compare with the expected string.
    std::time_t whole = system_clock::to_time_t(floor<std::chrono::seconds>(at));
    std::tm utc{};
    gmtime_r(&whole, &utc);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06lld", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<long long>(duration_cast<microseconds>(at - floor<std::chrono::seconds>(at)).count()));
    EXPECT_STREQ(text, c.utc);
  }
  // The second 02:30 of the Berlin autumn night reads as 02:30 again.
  ZoneGuard zone("Europe/Berlin");
  Instant first = ToInstant(EncodeDateTime({2026, 10, 25, 2, 30, 0}));
  // An hour after the first 02:30 is 01:30 UTC, which is the second 02:30 in CET, so decoding
  // shows 02:30 again and not 03:30.
  DateTimeParts again = DecodeDateTime(ToDateTime(first + hours(1)));
  EXPECT_EQ(again.hour, 2);
  EXPECT_EQ(again.minute, 30);
}

TEST(DateTime, ElapsedSecondsAreAddedToTheNanosecond) {
  Instant start = Instant{seconds{1'790'000'000} + nanoseconds{123}};
  EXPECT_EQ(AddSeconds(start, 0.5) - start, milliseconds(500));
  EXPECT_EQ(AddSeconds(start, 1e-9) - start, nanoseconds(1));
  EXPECT_EQ(AddSeconds(start, 3 * 86400.0) - start, hours(72));
  EXPECT_DOUBLE_EQ(SecondsBetween(start, AddSeconds(start, 7200)), 7200);
  EXPECT_DOUBLE_EQ(SecondsBetween(AddSeconds(start, 7200), start), -7200);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Any addition beyond the Instant range saturates to Instant::max, NaN included; 1e12 seconds is
  // about 31,700 years.
  for (double far : {1e300, kInf, std::numeric_limits<double>::quiet_NaN(), 1e12}) {
    SCOPED_TRACE(far);
    EXPECT_EQ(AddSeconds(start, far), Instant::max());
  }
  EXPECT_EQ(AddSeconds(start, -1e300), Instant::min());
  // The saturated ends stay fixed under further additions, and IsRepresentableInstant reports them
  // as outside the range.
  EXPECT_EQ(AddSeconds(Instant::max(), -5), Instant::max());
  EXPECT_EQ(AddSeconds(Instant::min(), 5), Instant::min());
  EXPECT_TRUE(IsRepresentableInstant(start));
  EXPECT_TRUE(IsRepresentableInstant(ToInstant(kLastRepresentableDateTime)));
  EXPECT_TRUE(IsRepresentableInstant(ToInstant(kFirstRepresentableDateTime)));
  EXPECT_FALSE(IsRepresentableInstant(Instant::max()));
  EXPECT_FALSE(IsRepresentableInstant(Instant::min()));
}

TEST(DateTime, EveryDoubleConvertsWithoutOverflow) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    bool representable;
  };
  const Case cases[] = {
      {46362.541666667, true},
      {0, true},  // 1899-12-30
      {std::numeric_limits<double>::denorm_min(), true},
      {-1e-300, true},
      {-36522.25, true},  // 1799-12-31 18:00
      {kLastRepresentableDateTime, true},
      {kFirstRepresentableDateTime, true},
      {std::nextafter(kLastRepresentableDateTime, kInf), false},
      {std::nextafter(kFirstRepresentableDateTime, -kInf), false},
      {132400, false},  // 2262-06-30: past what nanoseconds since 1970 hold
      {460000, false},  // a mistyped 46362
      {1e300, false},
      {-100000, false},
      {-1e300, false},
      {kInf, false},
      {-kInf, false},
      {kNaN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(IsRepresentableDateTime(c.value), c.representable);
    Instant instant = ToInstant(c.value);
    if (c.representable) {
      EXPECT_NE(instant, Instant::max());
      EXPECT_NE(instant, Instant::min());
      // Back within a microsecond, or the double's own resolution out there.
      double tolerance = std::max(2e-6 / kSecondsPerDay, 4 * (std::nextafter(std::fabs(c.value), 1e308) - std::fabs(c.value)));
      EXPECT_NEAR(ToDateTime(instant), c.value, tolerance);
    } else {
      // Out-of-range values saturate by sign. NaN compares false with 0, so it goes to
      // Instant::max.
      EXPECT_EQ(instant, c.value < 0 ? Instant::min() : Instant::max());
    }
    // Decoding does not depend on the Instant range: any double, even an unrepresentable one,
    // yields a year from 1 to 10000.
    DateTimeParts p = DecodeDateTime(c.value);
    EXPECT_GE(p.year, 1);
    EXPECT_LE(p.year, 10000);
  }
  // The span lies inside what the clock holds, with room for the zone.
  EXPECT_GT(ToDateTime(Instant::max()), kLastRepresentableDateTime + 1);
  EXPECT_LT(ToDateTime(Instant::min()), kFirstRepresentableDateTime - 1);
  EXPECT_LT(ToInstant(kLastRepresentableDateTime), Instant::max() - hours(24));
  EXPECT_GT(ToInstant(kFirstRepresentableDateTime), Instant::min() + hours(24));
}

TEST(DateTime, DecodingKeepsToTheCalendar) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  DateTimeParts nan = DecodeDateTime(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(nan.year, 1899);
  EXPECT_EQ(nan.day, 30);
  // Infinite and huge values clamp to the ends of the calendar, 10000-01-01 above and 0001-01-01
  // below, while NaN decodes as day zero.
  DateTimeParts late = DecodeDateTime(kInf);
  EXPECT_EQ(late.year, 10000);
  EXPECT_EQ(late.month, 1);
  DateTimeParts early = DecodeDateTime(-1e300);
  EXPECT_EQ(early.year, 1);
  EXPECT_EQ(early.month, 1);
  EXPECT_EQ(early.day, 1);
  // 460000.5 cannot be an Instant, but it still decodes as a calendar date: noon in the year 3159.
  DateTimeParts far = DecodeDateTime(460000.5);
  EXPECT_EQ(far.year, 3159);
  EXPECT_EQ(far.hour, 12);
}

TEST(DateTime, NowFollowsTheSystemClock) {
  // Now is bracketed by two system-clock readings converted the same way, so it may equal either
  // bound.
  TDateTime before = ToDateTime(system_clock::now());
  TDateTime now = Now();
  TDateTime after = ToDateTime(system_clock::now());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace tarvok
