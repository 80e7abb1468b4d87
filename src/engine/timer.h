#pragma once
// What the program needs from the thread that wakes it: a due time (an
// instant on the system's real-time clock) or a repeat interval, an enable
// switch, and a callback. A due time outside the representable span
// (IsRepresentableInstant, e.g. the Instant::max() of a date too far off)
// never comes: the timer then waits with nothing armed until it is given
// another time.

#include <functional>

#include "engine/datetime.h"

namespace tarvok {

// No due time: the interval, if any, governs.
inline constexpr Instant kNoDueTime = Instant::min();

class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetInterval(double seconds) = 0;
  virtual void SetDueTime(Instant due) = 0;
  // Bound once, before the timer is first enabled.
  virtual void SetOnTimer(std::function<void()> onTimer) = 0;
};

// A timer that never fires: for programs that are only loaded and looked at.
class InertTimer final : public ITimer {
 public:
  void SetEnabled(bool) override {}
  void SetInterval(double) override {}
  void SetDueTime(Instant) override {}
  void SetOnTimer(std::function<void()>) override {}
};

}  // namespace tarvok
