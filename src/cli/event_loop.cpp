/*
 * Runs one poll loop over an eventfd for posted tasks, a signalfd for SIGINT and SIGTERM, a
 * timerfd per timer, and whatever descriptors the watches name before each wait. Each pass
 * rebuilds the pollfd array in a fixed order (wake, signal, timers, watches), so entry i+2 is
 * timer i and firstWatch+i is watch i. Post queues under the mutex and writes the eventfd. Quit
 * keeps the first status; the pass's remaining timers and watches are skipped and Run returns it.
 */
#include "cli/event_loop.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace tarvok::cli {

EventLoop::EventLoop() {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // Blocked in every thread started from here on, so only the descriptor sees them.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signalFd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
  // Failures are not thrown; callers read them through Ok.
  ok_ = wakeFd_ >= 0 && signalFd_ >= 0;
  OnSignal = [this](int) { Quit(0); };
}

EventLoop::~EventLoop() {
  for (Timer& t : timers_) close(t.fd);
  if (wakeFd_ >= 0) close(wakeFd_);
  if (signalFd_ >= 0) close(signalFd_);
}

int EventLoop::AddTimer(std::function<void()> onTick) {
  int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
  // A failed timerfd still takes an id, so ids stay indexes into timers_.
  if (fd < 0) ok_ = false;
  timers_.push_back({fd, std::move(onTick)});
  return static_cast<int>(timers_.size()) - 1;
}

void EventLoop::SetTimer(int id, int milliseconds, bool repeat) {
  itimerspec spec{};
  // Zero or less leaves spec all zero, which disarms the timer; 1500 ms gives 1 s plus 500000000
  // ns.
  if (milliseconds > 0) {
    spec.it_value.tv_sec = milliseconds / 1000;
    spec.it_value.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000;
    // Without an interval the timer fires once.
    if (repeat) spec.it_interval = spec.it_value;
  }
  timerfd_settime(timers_[static_cast<size_t>(id)].fd, 0, &spec, nullptr);
}

int EventLoop::AddWatch(std::function<Interest()> interest, std::function<void(short)> onReady) {
  watches_.push_back({std::move(interest), std::move(onReady)});
  return static_cast<int>(watches_.size()) - 1;
}

void EventLoop::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(task));
  }
  uint64_t one = 1;
  // Raises the eventfd counter so poll sees it readable until RunPosted reads it.
  [[maybe_unused]] auto written = write(wakeFd_, &one, sizeof one);
}

void EventLoop::Quit(int status) {
  // Quit(0) also counts, and a later call, say from a signal, does not replace the first status.
  if (!quit_) quit_ = status;
}

void EventLoop::RunPosted() {
  uint64_t count;
  // One read resets the counter however many posts raised it, so tasks are taken by swapping the
  // queue, not by count.
  [[maybe_unused]] auto drained = read(wakeFd_, &count, sizeof count);
  // Repeats until the queue is empty, so tasks posted by a task run in the same call.
  for (;;) {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(posted_);
    }
    if (tasks.empty()) return;
    for (auto& task : tasks) task();
  }
}

int EventLoop::Run() {
  while (!quit_) {
    std::vector<pollfd> fds;
    fds.push_back({wakeFd_, POLLIN, 0});
    fds.push_back({signalFd_, POLLIN, 0});
    for (const Timer& t : timers_) fds.push_back({t.fd, POLLIN, 0});
    const size_t firstWatch = fds.size();
    // A watch without a descriptor now still takes its place, ignored by poll.
    for (const Watch& w : watches_) {
      Interest i = w.interest();
      fds.push_back({i.fd, i.events, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    if (fds[0].revents) RunPosted();
    if (fds[1].revents) {
      signalfd_siginfo info{};
      // The nonblocking reads drain every pending signal, each going to OnSignal.
      while (read(signalFd_, &info, sizeof info) == sizeof info) {
        if (OnSignal) OnSignal(static_cast<int>(info.ssi_signo));
      }
    }
    for (size_t i = 0; i < timers_.size() && !quit_; ++i) {
      if (!fds[i + 2].revents) continue;
      uint64_t expirations;
      // Reading clears the expirations; unread, the timerfd stays readable and poll returns at
      // once.
      if (read(timers_[i].fd, &expirations, sizeof expirations) > 0 && timers_[i].onTick) {
        timers_[i].onTick();
      }
    }
    for (size_t i = 0; i < watches_.size() && !quit_; ++i) {
      // Unless a callback before it closed or changed the descriptor.
      const pollfd& ready = fds[firstWatch + i];
      if (ready.fd >= 0 && ready.revents && watches_[i].interest().fd == ready.fd) {
        watches_[i].onReady(ready.revents);
      }
    }
  }
  return *quit_;
}

}  // namespace tarvok::cli
