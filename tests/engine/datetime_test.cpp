#include "engine/datetime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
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

TEST(DateTime, NowFollowsTheSystemClock) {
  TDateTime before = ToDateTime(system_clock::now());
  TDateTime now = Now();
  TDateTime after = ToDateTime(system_clock::now());
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace tarvok
