#include "engine/real_timer.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace tarvok {
namespace {

// Real-time priority while active: above every normal thread, well below the
// kernel's own real-time threads.
constexpr int kActivePriority = 10;

// An interval longer than the clock's whole span never ends.
constexpr double kLongestWaitSeconds = 2 * kClockSpanDays * kSecondsPerDay;

bool DueComes(Instant due) { return IsRepresentableInstant(due); }
bool IntervalEnds(double seconds) { return seconds > 0 && seconds <= kLongestWaitSeconds; }

timespec ToTimespec(Instant instant) {
  using namespace std::chrono;
  auto ns = duration_cast<nanoseconds>(instant.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1'000'000'000;
    ts.tv_sec -= 1;
  }
  return ts;
}

int ToMilliseconds(double seconds) {
  double ms = std::nearbyint(seconds * 1000.0);
  if (!(ms > 0)) return 0;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

TRealTimer::TRealTimer(ErrorHandler onError, ArmFunction arm)
    : FOnError(std::move(onError)), FArm(std::move(arm)) {
  if (!FArm) {
    FArm = [](int fd, int flags, const itimerspec* spec) {
      return timerfd_settime(fd, flags, spec, nullptr);
    };
  }
  FTimerHandle = timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  FWakeHandle = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (FWakeHandle < 0) ReportError(errno);
  FThread = std::thread([this] { Execute(); });
}

TRealTimer::~TRealTimer() {
  SetEnabled(false);
  {
    std::lock_guard lock(FMutex);
    FTerminated = true;
    Resume();
  }
  FThread.join();
  if (FTimerHandle >= 0) close(FTimerHandle);
  if (FWakeHandle >= 0) close(FWakeHandle);
}

void TRealTimer::SetOnTimer(std::function<void()> onTimer) {
  std::lock_guard lock(FMutex);
  OnTimer = std::move(onTimer);
}

// A due time, when set, governs; the interval only without one.
bool TRealTimer::HasTime() const {
  Instant due = FDueTime.load();
  return due != kNoDueTime ? DueComes(due) : IntervalEnds(FInterval.load());
}

bool TRealTimer::Suspended() const {
  std::lock_guard lock(FMutex);
  return FSuspended;
}

void TRealTimer::Resume() {
  if (FSuspended) {
    FSuspended = false;
    FStateChanged.notify_all();
  }
}

void TRealTimer::CancelWait() {
  uint64_t one = 1;
  if (write(FWakeHandle, &one, sizeof one) == sizeof one) FCancelPending = true;
}

void TRealTimer::SetEnabled(bool enabled) {
  std::unique_lock lock(FMutex);
  if (enabled == FEnabled.load()) return;
  FEnabled = enabled;
  if (enabled) {
    if (HasTime() && FSuspended && !FRunning) Resume();
    return;
  }
  // From inside OnTimer the thread stops by itself once the handler returns.
  if (OnTimerThread()) return;
  // Otherwise return only once the thread is asleep, so that no OnTimer runs
  // after this call, including one that was under way.
  if (FWaiting && FRunning && !FSuspended) CancelWait();
  FStateChanged.wait(lock, [this] { return FSuspended || !FRunning; });
}

void TRealTimer::SetInterval(double seconds) {
  std::unique_lock lock(FMutex);
  if (FDueTime.load() == kNoDueTime && FInterval.load() == seconds) return;
  FInterval = seconds;
  FDueTime = kNoDueTime;  // an interval always replaces an absolute due time
  AfterTimeChange(lock, IntervalEnds(seconds));
}

void TRealTimer::SetDueTime(Instant due) {
  std::unique_lock lock(FMutex);
  if (due == FDueTime.load()) return;
  FDueTime = due;
  AfterTimeChange(lock, DueComes(due));
}

void TRealTimer::AfterTimeChange(std::unique_lock<std::mutex>& lock, bool comes) {
  if (!FEnabled.load()) return;
  if (comes) {
    // A wait under way keeps its end; the new time governs the next one.
    if (FSuspended && !FRunning) Resume();
    return;
  }
  if (FWaiting && FRunning && !FSuspended) {
    CancelWait();
    // Wait for the cancelled wait to end (or the thread to sleep); waiting for
    // sleep alone would never return while the other time still keeps it busy.
    unsigned ended = FWaitsEnded;
    FStateChanged.wait(lock, [&] { return FSuspended || !FRunning || FWaitsEnded != ended; });
  }
}

void TRealTimer::Execute() {
  FThreadId = static_cast<pid_t>(gettid());
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  std::unique_lock lock(FMutex);
  for (;;) {
    FStateChanged.wait(lock, [this] { return !FSuspended || FTerminated; });
    if (FTerminated) return;
    FRunning = true;
    lock.unlock();
    SetActivePriority(true);
    for (;;) {
      WorkLoop();
      lock.lock();
      // Decided under the lock, so that an enable or a due time set just now
      // is not lost between the loop's last look and going to sleep.
      if (!FTerminated && FEnabled.load() && HasTime()) {
        lock.unlock();
        continue;
      }
      break;
    }
    FRunning = false;
    FSuspended = true;
    FStateChanged.notify_all();
    lock.unlock();
    SetActivePriority(false);
    lock.lock();
  }
}

void TRealTimer::WorkLoop() {
  while (FEnabled.load() && HasTime()) {
    WaitEnd end = WaitEnd::Expired;
    Instant due = FDueTime.load();  // read afresh: the handler may have set a new one
    itimerspec spec{};
    if (due != kNoDueTime) {
      if (!DueComes(due)) continue;  // changed since the loop's look: look again
      double seconds = SecondsBetween(std::chrono::system_clock::now(), due);
      // The wait in 100 ns units; a due time reached or passed fires at once.
      double units = seconds < 0 ? 0 : std::nearbyint(seconds * 1e7);
      if (units != 0) {
        spec.it_value = ToTimespec(due);
        end = Wait(spec, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, seconds);
      }
    } else {
      double seconds = FInterval.load();
      if (!IntervalEnds(seconds)) continue;
      auto units = static_cast<int64_t>(std::nearbyint(seconds * 1e7));
      if (units != 0) {
        spec.it_value.tv_sec = static_cast<time_t>(units / 10'000'000);
        spec.it_value.tv_nsec = static_cast<long>(units % 10'000'000 * 100);
        end = Wait(spec, 0, seconds);
      }
    }
    // The wall clock was set, or the wait is not over: work it out again.
    if (end == WaitEnd::ClockChanged || end == WaitEnd::Unfinished) continue;
    if (FEnabled.load() && HasTime() && OnTimer) OnTimer();
  }
}

TRealTimer::WaitEnd TRealTimer::Wait(const itimerspec& spec, int flags, double seconds) {
  {
    std::lock_guard lock(FMutex);
    // Disabled or cleared between the loop's look and now: do not wait.
    if (!FEnabled.load() || !HasTime()) return WaitEnd::Cancelled;
    FWaiting = true;
  }
  bool armed = false;
  int timeoutMs = -1;
  bool partial = false;
  if (FTimerHandle >= 0 && FArm(FTimerHandle, flags, &spec) == 0) {
    armed = true;
  } else {
    // Without the timer, a plain time-out of the expected wait does the job.
    if (FTimerHandle >= 0) ReportError(errno);
    timeoutMs = ToMilliseconds(seconds);
    partial = seconds * 1000.0 > INT_MAX;  // about 24.8 days at most
  }

  pollfd fds[2] = {{FWakeHandle, POLLIN, 0}, {armed ? FTimerHandle : -1, POLLIN, 0}};
  WaitEnd end = WaitEnd::Expired;
  for (;;) {
    int ready = poll(fds, 2, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {  // time-out of an unarmed wait
      if (partial) end = WaitEnd::Unfinished;
      break;
    }
    if (fds[0].revents != 0) {
      end = WaitEnd::Cancelled;
      break;
    }
    uint64_t expirations = 0;
    if (read(FTimerHandle, &expirations, sizeof expirations) >= 0) break;
    if (errno == ECANCELED) {
      end = WaitEnd::ClockChanged;
      break;
    }
    if (errno != EAGAIN) break;
  }
  if (armed && end != WaitEnd::Expired) {
    itimerspec off{};
    timerfd_settime(FTimerHandle, 0, &off, nullptr);
  }

  std::lock_guard lock(FMutex);
  FWaiting = false;
  ++FWaitsEnded;
  if (FCancelPending) {
    uint64_t count = 0;
    [[maybe_unused]] auto drained = read(FWakeHandle, &count, sizeof count);
    FCancelPending = false;
  }
  FStateChanged.notify_all();
  return end;
}

void TRealTimer::ReportError(int error) {
  char buffer[256];
  const char* text = strerror_r(error, buffer, sizeof buffer);
  if (FOnError) {
    FOnError("error", text);
  } else {
    std::fprintf(stderr, "error: %s\n", text);
  }
}

void TRealTimer::SetActivePriority(bool active) {
  if (active) {
    if (FRealTimeDenied) return;
    sched_param param{};
    param.sched_priority = kActivePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
      FRealTime = true;
    } else {
      FRealTimeDenied = true;  // not permitted here: stay at the normal policy, quietly
    }
    return;
  }
  if (FRealTime.load()) {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);
  }
}

}  // namespace tarvok
