#include "engine/datetime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

namespace tarvok {
namespace {

using namespace std::chrono;

// Runs a test body in a given time zone and restores the process's own.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old, hadZone_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (hadZone_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

TEST(DateTime, CalendarFieldsOfTheWorkedExample) {
  DateTimeParts p = DecodeDateTime(46362.541666667);
  EXPECT_EQ(p.year, 2026);
  EXPECT_EQ(p.month, 12);
  EXPECT_EQ(p.day, 6);
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.minute, 0);
  EXPECT_EQ(p.second, 0);
  EXPECT_EQ(EncodeDateTime({1899, 12, 30}), 0.0);
  EXPECT_EQ(EncodeDateTime({1970, 1, 1}), kUnixEpochDays);
  DateTimeParts micro{2026, 3, 1, 23, 59, 59, 999'999};
  DateTimeParts back = DecodeDateTime(EncodeDateTime(micro));
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.second, 59);
  EXPECT_EQ(back.microsecond, 999'999);
}

TEST(DateTime, InstantsInUtc) {
  ZoneGuard zone("UTC0");
  EXPECT_EQ(ToDateTime(Instant{}), kUnixEpochDays);
  Instant noon = Instant{seconds{86400 * 20000 + 43200} + microseconds{250}};
  TDateTime value = ToDateTime(noon);
  EXPECT_DOUBLE_EQ(value, kUnixEpochDays + 20000.5 + 250e-6 / 86400);
  EXPECT_EQ(duration_cast<microseconds>(ToInstant(value) - noon).count(), 0);
}

TEST(DateTime, LocalTimeKeepsItsWallClockAcrossDaylightSaving) {
  ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2026-03-29: clocks go from 02:00 to 03:00.
  Instant before = ToInstant(EncodeDateTime({2026, 3, 28, 13, 0, 0}));
  Instant after = ToInstant(EncodeDateTime({2026, 3, 29, 13, 0, 0}));
  EXPECT_EQ(duration_cast<hours>(after - before).count(), 23);
  DateTimeParts p = DecodeDateTime(ToDateTime(after));
  EXPECT_EQ(p.hour, 13);
  EXPECT_EQ(p.day, 29);
  // 13:00 local in summer is 11:00 UTC.
  auto utcHour = duration_cast<hours>(after.time_since_epoch()).count() % 24;
  EXPECT_EQ(utcHour, 11);
  // And back in autumn.
  Instant october = ToInstant(EncodeDateTime({2026, 10, 25, 13, 0, 0}));
  EXPECT_EQ(duration_cast<hours>(october.time_since_epoch()).count() % 24, 12);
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
      EXPECT_EQ(instant, c.value < 0 ? Instant::min() : Instant::max());
    }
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
  DateTimeParts late = DecodeDateTime(kInf);
  EXPECT_EQ(late.year, 10000);
  EXPECT_EQ(late.month, 1);
  DateTimeParts early = DecodeDateTime(-1e300);
  EXPECT_EQ(early.year, 1);
  EXPECT_EQ(early.month, 1);
  EXPECT_EQ(early.day, 1);
  DateTimeParts far = DecodeDateTime(460000.5);
  EXPECT_EQ(far.year, 3159);
  EXPECT_EQ(far.hour, 12);
}

TEST(DateTime, NowFollowsTheSystemClock) {
  TDateTime before = ToDateTime(system_clock::now());
  TDateTime now = Now();
  TDateTime after = ToDateTime(system_clock::now());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace tarvok
