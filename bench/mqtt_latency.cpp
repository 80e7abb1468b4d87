// How quickly does an MQTT command reach the port, and its new state the
// broker's subscribers?
//
// Starts a mosquitto broker on a free loopback port and `tarvokctl serve
// --mqtt` on a simulated port, then publishes `data/set` commands one at a
// time, each a value the data register does not hold, and measures from the
// publish to (a) the port write, seen in the simulated port's write log by a
// thread that sleeps on its futex, and (b) the arrival of the retained `data`
// state message at a subscriber. Both clocks are this process's steady clock;
// the publish, the broker's two hops and the subscriber's own client are
// included, as a user's dashboard would see them. It runs twice: with the
// broker's defaults, and with its set_tcp_nodelay (mosquitto otherwise holds
// a small message back until the subscriber ACKs the one before, which a
// delayed ACK makes up to 40 ms).
//
//   mqtt_latency [--commands N] [--pause-ms MS]
//
// The last line is machine-readable.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/sim_write_log.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_probe.h"
#include "support/temp_dir.h"

using namespace tarvok;
using Clock = std::chrono::steady_clock;

namespace {

constexpr uint16_t kDataAddress = 0x378;

// The data register's writes, each with the moment the watcher saw it.
class WriteWatcher {
 public:
  explicit WriteWatcher(SimWriteLog& log) : log_(log), cursor_(log.Head()) {
    thread_ = std::thread([this] { Run(); });
  }
  ~WriteWatcher() {
    stop_ = true;
    log_.Nudge();
    thread_.join();
  }
  // Waits for a write of `value` after `from`; its moment.
  std::optional<Clock::time_point> WaitFor(uint8_t value, Clock::time_point from) {
    std::unique_lock lock(mutex_);
    std::optional<Clock::time_point> seen;
    changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      for (const auto& [v, at] : writes_) {
        if (v == value && at >= from) seen = at;
      }
      return seen.has_value();
    });
    return seen;
  }

 private:
  void Run() {
    while (!stop_) {
      const uint32_t published = log_.Published();
      uint32_t missed = 0;
      std::vector<TPortWrite> writes = log_.Take(cursor_, missed);
      const auto now = Clock::now();
      {
        std::lock_guard lock(mutex_);
        for (const TPortWrite& w : writes) {
          if (w.address == kDataAddress) writes_.emplace_back(w.value, now);
        }
      }
      changed_.notify_all();
      if (writes.empty()) log_.WaitPast(published);
    }
  }

  SimWriteLog& log_;
  uint32_t cursor_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::pair<uint8_t, Clock::time_point>> writes_;
  std::thread thread_;
};

pid_t StartServe(const std::string& dir, int brokerPort) {
  std::vector<std::string> args = {TARVOKCTL_PATH,
                                   "serve",
                                   "--json",
                                   "--mqtt",
                                   "mqtt://127.0.0.1:" + std::to_string(brokerPort),
                                   "--mqtt-id",
                                   "bench",
                                   "--no-mqtt-discovery"};
  std::vector<std::string> env = test::ChildEnvironment({"TARVOK_PORT=sim:" + dir + "port", "TARVOK_HOME=" + dir + "home"},
                                                        "TARVOK_");
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Its events go to a file: a pipe nobody reads would stop it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = dir + "serve.out";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Summary {
  double p50, p99, max;
};

Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double q) { return values[static_cast<size_t>(q * static_cast<double>(values.size() - 1) + 0.5)]; };
  return {at(0.50), at(0.99), values.back()};
}

