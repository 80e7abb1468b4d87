#pragma once
// A timer and a clock under the test's control: the scheduler is driven step by
// step, exactly as the timer thread would drive it, but without real waiting.

#include <functional>
#include <utility>
#include <vector>

#include "engine/datetime.h"
#include "engine/timer.h"

namespace tarvok::test {

struct ManualClock {
  Instant now = ToInstant(46000.5);  // an arbitrary noon, local time
  void Advance(double seconds) { now = AddSeconds(now, seconds); }
  TDateTime Local() const { return ToDateTime(now); }
  void SetLocal(TDateTime local) { now = ToInstant(local); }
  // The program's clock.
  std::function<Instant()> Function() {
    return [this] { return now; };
  }
  // The station's wall clock.
  std::function<TDateTime()> LocalFunction() {
    return [this] { return Local(); };
  }
};

class ManualTimer final : public ITimer {
 public:
  static constexpr double kWakeLatencySeconds = 1e-5;

  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  void SetInterval(double seconds) override {
    interval_ = seconds;
    due_ = kNoDueTime;
  }
  void SetDueTime(Instant due) override { due_ = due; }
  void SetOnTimer(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

  // As on the real thread, a due time the clock cannot represent never comes.
  bool Armed() const { return enabled_ && due_ != kNoDueTime && IsRepresentableInstant(due_); }
  bool Enabled() const { return enabled_; }
  Instant Due() const { return due_; }

  // The thread's wake-up: moves the clock just past the due time (never
  // backwards; a real wake-up is never exact) and calls OnTimer. False when
  // the thread would be asleep.
  bool Fire(ManualClock& clock) {
    if (!Armed() || !onTimer_) return false;
    Instant woken = AddSeconds(due_, kWakeLatencySeconds);
    if (clock.now < woken) clock.now = woken;
    onTimer_();
    return true;
  }

 private:
  bool enabled_ = false;
  double interval_ = 0;
  Instant due_ = kNoDueTime;
  std::function<void()> onTimer_;
};

}  // namespace tarvok::test
