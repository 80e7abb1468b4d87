// A long run of the unattended station, as a relay box in a cupboard runs it:
// `tarvokctl serve --modem --json` on the simulated port, with
//   - a looping program of 51 steps a second on the data register (in each
//     one-second pass a step at 0 s and one at 0.02 s, each repeated every
//     0.04 s 24 times, then a step at 1 s that ends the pass);
//   - the input lines changed every second, which loads the event's settings
//     file and starts its program as an unattended copy (`tarvokctl run`,
//     one step on the control register);
//   - the pseudo-terminal modem (fake_modem) delivering a command message
//     every 10 s, whose command opens a program file (another copy).
// It reads every event serve prints and checks the main program's steps pass
// by pass against the due times the program gives them: none missed, none
// twice. It reports the fire latency, and serve's resident memory and open
// descriptors, sampled once the first copies and commands have run and again
// at the end. (On a virtual machine the latency's tail is mostly the host's:
// build/bench/fire_latency compares it with a bare thread's.)
//
//   soak [--seconds N] [--tarvokctl PATH] [--fake-modem PATH] [--keep]
//
// --seconds defaults to 600. --keep leaves the folder with serve's output.
// The last line is exactly:
//   soak steps=<fired>/<expected> p99_us=<a> max_us=<b> rss_growth_kb=<c> fd_growth=<d>
// Exit status 0 when every step fired once, every input change and command
// message (but those of the last 5 s) started its program, memory grew by
// less than 1 MiB and no descriptor was left open; 1 otherwise.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

#ifndef TARVOKCTL_PATH
#define TARVOKCTL_PATH "tarvokctl"
#endif
#ifndef FAKE_MODEM_PATH
#define FAKE_MODEM_PATH "fake_modem"
#endif

constexpr int kStepsPerPass = 51;
constexpr double kStepSpacing = 0.02;     // seconds between the pass's steps
constexpr double kDueTolerance = 20e-6;   // due times are printed in microseconds
constexpr uint16_t kBase = 0x378;
constexpr double kCommandEvery = 10;
// A change or a command this close to the end may still be under way.
constexpr double kSettleSeconds = 5;
constexpr long kGrowthGoalKb = 1024;

// ---- Processes ----

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output, read by us
  std::string pending;  // an unfinished line
  bool open = true;
};

// Starts `argv` with `env` added to ours; standard error goes to `errPath`.
Child Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& errPath) {
  Child child;
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return child;
  int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    if (!std::string_view(*e).starts_with("TARVOK_")) envText.emplace_back(*e);
  }
  envText.insert(envText.end(), env.begin(), env.end());
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  if (posix_spawn(&child.pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) child.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (err >= 0) close(err);
  child.out = pipeFds[0];
  return child;
}

// Reads what is there; calls `onLine` for each whole line. False at the end.
template <typename OnLine>
bool ReadLines(Child& child, OnLine onLine) {
  char buffer[65536];
  ssize_t got = read(child.out, buffer, sizeof buffer);
  if (got <= 0) {
    if (got < 0 && errno == EINTR) return true;
    child.open = false;
    return false;
  }
  child.pending.append(buffer, static_cast<size_t>(got));
  size_t start = 0;
  for (size_t newline; (newline = child.pending.find('\n', start)) != std::string::npos; start = newline + 1) {
    onLine(std::string_view(child.pending).substr(start, newline - start));
  }
  child.pending.erase(0, start);
  return true;
}

