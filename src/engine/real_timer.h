#pragma once
// The program's worker thread. It sleeps until an absolute due time (or for a
// relative interval), calls OnTimer on its own thread, and repeats while it is
// enabled and has something to wait for. With nothing to do it blocks and uses
// no processor time; so does a due time the clock cannot represent, or an
// interval too long to end within the clock's span: such a time never comes.

#include <sys/timerfd.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/timer.h"

namespace tarvok {

class TRealTimer final : public ITimer {
 public:
  // Reports a failure of the system timer: title "error", the system's text.
  // Called on the timer thread; must not block on the main thread.
  using ErrorHandler = std::function<void(const std::string& title, const std::string& text)>;
  // Arms the timer descriptor; replaceable so that tests can make it fail.
  using ArmFunction = std::function<int(int fd, int flags, const itimerspec* spec)>;

  explicit TRealTimer(ErrorHandler onError = {}, ArmFunction arm = {});
  ~TRealTimer() override;

  TRealTimer(const TRealTimer&) = delete;
  TRealTimer& operator=(const TRealTimer&) = delete;

  void SetEnabled(bool enabled) override;
  void SetInterval(double seconds) override;
  void SetDueTime(Instant due) override;
  void SetOnTimer(std::function<void()> onTimer) override;

  bool Enabled() const { return FEnabled.load(); }
  // Asleep: the thread has nothing to do and blocks until it is woken.
  bool Suspended() const;
  // Kernel thread id, for measurements of the thread's own cost.
  pid_t ThreadId() const { return FThreadId.load(); }
  // Whether the thread got the real-time policy while it was active.
  bool RealTimeGranted() const { return FRealTime.load(); }

 private:
  // Unfinished: the plain time-out that stands in for a failed arm is shorter
  // than the wait.
  enum class WaitEnd { Expired, Cancelled, ClockChanged, Unfinished };

  void Execute();
  void WorkLoop();
  WaitEnd Wait(const itimerspec& spec, int flags, double seconds);
  bool HasTime() const;
  bool OnTimerThread() const { return std::this_thread::get_id() == FThread.get_id(); }
  // The three below expect FMutex held through `lock`.
  void Resume();
  void CancelWait();
  void AfterTimeChange(std::unique_lock<std::mutex>& lock, bool comes);
  void ReportError(int error);
  void SetActivePriority(bool active);

  std::atomic<bool> FEnabled{false};
  std::atomic<double> FInterval{0};
  std::atomic<Instant> FDueTime{kNoDueTime};
  std::function<void()> OnTimer;
  ErrorHandler FOnError;
  ArmFunction FArm;

  int FTimerHandle = -1;  // timerfd; -1 if it could not be created
  int FWakeHandle = -1;   // eventfd that cancels a wait

  // Hand-shake between the caller and the thread.
  mutable std::mutex FMutex;
  std::condition_variable FStateChanged;
  bool FSuspended = true;
  bool FRunning = false;
  bool FWaiting = false;
  bool FCancelPending = false;
  bool FTerminated = false;
  unsigned FWaitsEnded = 0;

  std::atomic<pid_t> FThreadId{0};
  std::atomic<bool> FRealTime{false};
  bool FRealTimeDenied = false;  // timer thread only
  std::thread FThread;
};

}  // namespace tarvok
