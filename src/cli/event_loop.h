#pragma once
// The headless front end's main loop: one thread blocked in poll() on
// timerfds for the interface timers, a signalfd for SIGINT/SIGTERM, an
// eventfd through which other threads hand work over, and the descriptors
// of its watches (a network client's socket). Idle, it sleeps.

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tarvok::cli {

class EventLoop {
 public:
  EventLoop();
  ~EventLoop();
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // A timer that calls `onTick` on the loop's thread; returns its id.
  int AddTimer(std::function<void()> onTick);
  // Next tick in `milliseconds`, then every `milliseconds` when `repeat`;
  // 0 stops the timer.
  void SetTimer(int id, int milliseconds, bool repeat);

  // A descriptor watched on the loop's thread. Before each wait `interest`
  // says which descriptor and which poll events (a descriptor below 0: none
  // now); `onReady` gets the events poll reported. Returns its id.
  struct Interest {
    int fd = -1;
    short events = 0;
  };
  int AddWatch(std::function<Interest()> interest, std::function<void(short revents)> onReady);

  // From any thread: run `task` on the loop's thread, in posting order.
  void Post(std::function<void()> task);
  // Ends Run with `status` once the current callback returns.
  void Quit(int status);
  // SIGINT and SIGTERM end the loop through this (default: Quit(0)).
  std::function<void(int signal)> OnSignal;

  // Runs until Quit; returns its status.
  int Run();
  bool Ok() const { return ok_; }
  // Runs the tasks posted and not yet run, and those they post. Run does
  // this as they arrive; after it, for what other threads handed over last.
  void RunPosted();

 private:
  struct Timer {
    int fd;
    std::function<void()> onTick;
  };

  struct Watch {
    std::function<Interest()> interest;
    std::function<void(short)> onReady;
  };

  int wakeFd_ = -1;
  int signalFd_ = -1;
  std::vector<Timer> timers_;
  std::vector<Watch> watches_;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::optional<int> quit_;
  bool ok_ = true;
};

}  // namespace tarvok::cli