// One run against a fresh broker and station; false when it could not be made.
bool Measure(int commands, int pauseMs, bool tcpNoDelay) {
  test::TempDir temp;
  const std::string dir = temp.Dir();
  std::filesystem::create_directories(dir + "home");
  std::filesystem::create_directories(dir + "port");
  std::filesystem::create_directories(dir + "broker");
  temp.Write("home/default.rtp", "P00ff#| 378\r\n");
  test::MosquittoBroker::Options options;
  options.tcpNoDelay = tcpNoDelay;
  test::MosquittoBroker broker(dir + "broker/", options);
  if (!broker.Ok()) {
    std::fprintf(stderr, "mqtt_latency: the broker did not start:\n%s", broker.Log().c_str());
    return false;
  }
  auto log = SimWriteLog::Open(dir + "port");
  if (!log) {
    std::fprintf(stderr, "mqtt_latency: no write log in %sport\n", dir.c_str());
    return false;
  }
  WriteWatcher watcher(*log);
  const pid_t serve = StartServe(dir, broker.Port());
  if (serve <= 0) {
    std::fprintf(stderr, "mqtt_latency: cannot start %s\n", TARVOKCTL_PATH);
    return false;
  }

  bool measured = false;
  test::MqttProbe probe(broker.Port());
  const std::string data = "tarvok/bench/data";
  const bool online = probe.Connected() && probe.Subscribe(data) && probe.Subscribe("tarvok/bench/availability") &&
                      probe.WaitForLast("tarvok/bench/availability", "online");
  if (online) {
    std::vector<double> toPort, toState;
    uint8_t previous = 0;
    int lost = 0;
    for (int i = 0; i < commands; ++i) {
      uint8_t value = static_cast<uint8_t>((i * 37 + 11) & 0xFF);
      if (value == previous) value ^= 0x01;
      previous = value;
      const size_t from = probe.Count();
      const auto sent = Clock::now();
      probe.Publish("tarvok/bench/data/set", std::to_string(value));
      auto wrote = watcher.WaitFor(value, sent);
      auto shown = probe.WaitFor(data, std::to_string(value), from, std::chrono::seconds(5));
      if (!wrote || !shown) {
        ++lost;
        continue;
      }
      toPort.push_back(std::chrono::duration<double, std::micro>(*wrote - sent).count());
      toState.push_back(std::chrono::duration<double, std::micro>(shown->at - sent).count());
      if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    if (!toPort.empty()) {
      const Summary port = Summarise(toPort), state = Summarise(toState);
      const char* broker = tcpNoDelay ? "set_tcp_nodelay true" : "mosquitto's defaults";
      std::printf("%zu data/set commands through mosquitto on loopback, %s (%d lost)\n", toPort.size(), broker, lost);
      std::printf("  publish -> port write:          median %8.1f us   p99 %8.1f us   max %8.1f us\n", port.p50,
                  port.p99, port.max);
      std::printf("  publish -> retained data state: median %8.1f us   p99 %8.1f us   max %8.1f us\n", state.p50,
                  state.p99, state.max);
      std::printf("mqtt_latency nodelay=%d commands=%zu lost=%d port_p50_us=%.1f port_p99_us=%.1f "
                  "state_p50_us=%.1f state_p99_us=%.1f\n",
                  tcpNoDelay ? 1 : 0, toPort.size(), lost, port.p50, port.p99, state.p50, state.p99);
      measured = lost == 0;
    }
  } else {
    std::fprintf(stderr, "mqtt_latency: the station never came online\n");
  }
  kill(serve, SIGTERM);
  waitpid(serve, nullptr, 0);
  return measured;
}

}  // namespace

int main(int argc, char** argv) {
  int commands = 300;
  int pauseMs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--commands") == 0 && i + 1 < argc) {
      commands = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--pause-ms") == 0 && i + 1 < argc) {
      pauseMs = std::max(0, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: mqtt_latency [--commands N] [--pause-ms MS]\n");
      return 2;
    }
  }
  if (test::MosquittoBroker::Program().empty()) {
    std::fprintf(stderr, "mqtt_latency: mosquitto is not installed (scripts/install-deps)\n");
    return 1;
  }
  // The broker's own Nagle delay shows in the state's figures: once as it
  // comes, once without.
  bool ok = Measure(commands, pauseMs, false);
  ok = Measure(commands, pauseMs, true) && ok;
  return ok ? 0 : 1;
}
