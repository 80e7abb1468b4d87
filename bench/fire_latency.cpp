// How close to the machine's own limit does a step fire?
//
// Measures the latency from a step's due time to the moment OnStep runs (where
// the port write happens) for a program driven by its real timer thread, and,
// interleaved with it block by block, the latency of a bare thread at the same
// scheduling policy sleeping with clock_nanosleep(TIMER_ABSTIME) to the same
// kind of targets. Interleaving matters: this host stalls the VM at random, so
// two runs taken minutes apart are not comparable. Then the idle cost: the
// timer thread's CPU time and context switches while it waits for a far step.
// With --sim DIR each step also writes the data register of a simulated port
// in DIR, as the station's step does, so the write's own cost is counted.
//
//   fire_latency [--blocks N] [--steps N] [--load] [--idle-seconds S] [--seed N] [--sim DIR]
//
// The last line is machine-readable.

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/program.h"
#include "engine/real_timer.h"
#include "thread_cost.h"
#include "port/backend_sim.h"

using namespace tarvok;
using tarvok::bench::CostOf;
using tarvok::bench::ThreadCost;

namespace {

struct Options {
  int blocks = 20;
  int steps = 250;
  bool load = false;
  double idleSeconds = 10;
  unsigned seed = 1;
  std::string simDir;  // empty: no port write
};

[[noreturn]] void Usage(const char* message) {
  std::fprintf(stderr, "fire_latency: %s\n", message);
  std::fprintf(stderr,
               "usage: fire_latency [--blocks N] [--steps N] [--load] [--idle-seconds S] "
               "[--seed N] [--sim DIR]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(("missing value for " + arg).c_str());
      return argv[++i];
    };
    if (arg == "--blocks") o.blocks = std::atoi(value());
    else if (arg == "--steps") o.steps = std::atoi(value());
    else if (arg == "--load") o.load = true;
    else if (arg == "--idle-seconds") o.idleSeconds = std::atof(value());
    else if (arg == "--seed") o.seed = static_cast<unsigned>(std::atoi(value()));
    else if (arg == "--sim") o.simDir = value();
    else Usage(("unknown option " + arg).c_str());
  }
  if (o.blocks < 1 || o.steps < 1 || o.idleSeconds < 0) Usage("counts must be positive");
  return o;
}

int64_t RealtimeNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

int64_t ToNs(Instant instant) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(instant.time_since_epoch()).count();
}

// The same policy the timer thread takes while active.
bool RaiseLikeTheTimerThread() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  sched_param param{};
  param.sched_priority = 10;
  return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

std::vector<double> Spacings(std::mt19937& random, int count) {
  std::uniform_real_distribution<double> ms(1.0, 5.0);
  std::vector<double> spacing(static_cast<size_t>(count));
  for (double& s : spacing) s = ms(random) / 1000.0;
  return spacing;
}

constexpr double kLeadSeconds = 0.01;  // keeps Start's own work out of the first step

// One block of program steps; latencies in microseconds are appended.
void RunProgramBlock(TrtProgram& program, SimBackend* port, const std::vector<double>& spacing,
                     std::vector<int64_t>& firedNs, std::vector<double>& out) {
  program.Clear();
  double offset = kLeadSeconds;
  for (size_t i = 0; i < spacing.size(); ++i) {
    offset += spacing[i];
    TrtStep& step = program.AppendStep();
    step.StartTime = -offset;
    step.Pattern = static_cast<uint32_t>(i);
  }
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  program.OnStep = [&firedNs, port](uint32_t index) {
    if (port) port->Out32(0x378, static_cast<int16_t>(index & 0xFF));
    firedNs[index] = RealtimeNs();
  };
  program.OnFinish = [&] {
    std::lock_guard lock(mutex);
    finished = true;
    done.notify_one();
  };
  program.Start();
  {
    std::unique_lock lock(mutex);
    done.wait_for(lock, std::chrono::seconds(60), [&] { return finished; });
  }
  program.Stop();
  for (int32_t i = 0; i < program.Count(); ++i) {
    int64_t due = ToNs(program.Step(i).DueInstant);
    out.push_back(static_cast<double>(firedNs[static_cast<size_t>(i)] - due) / 1000.0);
  }
}

