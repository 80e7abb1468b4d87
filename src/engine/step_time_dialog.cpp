#include "engine/step_time_dialog.h"

#include <algorithm>
#include <cmath>

namespace tarvok {
namespace {

// Far beyond what the hours field holds (8760 h), and still exact in whole
// seconds of a double.
constexpr double kLongestSplit = 1e12;

// A quarter millisecond added to a time of day, so that a value stored a
// hair below a whole millisecond is not cut down to the one before.
constexpr double kQuarterMillisecond = 0.00025;

}  // namespace

TTimeFields SplitSeconds(double t) {
  if (!(t >= 0)) return {};
  t = std::min(t, kLongestSplit);
  double whole = std::trunc(t);
  // nearbyint rounds ties to even in the default rounding mode.
  auto ms = static_cast<int64_t>(std::nearbyint((t - whole) * 1000));
  auto s = static_cast<int64_t>(whole);
  if (ms == 1000) {
    ++s;
    ms = 0;
  }
  return {s / 3600, (s % 3600) / 60, s % 60, ms};
}

long double FieldSeconds(int64_t hours, int64_t minutes, int64_t seconds, int64_t milliseconds) {
  int64_t whole = hours * 3600 + minutes * 60 + seconds;
  return static_cast<long double>(whole) + static_cast<long double>(milliseconds) * 0.001L;
}

TTimeSpinFields::TTimeSpinFields(TSpinWrap wrap)
    : hours(0, 8760), minutes(-1, 60, 1, wrap), seconds(-1, 60, 1, wrap), milliseconds(-1, 1000, 50, wrap) {}

void TTimeSpinFields::Set(const TTimeFields& fields) {
  hours.SetValue(fields.hours);
  minutes.SetValue(fields.minutes);
  seconds.SetValue(fields.seconds);
  milliseconds.SetValue(fields.milliseconds);
}

long double TTimeSpinFields::Seconds() const {
  return FieldSeconds(hours.Value(), minutes.Value(), seconds.Value(), milliseconds.Value());
}

TTimeDialogModel::TTimeDialogModel(int32_t today) : today_(today), day_(today) {}

void TTimeDialogModel::SetStartTime(double value) {
  TTimeFields fields;
  if (value > 0) {
    // A time of day is the whole value, so that 1 (midnight at the end of
    // the day) shows as 24:00 and comes back as 1, not as an offset of 0.
    double ofDay = value > 1 ? value - std::trunc(value) : value;
    fields = SplitSeconds(ofDay * kSecondsPerDay + kQuarterMillisecond);
    ChooseExactStart();
    page_ = kAdvancedPage;
    if (value > 1) {
      SetUseDay(true);
      day_ = static_cast<int32_t>(std::trunc(std::min<double>(value, INT32_MAX)));
    } else {
      SetUseDay(false);
      day_ = today_;
    }
  } else {
    fields = SplitSeconds(-value);
    ChooseOffsetStart();
    day_ = today_;
  }
  simpleFields.Set(fields);
  startFields.Set(fields);
}

void TTimeDialogModel::SetRepeatInterval(double seconds) {
  if (seconds > 0) {
    page_ = kAdvancedPage;
    repeat_ = true;
    repeatFields.Set(SplitSeconds(seconds));
  } else {
    repeat_ = false;
    repeatFields.Set({});
  }
}

void TTimeDialogModel::SetIterations(int32_t count) { iterations.SetValue(count); }

void TTimeDialogModel::Load(const TStepTimes& times) {
  SetStartTime(times.start);
  SetRepeatInterval(times.interval);
  SetIterations(times.limit);
}

void TTimeDialogModel::ChooseOffsetStart() {
  exactStart_ = false;
  useDay_ = false;
  useDayEnabled_ = false;
}

void TTimeDialogModel::ChooseExactStart() {
  exactStart_ = true;
  useDayEnabled_ = true;
}

void TTimeDialogModel::SetUseDay(bool on) { useDay_ = on && useDayEnabled_; }

void TTimeDialogModel::SetRepeat(bool on) { repeat_ = on; }

double TTimeDialogModel::ReadStartTime() const {
  if (page_ == kSimplePage) return -static_cast<double>(simpleFields.Seconds());
  long double v = startFields.Seconds();
  if (!exactStart_) return -static_cast<double>(v);
  long double days = v / static_cast<long double>(kSecondsPerDay);
  if (useDay_) days += day_;
  return static_cast<double>(days);
}

double TTimeDialogModel::ReadRepeatInterval() const {
  if (!repeat_) return 0;
  return static_cast<double>(repeatFields.Seconds());
}

TStepTimes TTimeDialogModel::Results() const {
  TStepTimes times;
  times.start = ReadStartTime();
  if (page_ == kAdvancedPage) {
    times.interval = ReadRepeatInterval();
    times.limit = iterations.Value();
  }
  return times;
}

}  // namespace tarvok
