#pragma once
// The value behind a spin edit: a whole number shown as text, with a least
// and a greatest value, the step of its arrows, and what happens when it
// reaches an end. The text is what the user typed; it may stand outside the
// range (or be no number at all) until the field is left.
//
// The time fields keep their minimum -1 and maximum 60 (or 1000) only as
// turning points: reaching one turns the field over to the other end, so that
// stepping past 59 gives 0 and stepping below 0 gives 59.

#include <cstdint>
#include <string>

namespace tarvok {

enum class TSpinWrap {
  kNone,
  // The step editor's fields: a value at or beyond the maximum becomes
  // minimum + 1, then one at or below the minimum becomes maximum - 1; a
  // typed 75 minutes becomes 0 at once.
  kPastEnds,
  // The time dialog's fields: only a value exactly at an end turns over; a
  // typed 75 stays until the field is left (and clamped to 60, which turns).
  kAtEnds,
};

class TSpinValue {
 public:
  TSpinValue(int32_t minimum, int32_t maximum, int32_t increment = 1, TSpinWrap wrap = TSpinWrap::kNone);

  int32_t Minimum() const { return minimum_; }
  int32_t Maximum() const { return maximum_; }
  int32_t Increment() const { return increment_; }

  const std::string& Text() const { return text_; }
  // The text as a whole number; the minimum when it is not one (an empty
  // text, "-", a number beyond 32 bits).
  int32_t Value() const;

  // A value set through the control (arrows, auto-change, a load): clamped to
  // the range, then turned over at an end.
  void SetValue(int64_t value);
  // Typed text, kept as it is; a non-empty text that reaches an end turns
  // over as the wrap rule says.
  void Type(std::string text);
  // The arrows and the Up/Down keys: `steps` increments up (or down).
  void StepBy(int steps);
  // The field loses focus: an empty text becomes 0, and a typed value
  // outside the range is clamped (and turned over).
  void Leave();

 private:
  void TurnOver();

  int32_t minimum_;
  int32_t maximum_;
  int32_t increment_;
  TSpinWrap wrap_;
  std::string text_ = "0";
};

}  // namespace tarvok
