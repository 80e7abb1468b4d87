#include "engine/spin_value.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvok {
namespace {

TSpinValue Minutes(TSpinWrap wrap) { return TSpinValue(-1, 60, 1, wrap); }
TSpinValue Milliseconds(TSpinWrap wrap) { return TSpinValue(-1, 1000, 50, wrap); }

TEST(SpinValue, ReadsTheTextAsAWholeNumberElseAsTheMinimum) {
  TSpinValue minutes = Minutes(TSpinWrap::kNone);
  EXPECT_EQ(minutes.Text(), "0");
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {"42", 42},  {"+5", 5},         {"-0", 0},   {"075", 75}, {"", -1},   {"-", -1},
      {"+", -1},   {"+-5", -1},       {"5-5", -1}, {"abc", -1}, {" 5", -1}, {"99999999999", -1},
      {"-7", -7},  {"2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    minutes.Type(c.text);
    EXPECT_EQ(minutes.Text(), c.text);  // no turning over without a wrap rule
    EXPECT_EQ(minutes.Value(), c.value) << '"' << c.text << '"';
  }
}

// The step editor's rule: at or beyond an end, at once.
TEST(SpinValue, PastEndsTurnsOverAsSoonAsAnEndIsReachedOrPassed) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {
      {"75", "0"},  {"60", "0"}, {"59", "59"}, {"0", "0"}, {"-1", "59"}, {"-5", "59"},
      {"", ""},     // an empty field waits for the leave
      {"-", "59"},  // not a number reads as the minimum, which turns over
  };
  for (const Case& c : cases) {
    TSpinValue minutes = Minutes(TSpinWrap::kPastEnds);
    minutes.Type(c.typed);
    EXPECT_EQ(minutes.Text(), c.shown) << '"' << c.typed << '"';
  }
}

// The time dialog's rule: only exactly at an end; beyond it the typed value
// stays until the field is left, and is then clamped to the end, which turns.
TEST(SpinValue, AtEndsTurnsOverOnlyExactlyAtAnEnd) {
  TSpinValue minutes = Minutes(TSpinWrap::kAtEnds);
  minutes.Type("75");
  EXPECT_EQ(minutes.Text(), "75");
  EXPECT_EQ(minutes.Value(), 75);
  minutes.Leave();
  EXPECT_EQ(minutes.Text(), "0");
  minutes.Type("-5");
  EXPECT_EQ(minutes.Value(), -5);
  minutes.Leave();
  EXPECT_EQ(minutes.Text(), "59");
  minutes.Type("60");
  EXPECT_EQ(minutes.Text(), "0");
  minutes.Type("-1");
  EXPECT_EQ(minutes.Text(), "59");
}

TEST(SpinValue, SetValueClampsThenTurnsOver) {
  for (TSpinWrap wrap : {TSpinWrap::kPastEnds, TSpinWrap::kAtEnds}) {
    struct Case {
      int64_t set;
      const char* shown;
    };
    // 950 + 100 is clamped to 1000 and gives 0; 50 - 100 is clamped to -1 and gives 999.
    for (Case c : {Case{1050, "0"}, Case{1000, "0"}, Case{-50, "999"}, Case{-1, "999"}, Case{500, "500"},
                   Case{int64_t{1} << 40, "0"}}) {
      TSpinValue ms = Milliseconds(wrap);
      ms.SetValue(c.set);
      EXPECT_EQ(ms.Text(), c.shown) << c.set;
    }
  }
  // Hours never turn over.
  TSpinValue hours(0, 8760);
  hours.SetValue(8761);
  EXPECT_EQ(hours.Text(), "8760");
  hours.SetValue(-1);
  EXPECT_EQ(hours.Text(), "0");
}

TEST(SpinValue, ArrowsStepByTheIncrementAndTurnOverAtTheEnds) {
  TSpinValue ms = Milliseconds(TSpinWrap::kPastEnds);
  ms.SetValue(900);
  ms.StepBy(1);
  EXPECT_EQ(ms.Text(), "950");
  ms.StepBy(1);  // 1000 turns to 0
  EXPECT_EQ(ms.Text(), "0");
  ms.StepBy(-1);  // -50, clamped to -1, turns to 999
  EXPECT_EQ(ms.Text(), "999");

  TSpinValue minutes = Minutes(TSpinWrap::kAtEnds);
  minutes.SetValue(59);
  minutes.StepBy(1);
  EXPECT_EQ(minutes.Text(), "0");
  minutes.StepBy(-1);
  EXPECT_EQ(minutes.Text(), "59");
  // A typed value beyond the range steps from where it is, clamped.
  minutes.Type("75");
  minutes.StepBy(1);
  EXPECT_EQ(minutes.Text(), "0");

  TSpinValue hours(0, 8760);
  hours.SetValue(8760);
  hours.StepBy(1);
  EXPECT_EQ(hours.Text(), "8760");
  hours.SetValue(0);
  hours.StepBy(-1);
  EXPECT_EQ(hours.Text(), "0");
}

TEST(SpinValue, LeavingAnEmptyFieldGivesZeroAndATypedValueIsClamped) {
  TSpinValue hours(0, 8760);
  hours.Type("");
  hours.Leave();
  EXPECT_EQ(hours.Text(), "0");
  hours.Type("99999");  // five characters fit: kept until the field is left
  EXPECT_EQ(hours.Value(), 99999);
  hours.Leave();
  EXPECT_EQ(hours.Text(), "8760");

  TSpinValue minutes = Minutes(TSpinWrap::kPastEnds);
  minutes.Type("");
  minutes.Leave();
  EXPECT_EQ(minutes.Text(), "0");

  // A range without 0: the empty field goes to 0, clamped to the least value.
  TSpinValue comPort(1, 6);
  EXPECT_EQ(comPort.Text(), "1");
  comPort.Type("");
  EXPECT_EQ(comPort.Value(), 1);
  comPort.Leave();
  EXPECT_EQ(comPort.Text(), "1");
  comPort.Type("9");
  comPort.Leave();
  EXPECT_EQ(comPort.Text(), "6");
  comPort.Type("x");
  comPort.Leave();
  EXPECT_EQ(comPort.Text(), "x");  // reads as 1, which is in range: nothing to clamp
  EXPECT_EQ(comPort.Value(), 1);
}

}  // namespace
}  // namespace tarvok