void RunBareBlock(const std::vector<double>& spacing, std::vector<double>& out) {
  std::thread bare([&] {
    RaiseLikeTheTimerThread();
    int64_t target = RealtimeNs() + static_cast<int64_t>(kLeadSeconds * 1e9);
    std::vector<double> local;
    local.reserve(spacing.size());
    for (double s : spacing) {
      target += static_cast<int64_t>(s * 1e9);
      timespec ts{static_cast<time_t>(target / 1'000'000'000), static_cast<long>(target % 1'000'000'000)};
      while (clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
      }
      local.push_back(static_cast<double>(RealtimeNs() - target) / 1000.0);
    }
    out.insert(out.end(), local.begin(), local.end());
  });
  bare.join();
}

struct Summary {
  double p50, p90, p99, max;
};

Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    size_t index = static_cast<size_t>(q * static_cast<double>(values.size()));
    return values[std::min(index, values.size() - 1)];
  };
  return {at(0.50), at(0.90), at(0.99), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);

  std::atomic<bool> loading{options.load};
  std::vector<std::thread> load;
  if (options.load) {
    for (int i = 0; i < 2; ++i) {
      load.emplace_back([&loading] {
        volatile uint64_t sink = 0;
        while (loading.load(std::memory_order_relaxed)) sink = sink + 1;
      });
    }
  }

  auto timer = std::make_unique<TRealTimer>();
  TRealTimer* realTimer = timer.get();
  TrtProgram program(std::move(timer));

  std::unique_ptr<SimBackend> port;
  if (!options.simDir.empty()) {
    port = std::make_unique<SimBackend>(options.simDir);
    if (!port->Opened()) Usage("cannot use the --sim folder");
    port->Out32(0x378, 0);  // maps the block before the first step
  }

  std::mt19937 random(options.seed);
  std::vector<int64_t> firedNs(static_cast<size_t>(options.steps));
  std::vector<double> programUs, bareUs;
  for (int block = 0; block < options.blocks; ++block) {
    std::vector<double> spacing = Spacings(random, options.steps);
    RunProgramBlock(program, port.get(), spacing, firedNs, programUs);
    RunBareBlock(spacing, bareUs);
  }
  bool realTime = realTimer->RealTimeGranted();

  loading = false;
  for (std::thread& t : load) t.join();

  // Idle: one step an hour away; the thread should sleep without a single wake.
  program.Clear();
  TrtStep& far = program.AppendStep();
  far.StartTime = -3600;
  program.OnStep = nullptr;
  program.OnFinish = nullptr;
  program.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ThreadCost before = CostOf(realTimer->ThreadId());
  std::this_thread::sleep_for(std::chrono::duration<double>(options.idleSeconds));
  ThreadCost after = CostOf(realTimer->ThreadId());
  program.Stop();

  Summary p = Summarise(programUs);
  Summary b = Summarise(bareUs);
  double idleCpuMs = after.cpuMs - before.cpuMs;
  long idleSwitches = after.switches - before.switches;

  std::printf("step fire latency in microseconds: %d blocks x %d steps, spacing 1-5 ms%s%s\n",
              options.blocks, options.steps, options.load ? ", both cores loaded" : "",
              port ? ", each step writes the simulated port" : "");
  std::printf("timer thread policy while active: %s\n",
              realTime ? "SCHED_FIFO" : "normal (real-time not permitted)");
  std::printf("%-28s %10s %10s %10s %10s\n", "", "p50", "p90", "p99", "max");
  std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "program step (OnStep)", p.p50, p.p90, p.p99, p.max);
  std::printf("%-28s %10.1f %10.1f %10.1f %10.1f\n", "bare clock_nanosleep", b.p50, b.p90, b.p99, b.max);
  std::printf("idle over %.0f s: timer thread CPU %.3f ms, %ld context switches\n",
              options.idleSeconds, idleCpuMs, idleSwitches);
  std::printf(
      "fire-latency p50_us=%.1f p99_us=%.1f max_us=%.1f base_p50_us=%.1f base_p99_us=%.1f "
      "p50_excess_us=%.1f p99_ratio=%.2f idle_cpu_ms=%.3f idle_switches=%ld\n",
      p.p50, p.p99, p.max, b.p50, b.p99, p.p50 - b.p50, b.p99 > 0 ? p.p99 / b.p99 : 0.0, idleCpuMs,
      idleSwitches);
  return 0;
}
