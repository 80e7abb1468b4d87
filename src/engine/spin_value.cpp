#include "engine/spin_value.h"

#include <algorithm>
#include <charconv>

namespace tarvok {

TSpinValue::TSpinValue(int32_t minimum, int32_t maximum, int32_t increment, TSpinWrap wrap)
    : minimum_(minimum), maximum_(maximum), increment_(increment), wrap_(wrap) {
  SetValue(0);
}

int32_t TSpinValue::Value() const {
  const char* first = text_.data();
  const char* last = first + text_.size();
  // A leading "+" is a sign as good as "-"; from_chars takes only the latter.
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return minimum_;
  }
  if (first == last) return minimum_;
  int32_t value = 0;
  auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last) return minimum_;
  return value;
}

void TSpinValue::SetValue(int64_t value) {
  text_ = std::to_string(std::clamp<int64_t>(value, minimum_, maximum_));
  TurnOver();
}

void TSpinValue::Type(std::string text) {
  text_ = std::move(text);
  TurnOver();
}

void TSpinValue::StepBy(int steps) { SetValue(int64_t{Value()} + int64_t{steps} * increment_); }

void TSpinValue::Leave() {
  if (text_.empty()) SetValue(0);
  int32_t value = Value();
  if (std::clamp(value, minimum_, maximum_) != value) SetValue(value);
}

void TSpinValue::TurnOver() {
  if (wrap_ == TSpinWrap::kNone || text_.empty()) return;
  // Each setting below is itself a change that would turn over again; the
  // value it sets is never an end, so once is enough.
  bool past = wrap_ == TSpinWrap::kPastEnds;
  int32_t value = Value();
  if (past ? value >= maximum_ : value == maximum_) {
    text_ = std::to_string(minimum_ + 1);
    value = minimum_ + 1;
  }
  if (past ? value <= minimum_ : value == minimum_) text_ = std::to_string(maximum_ - 1);
}

}  // namespace tarvok
