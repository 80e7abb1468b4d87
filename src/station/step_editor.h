#pragma once
// The group "State of step's" of the window without its widgets: the four
// time fields a new step's offset is taken from, the four "+/-" boxes that
// advance them with each Add and take them back with each Delete, and the
// caption of the register box. The pattern is the station's EditDisplay(),
// the register box itself Settings().controlRegisterChosen.

#include <array>
#include <string>

#include "engine/step_time_dialog.h"

namespace tarvok {

struct TStepEditor {
  enum Field { kHours, kMinutes, kSeconds, kMilliseconds, kFieldCount };

  // Stepping a field past its end turns it over at once (59 + 1 = 0).
  TTimeSpinFields fields{TSpinWrap::kPastEnds};
  // The "+/-" boxes, one per field.
  std::array<bool, kFieldCount> autoChange{};
  // "Data" until the first click on any box that shares its handler (the
  // register box, the "+/-" boxes, "On |"); then what the register box says.
  std::string registerBoxText = "Data";

  TSpinValue& FieldValue(Field field) { return *fields.All()[field]; }

  // Add (+1) or Delete (-1): each checked box moves its own field by one
  // (milliseconds by 100) through the field's set-value rule, clamped and
  // then turned over; nothing carries into the next field.
  void AutoChange(int direction);
  // The offset from the program start the fields give, as a StartTime (<= 0).
  double StartTime() const { return -static_cast<double>(fields.Seconds()); }
};

}  // namespace tarvok
