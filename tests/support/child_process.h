#pragma once
// A program under test as a real process: started by argument vector with an
// environment of the test's choosing and, when given, a text on its standard
// input; its standard output read line by line or whole, its standard error
// kept, signalled and reaped by its own pid. Every wait has a deadline, which
// only keeps a broken child from hanging the test; a child still running when
// the object goes is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern char** environ;

namespace tarvok::test {

// This process's environment without the variables whose names start with
// `dropPrefix` (none when empty), with `set` ("NAME=VALUE") added; of two
// settings of one name in `set`, the later counts.
inline std::vector<std::string> ChildEnvironment(const std::vector<std::string>& set,
                                                 std::string_view dropPrefix = {}) {
  auto sameName = [](std::string_view entry, const std::string& setting) {
    return entry.starts_with(std::string_view(setting).substr(0, setting.find('=') + 1));
  };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    if (!dropPrefix.empty() && entry.starts_with(dropPrefix)) continue;
    if (std::none_of(set.begin(), set.end(), [&](const std::string& s) { return sameName(entry, s); })) {
      env.emplace_back(entry);
    }
  }
  for (size_t i = 0; i < set.size(); ++i) {
    bool overridden = std::any_of(set.begin() + static_cast<std::ptrdiff_t>(i) + 1, set.end(),
                                  [&](const std::string& later) { return sameName(later, set[i]); });
    if (!overridden) env.push_back(set[i]);
  }
  return env;
}

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kPatience{10000};

  // Without `input` the child shares this process's standard input; it runs
  // in `folder` when one is given.
  ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
               std::optional<std::string> input = std::nullopt, const std::string& folder = {}) {
    int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1};
    bool ready = pipe2(out, O_CLOEXEC) == 0 && pipe2(err, O_CLOEXEC) == 0 &&
                 (!input || (pipe2(in, O_CLOEXEC) == 0 && Fill(in[1], *input)));
    if (ready) {
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      if (input) posix_spawn_file_actions_adddup2(&actions, in[0], 0);
      if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_adddup2(&actions, err[1], 2);
      pid_t pid = -1;
      if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data()) == 0) {
        pid_ = pid;
      }
      posix_spawn_file_actions_destroy(&actions);
    }
    for (int fd : {in[0], in[1], out[1], err[1]}) {
      if (fd >= 0) close(fd);
    }
    out_ = out[0];
    err_ = err[0];
  }

  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }

  // The next line of standard output without its newline; nullopt at the end
  // of the stream or when none came in time.
  std::optional<std::string> Line(std::chrono::milliseconds patience = kPatience) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
      if (size_t newline = outText_.find('\n'); newline != std::string::npos) {
        std::string line = outText_.substr(0, newline);
        outText_.erase(0, newline + 1);
        return line;
      }
      if (out_ < 0) {
        if (outText_.empty()) return std::nullopt;
        return std::exchange(outText_, {});
      }
      if (!Pump(deadline, -1)) return std::nullopt;
    }
  }

  // Reads lines until one for which `match` holds, and returns it; every line
  // read, the match included, is appended to `seen` when given.
  std::optional<std::string> LineWhere(const std::function<bool(const std::string&)>& match,
                                       std::vector<std::string>* seen = nullptr,
                                       std::chrono::milliseconds patience = kPatience) {
    const auto deadline = Clock::now() + patience;
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      std::optional<std::string> line = Line(std::max(left, std::chrono::milliseconds(0)));
      if (!line) return std::nullopt;
      if (seen) seen->push_back(*line);
      if (match(*line)) return line;
    }
  }

  // The lines still to come, up to the end of the stream (every writer gone,
  // the child's children too).
  std::vector<std::string> RestLines(std::chrono::milliseconds patience = kPatience) {
    std::vector<std::string> lines;
    const auto deadline = Clock::now() + patience;
    while (auto line = Line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()))) {
      lines.push_back(*line);
    }
    return lines;
  }

  // Standard output not yet read, up to the end of the stream, as written.
  std::string RestOut(std::chrono::milliseconds patience = kPatience) {
    const auto deadline = Clock::now() + patience;
    while (out_ >= 0 && Pump(deadline, -1)) {
    }
    return std::exchange(outText_, {});
  }

  void Signal(int signal) const {
    if (pid_ > 0 && !reaped_) kill(pid_, signal);
  }

  // Waits for the child to end, reading its pipes meanwhile; its exit status,
  // or -1 when a signal ended it or when it had to be killed after `patience`.
  int Wait(std::chrono::milliseconds patience = kPatience) {
    if (pid_ <= 0) return -1;
    if (reaped_) return status_;
    const auto deadline = Clock::now() + patience;
    int pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (Clock::now() >= deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        status_ = -1;
        break;
      }
      // Without a process descriptor, look again every few milliseconds.
      Pump(pidFd >= 0 ? deadline : std::min(deadline, Clock::now() + std::chrono::milliseconds(10)), pidFd);
    }
    if (pidFd >= 0) close(pidFd);
    reaped_ = true;
    return status_;
  }

  // Standard error as read so far; all of it once Wait or RestLines saw the end.
  std::string Err() {
    while (err_ >= 0 && Pump(Clock::now(), -1)) {
    }
    return errText_;
  }

  struct Result {
    int status = -1;  // as Wait gives it
    std::string out, err;
  };
  // Waits for the end; the exit status and all the child wrote.
  Result Finish() {
    Result result;
    result.status = Wait();
    result.out = RestOut();
    result.err = Err();
    return result;
  }

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers;
  }

  // Puts all of `text` in the empty pipe before the child starts, so that
  // neither side ever waits on the other (and the test never gets SIGPIPE);
  // false when the pipe cannot hold it.
  static bool Fill(int fd, const std::string& text) {
    if (text.size() > static_cast<size_t>(std::max(fcntl(fd, F_GETPIPE_SZ), 0))) {
      fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<size_t>(text.size(), INT_MAX)));
    }
    if (fcntl(fd, F_SETFL, O_NONBLOCK) != 0) return false;
    return text.empty() || write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }

  // Reads what the pipes hold, waiting until `deadline` for something to
  // arrive (or for `alsoFd` to become readable). False when the time is up
  // or both streams have ended.
  bool Pump(Clock::time_point deadline, int alsoFd) {
    pollfd fds[3];
    nfds_t count = 0;
    if (out_ >= 0) fds[count++] = {out_, POLLIN, 0};
    if (err_ >= 0) fds[count++] = {err_, POLLIN, 0};
    if (alsoFd >= 0) fds[count++] = {alsoFd, POLLIN, 0};
    if (count == 0) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    int ready = poll(fds, count, static_cast<int>(std::max<long long>(left, 0)));
    if (ready < 0) return errno == EINTR;
    if (ready == 0) return false;
    for (nfds_t i = 0; i < count; ++i) {
      if (!fds[i].revents || fds[i].fd == alsoFd) continue;
      int& fd = fds[i].fd == out_ ? out_ : err_;
      std::string& text = fds[i].fd == out_ ? outText_ : errText_;
      char chunk[4096];
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n > 0) {
        text.append(chunk, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
    return out_ >= 0 || err_ >= 0 || alsoFd >= 0;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  std::string outText_, errText_;
  bool reaped_ = false;
  int status_ = -1;
};

}  // namespace tarvok::test
