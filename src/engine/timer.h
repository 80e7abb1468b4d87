#pragma once
// What the program needs from the thread that wakes it: a due time (absolute,
// local wall clock) or a repeat interval, an enable switch, and a callback.
// A due time the clock cannot represent (IsRepresentableDateTime) never comes:
// the timer then waits with nothing armed until it is given another time.

#include <functional>

#include "engine/datetime.h"

namespace tarvok {

class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetInterval(double seconds) = 0;
  virtual void SetDueTime(TDateTime due) = 0;
  // Bound once, before the timer is first enabled.
  virtual void SetOnTimer(std::function<void()> onTimer) = 0;
};

}  // namespace tarvok