int Reap(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- /proc ----

long ResidentKb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("VmRSS:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

long OpenDescriptors(pid_t pid) {
  std::error_code error;
  long count = 0;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != fs::directory_iterator(); it.increment(error)) {
    ++count;
  }
  return error ? -1 : count;
}

// ---- Event lines ----

// The value of "key" in a JSON event line: a number as printed, or a
// string's content (escapes left as they are).
std::optional<std::string_view> Field(std::string_view line, std::string_view key) {
  std::string quoted = "\"" + std::string(key) + "\":";
  size_t at = line.find(quoted);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(at + quoted.size());
  if (rest.starts_with("\"")) {
    size_t end = 1;
    while (end < rest.size() && rest[end] != '"') end += rest[end] == '\\' ? 2 : 1;
    return rest.substr(1, end - 1);
  }
  size_t end = rest.find_first_of(",}");
  return rest.substr(0, end);
}

double Number(std::optional<std::string_view> text) {
  return text ? std::strtod(std::string(*text).c_str(), nullptr) : NAN;
}

// "2026-12-12T17:55:01.123456" as seconds, the fields taken as they stand.
double IsoSeconds(std::string_view t) {
  if (t.size() != 26) return NAN;
  std::tm parts{};
  auto n = [&](size_t at, size_t length) { return std::atoi(std::string(t.substr(at, length)).c_str()); };
  parts.tm_year = n(0, 4) - 1900;
  parts.tm_mon = n(5, 2) - 1;
  parts.tm_mday = n(8, 2);
  parts.tm_hour = n(11, 2);
  parts.tm_min = n(14, 2);
  parts.tm_sec = n(17, 2);
  return static_cast<double>(timegm(&parts)) + n(20, 6) / 1e6;
}

// The main program's steps, pass by pass: step j of a pass (0..50) is
// number 1 (even j < 50), 2 (odd j < 50) or 3 (j = 50), due 0.02 j s after
// the pass's first step.
class PassCheck {
 public:
  void Step(int number, double due) {
    ++fired_;
    if (inPass_) {
      double offset = (due - start_) / kStepSpacing;
      long j = std::lround(offset);
      if (j >= 0 && j < kStepsPerPass && std::fabs(due - start_ - j * kStepSpacing) < kDueTolerance &&
          number == NumberOf(j)) {
        if (j >= next_) {
          missed_ += static_cast<uint64_t>(j - next_);
          expected_ += static_cast<uint64_t>(j - next_ + 1);
          next_ = j + 1;
        } else {
          ++doubled_;
        }
        return;
      }
    }
    if (number != 1) {  // belongs to no pass: a step out of its time
      ++stray_;
      return;
    }
    if (inPass_) {
      // The rest of the pass before, and whole passes between: a pass
      // restarts when its last step, 1 s after its start, has fired.
      long skippedPasses = std::max(0L, std::lround(due - start_) - 1);
      uint64_t skipped = static_cast<uint64_t>(kStepsPerPass - next_ + skippedPasses * kStepsPerPass);
      missed_ += skipped;
      expected_ += skipped;
    }
    inPass_ = true;
    start_ = due;
    next_ = 1;
    ++expected_;
    ++passes_;
  }

  uint64_t fired_ = 0, expected_ = 0, missed_ = 0, doubled_ = 0, stray_ = 0, passes_ = 0;

 private:
  static int NumberOf(long j) { return j == kStepsPerPass - 1 ? 3 : (j % 2 == 0 ? 1 : 2); }

  bool inPass_ = false;
  double start_ = 0;
  long next_ = 0;
};

struct Tally {
  PassCheck main;
  std::vector<float> latencies;
  uint64_t dropped = 0;
  uint64_t copySteps = 0, eventPrograms = 0, commandPrograms = 0, exits = 0, messages = 0;
  std::optional<int> serveExit;  // the last exit line seen
};

void TakeServeLine(std::string_view line, Tally& tally) {
  auto event = Field(line, "event");
  if (!event) return;
  if (*event == "step") {
    if (Field(line, "register") == std::optional<std::string_view>("data")) {
      tally.main.Step(static_cast<int>(Number(Field(line, "number"))), IsoSeconds(Field(line, "due").value_or("")));
      tally.latencies.push_back(static_cast<float>(Number(Field(line, "latency_us"))));
    } else {
      ++tally.copySteps;
    }
  } else if (*event == "dropped") {
    tally.dropped += static_cast<uint64_t>(Number(Field(line, "steps")));
  } else if (*event == "open") {
    std::string_view file = Field(line, "file").value_or("");
    if (file.starts_with("Hex")) ++tally.eventPrograms;
    if (file.starts_with("R")) ++tally.commandPrograms;
  } else if (*event == "exit") {
    ++tally.exits;
    tally.serveExit = static_cast<int>(Number(Field(line, "status")));
  } else if (*event == "message") {
    ++tally.messages;
  }
}

void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The home folder: the looping program, the settings, the event files of
// input lines 1 and 3 coming on and going off, and the commands' programs.
void MakeHome(const fs::path& home) {
  fs::create_directories(home);
  std::string program = "P00ff#| 378\r\nLf0f0#| 1\r\nCfabf#| 1\r\n";
  program += "SH00f#| 0.000000000 0.040000000 FE0001 24 0\r\n";    // line 1 on
  program += "SH00f#| -0.020000000 0.040000000 FE0000 24 0\r\n";   // line 1 off
  program += "SH00f#| -1.000000000 0.000000000 FD0002 0 0\r\n";    // line 2 on; the pass ends
  Write(home / "default.rtp", program);
  Write(home / "Rdef.gsm", "defd#| soakpass 79161112233\r\n");
  Write(home / "Dfl51.gsm", "defd#| soakpass 79161112251\r\n");
  Write(home / "Dfl50.gsm", "defd#| soakpass 79161112250\r\n");
  Write(home / "Hex51.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 FE0001 0 1\r\n");
  Write(home / "Hex50.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 FE0000 0 1\r\n");
  Write(home / "R0001.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 FD0002 0 1\r\n");
  Write(home / "R0002.rtp", "P00ff#| 378\r\nSH00f#| 0.000000000 0.000000000 FD0000 0 1\r\n");
}

// Sets the simulated status register, as `tarvokctl port set-status` does.
bool SetInputs(const fs::path& port, uint8_t value) {
  int fd = open((port / "tarvok-port-0378").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, 4) == 0 && pwrite(fd, &value, 1, (kBase + 1) % 4) == 1;
  close(fd);
  return ok;
}

int Usage() {
  std::fprintf(stderr, "usage: soak [--seconds N] [--tarvokctl PATH] [--fake-modem PATH] [--keep]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 600;
  std::string tarvokctl = TARVOKCTL_PATH, fakeModem = FAKE_MODEM_PATH;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--keep") {
      keep = true;
    } else if (i + 1 < argc && arg == "--seconds") {
      seconds = std::strtod(argv[++i], nullptr);
    } else if (i + 1 < argc && arg == "--tarvokctl") {
      tarvokctl = argv[++i];
    } else if (i + 1 < argc && arg == "--fake-modem") {
      fakeModem = argv[++i];
    } else {
      return Usage();
    }
  }
  if (!(seconds >= 5)) return Usage();

  char pattern[] = "/tmp/tarvok-soak-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path dir = pattern, home = dir / "home", port = dir / "port";
  MakeHome(home);
  fs::create_directories(port);
  SetInputs(port, 0);

  Child modem = Spawn({fakeModem, "--deliver-every", std::to_string(kCommandEvery), "--message", "Qel+R0001",
                       "--message", "Qel+R0002"},
                      {}, (dir / "fake_modem.err").string());
  std::string device;
  while (modem.pid > 0 && device.empty() && ReadLines(modem, [&](std::string_view line) { device = line; })) {
  }
  if (device.empty()) {
    std::fprintf(stderr, "soak: %s did not start\n", fakeModem.c_str());
    return 1;
  }
  std::printf("soak: %s, %.0f s; modem %s\n", dir.c_str(), seconds, device.c_str());
  std::fflush(stdout);

  Child serve = Spawn({tarvokctl, "serve", "--modem", "--json"},
                      {"TARVOK_HOME=" + home.string(), "TARVOK_PORT=sim:" + port.string(), "TARVOK_COM1=" + device},
                      (dir / "serve.err").string());
  if (serve.pid <= 0) {
    std::fprintf(stderr, "soak: %s did not start\n", tarvokctl.c_str());
    return 1;
  }
  std::FILE* log = std::fopen((dir / "serve.out").c_str(), "w");

  Tally tally;
  uint64_t delivered = 0, toggles = 0, deliveredSettled = 0, togglesSettled = 0;
  const auto started = Clock::now();
  const double startSampleAt = std::min(15.0, seconds / 3);
  long rssStart = -1, fdStart = -1, rssEnd = -1, fdEnd = -1;
  auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
  double nextToggle = 1, nextSample = 0.5;

  auto takeServe = [&](std::string_view line) {
    if (log) std::fprintf(log, "%.*s\n", static_cast<int>(line.size()), line.data());
    TakeServeLine(line, tally);
  };
  auto takeModem = [&](std::string_view line) {
    if (!line.starts_with("deliver ")) return;
    ++delivered;
    if (elapsed() <= seconds - kSettleSeconds) ++deliveredSettled;
  };
  auto pump = [&](int timeoutMs) {
    pollfd fds[2] = {{serve.open ? serve.out : -1, POLLIN, 0}, {modem.open ? modem.out : -1, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) return;
    if (fds[0].revents) ReadLines(serve, takeServe);
    if (fds[1].revents) ReadLines(modem, takeModem);
  };

  while (elapsed() < seconds && serve.open) {
    double now = elapsed();
    double wake = std::min({nextToggle, nextSample, seconds});
    pump(static_cast<int>(std::max(0.0, (wake - now) * 1000)));
    now = elapsed();
    if (now >= nextToggle) {
      SetInputs(port, ++toggles % 2 ? 5 : 0);  // lines 1 and 3 come on, then go off
      if (now <= seconds - kSettleSeconds) ++togglesSettled;
      nextToggle += 1;
    }
    if (now >= nextSample) {
      // Half a second after a change: its event has been handled.
      if (rssStart < 0 && now >= startSampleAt) {
        rssStart = ResidentKb(serve.pid);
        fdStart = OpenDescriptors(serve.pid);
      }
      rssEnd = ResidentKb(serve.pid);
      fdEnd = OpenDescriptors(serve.pid);
      nextSample += 1;
    }
  }

  kill(serve.pid, SIGTERM);
  // Copies started last write into the same pipe: read until all are gone.
  while (serve.open) pump(1000);
  const int serveStatus = Reap(serve.pid);
  kill(modem.pid, SIGTERM);
  while (modem.open) pump(1000);
  Reap(modem.pid);
  if (log) std::fclose(log);

  // The copies each end with their own exit line; serve's is the last.
  const uint64_t copiesEnded = tally.exits > 0 ? tally.exits - 1 : 0;
  std::vector<float>& l = tally.latencies;
  float p99 = 0, most = 0;
  if (!l.empty()) {
    most = *std::max_element(l.begin(), l.end());
    auto at = l.begin() + static_cast<std::ptrdiff_t>(std::min(l.size() - 1, l.size() * 99 / 100));
    std::nth_element(l.begin(), at, l.end());
    p99 = *at;
  }
  const PassCheck& m = tally.main;
  const long rssGrowth = rssEnd - rssStart, fdGrowth = fdEnd - fdStart;
  std::printf("passes %llu; main steps fired %llu, expected %llu, missed %llu, twice %llu, out of time %llu, "
              "not printed (dropped) %llu\n",
              static_cast<unsigned long long>(m.passes_), static_cast<unsigned long long>(m.fired_),
              static_cast<unsigned long long>(m.expected_), static_cast<unsigned long long>(m.missed_),
              static_cast<unsigned long long>(m.doubled_), static_cast<unsigned long long>(m.stray_),
              static_cast<unsigned long long>(tally.dropped));
  std::printf("inputs changed %llu (%llu up to %.0f s before the end), event programs started %llu; "
              "command messages delivered %llu (%llu up to %.0f s before the end), acted on %llu; "
              "copies ended %llu, their steps %llu; messages %llu\n",
              static_cast<unsigned long long>(toggles), static_cast<unsigned long long>(togglesSettled),
              kSettleSeconds, static_cast<unsigned long long>(tally.eventPrograms),
              static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(deliveredSettled),
              kSettleSeconds, static_cast<unsigned long long>(tally.commandPrograms),
              static_cast<unsigned long long>(copiesEnded), static_cast<unsigned long long>(tally.copySteps),
              static_cast<unsigned long long>(tally.messages));
  std::printf("serve: exit %d; resident %ld kB at %.0f s, %ld kB at the end; descriptors %ld, then %ld\n",
              serveStatus, rssStart, startSampleAt, rssEnd, fdStart, fdEnd);
  if (!keep) {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::printf("soak steps=%llu/%llu p99_us=%.1f max_us=%.1f rss_growth_kb=%ld fd_growth=%ld\n",
              static_cast<unsigned long long>(m.fired_ + tally.dropped),
              static_cast<unsigned long long>(m.expected_), p99, most, rssGrowth, fdGrowth);
  const bool everyStepOnce = m.missed_ == 0 && m.doubled_ == 0 && m.stray_ == 0 && tally.dropped == 0 &&
                             m.fired_ == m.expected_ && m.fired_ > 0;
  const bool everyEventActedOn =
      tally.eventPrograms >= togglesSettled && tally.commandPrograms >= deliveredSettled;
  return everyStepOnce && everyEventActedOn && serveStatus == 0 && rssGrowth < kGrowthGoalKb && fdGrowth == 0
             ? 0
             : 1;
}
