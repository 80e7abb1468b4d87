#pragma once
// When a step fires, as the step editor and the time dialog show it: hours,
// minutes, seconds and milliseconds fields, turned to and from the step's
// encodings (StartTime: <= 0 a negated offset in seconds, (0, 1] a time of
// day, > 1 a date and time; Interval in seconds; Limit, 0 = endless).
//
// TTimeDialogModel is the dialog "Enter a Time " without its widgets: the
// page, the switches, the day and the thirteen spin values, and what OK
// makes of them. The window's dialog shows it and hands it the user's acts.

#include <array>
#include <cstdint>

#include "engine/datetime.h"
#include "engine/spin_value.h"

namespace tarvok {

// A step's three times, as the dialog loads and returns them.
struct TStepTimes {
  double start = 0;     // StartTime
  double interval = 0;  // Interval, 0 = no repetition
  int32_t limit = 0;    // Limit, 0 = endless
  bool operator==(const TStepTimes&) const = default;
};

struct TTimeFields {
  int64_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
  bool operator==(const TTimeFields&) const = default;
};

// t >= 0 seconds in fields: whole seconds truncated, the fraction rounded to
// milliseconds (ties to even). 999.5 ms and up carry into the seconds, so
// that a field never has to hold 1000. Negative or not a number: all 0.
TTimeFields SplitSeconds(double t);

// hours * 3600 + minutes * 60 + seconds summed as an integer, the
// milliseconds * 0.001 added in extended precision (so 3723.25 is exact).
long double FieldSeconds(int64_t hours, int64_t minutes, int64_t seconds, int64_t milliseconds);

// The four time fields of the step editor and of each group of the dialog:
// hours 0..8760 (never turning over); minutes and seconds -1..60,
// milliseconds -1..1000 with arrows of 50, turning over at the ends by `wrap`.
struct TTimeSpinFields {
  explicit TTimeSpinFields(TSpinWrap wrap);

  // Each through its set-value rule.
  void Set(const TTimeFields& fields);
  // The fields as they read now (text that is not a number as the minimum).
  long double Seconds() const;

  TSpinValue hours, minutes, seconds, milliseconds;
  std::array<TSpinValue*, 4> All() { return {&hours, &minutes, &seconds, &milliseconds}; }
};

class TTimeDialogModel {
 public:
  enum Page { kSimplePage, kAdvancedPage };

  // The dialog as each edit starts: "Advanced Mode", "Program start offset",
  // "Do not repeat", "Use Day" unchecked, every field 0. `today` is the day
  // the day picker shows until a date is loaded (days since 1899-12-30).
  explicit TTimeDialogModel(int32_t today);

  // Loading a step, in this order.
  void SetStartTime(double value);
  void SetRepeatInterval(double seconds);
  void SetIterations(int32_t count);
  void Load(const TStepTimes& times);

  // The user's acts.
  void SetPage(Page page) { page_ = page; }
  void ChooseOffsetStart();  // "Program start offset"
  void ChooseExactStart();   // "Start at exact date time"
  void SetUseDay(bool on);   // "Use Day"
  void SetDay(int32_t day) { day_ = day; }
  void SetRepeat(bool on);   // "repeat" (true) or "Do not repeat"
  // "Now": the start becomes the current date and time.
  void TakeNow(TDateTime now) { SetStartTime(now); }

  double ReadStartTime() const;
  double ReadRepeatInterval() const;
  // "OK": what the step gets. "Simple Mode" never repeats.
  TStepTimes Results() const;

  Page CurrentPage() const { return page_; }
  bool ExactStart() const { return exactStart_; }
  bool UseDay() const { return useDay_; }
  bool UseDayEnabled() const { return useDayEnabled_; }
  // The day picker and "Now" follow "Use Day".
  bool DayEnabled() const { return useDay_; }
  int32_t Day() const { return day_; }
  bool Repeat() const { return repeat_; }
  // The repeat fields and "Iterations" are enabled exactly when "repeat" is.
  bool RepeatFieldsEnabled() const { return repeat_; }
  // "endless loop" shows beside an "Iterations" of 0.
  bool EndlessShown() const { return iterations.Value() == 0; }

  TTimeSpinFields simpleFields{TSpinWrap::kAtEnds};  // "Simple Mode": the offset
  TTimeSpinFields startFields{TSpinWrap::kAtEnds};   // "Start Time"
  TTimeSpinFields repeatFields{TSpinWrap::kAtEnds};  // "Repeat"
  TSpinValue iterations{0, 999};                     // "Iterations"

 private:
  int32_t today_;
  Page page_ = kAdvancedPage;
  bool exactStart_ = false;
  bool useDay_ = false;
  bool useDayEnabled_ = false;
  int32_t day_;
  bool repeat_ = false;
};

}  // namespace tarvok
