/*
 * Checks the conversions between a count of seconds and hour, minute, second and millisecond
 * fields. It also checks TTimeDialogModel, which takes a start, a repeat interval and a count
 * through Load, shows them on a simple and an advanced page of spin fields and switches, and gives
 * them back through Results. A negative start loads as an offset in seconds, 0.5 as a time of day,
 * and a value carrying a whole day number as a date and time. Each kind sets which switches are on
 * and enabled. Results reads the fields as they stand, typed text included, and the current page
 * decides which fields count.
 */
#include "engine/step_time_dialog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvok {
namespace {

constexpr int32_t kToday = 46000;  // 2025-12-09

// Reads the four spin fields' values as they stand, unclamped typed text included, for comparison
// with a TTimeFields.
TTimeFields Shown(const TTimeSpinFields& fields) {
  return {fields.hours.Value(), fields.minutes.Value(), fields.seconds.Value(), fields.milliseconds.Value()};
}

// Milliseconds are rounded half to even and carry into the seconds. Negative and NaN inputs give
// all zeros, and hours are not wrapped at 24, so 31536000 s gives 8760 hours.
TEST(SplitSeconds, WholeSecondsAndRoundedMillisecondsWithCarry) {
  struct Case {
    double seconds;
    TTimeFields fields;
  };
  const Case cases[] = {
      {3723.25, {1, 2, 3, 250}},
      {90.5, {0, 1, 30, 500}},
      {0, {0, 0, 0, 0}},
      {0.0625, {0, 0, 0, 62}},     // a tie goes to the even neighbour
      {0.1875, {0, 0, 0, 188}},
      {5.9996, {0, 0, 6, 0}},      // 999.6 ms carries into the seconds
      {3599.9999, {1, 0, 0, 0}},
      {31536000, {8760, 0, 0, 0}},
      {-1, {0, 0, 0, 0}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSeconds(c.seconds), c.fields) << c.seconds;
}

// The result is compared after a cast to double. For example, 8760:59:59.999 is 31536000 + 3540 +
// 59 + 0.999 = 31539599.999.
TEST(FieldSeconds, WholeSecondsAsAnIntegerAndExactQuarterMilliseconds) {
  EXPECT_EQ(static_cast<double>(FieldSeconds(1, 2, 3, 250)), 3723.25);
  EXPECT_EQ(static_cast<double>(FieldSeconds(0, 1, 30, 500)), 90.5);
  EXPECT_EQ(static_cast<double>(FieldSeconds(8760, 59, 59, 999)), 31539599.999);
  // A field that reads as its minimum (text that is not a number) counts as -1.
  EXPECT_EQ(static_cast<double>(FieldSeconds(1, -1, 0, 0)), 3540);
}

// A fresh model is on the advanced page with an offset start and no repeat. Its iterations field
// shows "0", which counts as endless.
TEST(TimeDialogModel, StartsAdvancedWithAnOffsetWithoutRepeatAndEveryFieldZero) {
  TTimeDialogModel dialog(kToday);
  EXPECT_EQ(dialog.CurrentPage(), TTimeDialogModel::kAdvancedPage);
  EXPECT_FALSE(dialog.ExactStart());
  EXPECT_FALSE(dialog.UseDay());
  EXPECT_FALSE(dialog.Repeat());
  EXPECT_EQ(dialog.Day(), kToday);
  for (const TTimeSpinFields* fields : {&dialog.simpleFields, &dialog.startFields, &dialog.repeatFields}) {
    EXPECT_EQ(Shown(*fields), TTimeFields{});
  }
  EXPECT_EQ(dialog.iterations.Text(), "0");
  EXPECT_TRUE(dialog.EndlessShown());
  EXPECT_EQ(dialog.Results(), TStepTimes{});
}

TEST(TimeDialogModel, AnOffsetOpensOnBothPagesAndComesBackUnchanged) {
  TTimeDialogModel dialog(kToday);
  // A negative start is an offset: its magnitude fills both the simple and start fields, and the
  // day and repeat controls stay disabled.
  dialog.Load({-3723.25, 0, 0});
  EXPECT_EQ(dialog.CurrentPage(), TTimeDialogModel::kAdvancedPage);
  EXPECT_FALSE(dialog.ExactStart());
  EXPECT_FALSE(dialog.UseDay());
  EXPECT_FALSE(dialog.UseDayEnabled());
  EXPECT_FALSE(dialog.DayEnabled());
  EXPECT_FALSE(dialog.Repeat());
  EXPECT_FALSE(dialog.RepeatFieldsEnabled());
  EXPECT_EQ(Shown(dialog.simpleFields), (TTimeFields{1, 2, 3, 250}));
  EXPECT_EQ(Shown(dialog.startFields), (TTimeFields{1, 2, 3, 250}));
  EXPECT_EQ(dialog.Results(), (TStepTimes{-3723.25, 0, 0}));
}

TEST(TimeDialogModel, SimpleModeNeverRepeats) {
  TTimeDialogModel dialog(kToday);
  // Switching to the simple page drops the interval and the count from Results.
  dialog.Load({-3723.25, 90.5, 3});
  EXPECT_EQ(dialog.Results(), (TStepTimes{-3723.25, 90.5, 3}));
  dialog.SetPage(TTimeDialogModel::kSimplePage);
  EXPECT_EQ(dialog.Results(), (TStepTimes{-3723.25, 0, 0}));
  // The simple page's own fields count, not the advanced ones.
  dialog.startFields.seconds.SetValue(9);
  dialog.simpleFields.hours.SetValue(0);
  // Only the simple hours changed, leaving 2 min 3.25 s, so the offset is -123.25.
  EXPECT_EQ(dialog.Results().start, -123.25);
}

TEST(TimeDialogModel, ATimeOfDayOpensAsAnExactStartWithoutADay) {
  TTimeDialogModel dialog(kToday);
  // Half a day opens as 12:00 with Use Day enabled but off, and the picker keeps today.
  dialog.Load({0.5, 0, 0});
  EXPECT_TRUE(dialog.ExactStart());
  EXPECT_FALSE(dialog.UseDay());
  EXPECT_TRUE(dialog.UseDayEnabled());
  EXPECT_FALSE(dialog.DayEnabled());
  EXPECT_EQ(dialog.Day(), kToday);
  EXPECT_EQ(Shown(dialog.startFields), (TTimeFields{12, 0, 0, 0}));
  EXPECT_EQ(Shown(dialog.simpleFields), (TTimeFields{12, 0, 0, 0}));
  EXPECT_EQ(dialog.Results().start, 0.5);

  // Midnight at the end of the day is 24:00, not an offset of 0.
  dialog.Load({1.0, 0, 0});
  EXPECT_EQ(Shown(dialog.startFields), (TTimeFields{24, 0, 0, 0}));
  EXPECT_EQ(dialog.Results().start, 1.0);
}

TEST(TimeDialogModel, ADateAndTimeOpensWithTheDayAndComesBackOnThePickersDay) {
  TTimeDialogModel dialog(kToday);
  const double ofDay = (13 * 3600 + 5 * 60 + 9.25) / 86400.0;
  // The whole part, 45000, becomes the picker's day and the fraction becomes 13:05:09.250.
  const double start = 45000 + ofDay;
  dialog.Load({start, 0, 0});
  EXPECT_EQ(dialog.CurrentPage(), TTimeDialogModel::kAdvancedPage);
  EXPECT_TRUE(dialog.ExactStart());
  EXPECT_TRUE(dialog.UseDay());
  EXPECT_TRUE(dialog.DayEnabled());
  EXPECT_EQ(dialog.Day(), 45000);
  // The quarter millisecond keeps a value stored a hair low on its millisecond.
  EXPECT_EQ(Shown(dialog.startFields), (TTimeFields{13, 5, 9, 250}));
  EXPECT_DOUBLE_EQ(dialog.Results().start, start);

  // Moving the picker one day moves Results by exactly one day.
  dialog.SetDay(45001);
  EXPECT_DOUBLE_EQ(dialog.Results().start, start + 1);
  // Without "Use Day" the same fields are a time of day.
  dialog.SetUseDay(false);
  EXPECT_FALSE(dialog.DayEnabled());
  EXPECT_DOUBLE_EQ(dialog.Results().start, ofDay);
}

TEST(TimeDialogModel, HoursBeyondADayWithoutADayGiveMoreThanOneDay) {
  TTimeDialogModel dialog(kToday);
  dialog.ChooseExactStart();
  dialog.startFields.hours.SetValue(30);
  // 30 hours without a day give 30 / 24 = 1.25 days.
  EXPECT_EQ(dialog.Results().start, 1.25);
}

TEST(TimeDialogModel, StartSwitchesFollowEachOther) {
  TTimeDialogModel dialog(kToday);
  // Use Day is only taken while the start is exact, and choosing an offset switches it off and
  // disables it again.
  dialog.SetUseDay(true);  // disabled while the start is an offset
  EXPECT_FALSE(dialog.UseDay());
  dialog.ChooseExactStart();
  EXPECT_TRUE(dialog.UseDayEnabled());
  EXPECT_FALSE(dialog.UseDay());
  dialog.SetUseDay(true);
  EXPECT_TRUE(dialog.DayEnabled());
  dialog.ChooseOffsetStart();
  EXPECT_FALSE(dialog.UseDay());
  EXPECT_FALSE(dialog.UseDayEnabled());
  EXPECT_FALSE(dialog.DayEnabled());
  dialog.startFields.minutes.SetValue(2);
  // Two minutes as an offset give -120.
  EXPECT_EQ(dialog.Results().start, -120);
}

TEST(TimeDialogModel, ARepeatIntervalOpensWithRepeatAndItsFields) {
  TTimeDialogModel dialog(kToday);
  dialog.SetPage(TTimeDialogModel::kSimplePage);
  // A nonzero interval moves the dialog to the advanced page even from the simple one, and
  // switches Repeat on.
  dialog.Load({-1, 90.5, 0});
  EXPECT_EQ(dialog.CurrentPage(), TTimeDialogModel::kAdvancedPage);
  EXPECT_TRUE(dialog.Repeat());
  EXPECT_TRUE(dialog.RepeatFieldsEnabled());
  EXPECT_EQ(Shown(dialog.repeatFields), (TTimeFields{0, 1, 30, 500}));
  EXPECT_TRUE(dialog.EndlessShown());
  EXPECT_EQ(dialog.Results(), (TStepTimes{-1, 90.5, 0}));

  dialog.iterations.SetValue(3);
  EXPECT_FALSE(dialog.EndlessShown());
  dialog.SetRepeat(false);
  // With Repeat off, the repeat interval reads as 0 whatever the fields hold.
  EXPECT_EQ(dialog.ReadRepeatInterval(), 0);
  // A count beyond the field is shown as its greatest value.
  dialog.Load({-1, 0, 5000});
  EXPECT_FALSE(dialog.Repeat());
  EXPECT_EQ(Shown(dialog.repeatFields), TTimeFields{});
  EXPECT_EQ(dialog.iterations.Text(), "999");
}

TEST(TimeDialogModel, OkUsesTypedValuesAsTheyStand) {
  TTimeDialogModel dialog(kToday);
  dialog.startFields.minutes.Type("75");  // not clamped until the field is left
  // The typed 75 counts as 75 × 60 = 4500 s of offset.
  EXPECT_EQ(dialog.Results().start, -4500);
  dialog.startFields.minutes.Leave();  // clamped to 60, which turns to 0
  EXPECT_EQ(dialog.Results().start, 0);
}

TEST(TimeDialogModel, NowIsAnExactStartOnTodayAtTheCurrentTime) {
  TTimeDialogModel dialog(kToday);
  // 12 h and 1.5 s past the start of today give an exact start with Use Day on and fields
  // 12:00:01.500.
  dialog.TakeNow(kToday + (12 * 3600 + 1.5) / 86400.0);
  EXPECT_TRUE(dialog.ExactStart());
  EXPECT_TRUE(dialog.UseDay());
  EXPECT_EQ(dialog.Day(), kToday);
  EXPECT_EQ(Shown(dialog.startFields), (TTimeFields{12, 0, 1, 500}));
}

}  // namespace
}  // namespace tarvok
