#include "engine/time_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvok {
namespace {

TEST(SplitOffset, FieldsShowHoursAndMinutesOnlyWhenNeeded) {
  struct Case {
    double seconds;
    const char* hours;
    const char* minutes;
    const char* secs;
    const char* millis;
  };
  const Case cases[] = {
      {0, "", "", "00", ".000"},
      {59.5, "", "", "59", ".500"},
      {60, "", "01:", "00", ".000"},
      {3600, "1:", "00:", "00", ".000"},  // minutes shown because the hours are not zero
      {3723.25, "1:", "02:", "03", ".250"},
      {1.5, "", "", "01", ".500"},
      {360000, "100:", "00:", "00", ".000"},  // hours are not limited to two digits
      {0.0625, "", "", "00", ".062"},       // 62.5 ms: a tie goes to the even neighbour
      {0.1875, "", "", "00", ".188"},       // 187.5 ms: and up when that one is even
      {59.9999, "", "01:", "00", ".000"},   // 999.9 ms carries into the seconds
      {3599.9999, "1:", "00:", "00", ".000"},
  };
  for (const Case& c : cases) {
    auto fields = SplitOffset(c.seconds);
    ASSERT_TRUE(fields) << c.seconds;
    EXPECT_EQ(fields->hours, c.hours) << c.seconds;
    EXPECT_EQ(fields->minutes, c.minutes) << c.seconds;
    EXPECT_EQ(fields->seconds, c.secs) << c.seconds;
    EXPECT_EQ(fields->milliseconds, c.millis) << c.seconds;
  }
  EXPECT_EQ(SplitOffset(3723.25)->Joined(), "1:02:03.250");
}

TEST(SplitOffset, ValuesWithoutFieldsAreRefused) {
  const double refused[] = {-0.001, -60, std::nan(""), std::numeric_limits<double>::infinity(), 1e15,
                            1e300};
  for (double value : refused) EXPECT_FALSE(SplitOffset(value)) << value;
  ASSERT_TRUE(SplitOffset(1e14));
  EXPECT_EQ(SplitOffset(1e14)->hours, "27777777777:");
}

TEST(MomentText, DateAndTimeOfDayInIsoForm) {
  TDateTime worked = 46362.541666667;  // 2026-12-06 13:00
  EXPECT_EQ(DateText(worked), "2026-12-06");
  EXPECT_EQ(TimeText(worked), "13:00:00");
  TDateTime withMillis = EncodeDateTime({2026, 12, 6, 13, 5, 9, 250'900});
  EXPECT_EQ(TimeText(withMillis), "13:05:09");
  EXPECT_EQ(TimeText(withMillis, true), "13:05:09.250");  // truncated, not rounded
  EXPECT_EQ(TimeText(0.5), "12:00:00");                    // a time of day without a date
  EXPECT_EQ(DateText(EncodeDateTime({9999, 12, 31, 23, 59, 59})), "9999-12-31");
  EXPECT_EQ(DateText(EncodeDateTime({1, 1, 1})), "0001-01-01");
}

TEST(MomentText, ValuesOutsideTheCalendarGiveNoText) {
  const double outside[] = {std::nan(""), 1e300, -1e300, 2958466.0, -693594.0};
  for (double value : outside) {
    EXPECT_EQ(DateText(value), "") << value;
    EXPECT_EQ(TimeText(value), "") << value;
  }
}

}  // namespace
}  // namespace tarvok
