// What programs that loop or repeat as fast as they may cost the timer thread.
//
// Runs each program on the real timer thread for --seconds and reports the
// firings and passes per second, the thread's processor time and context
// switches, and the process's resident memory before and after. The programs:
//   zero-offsets  two steps at 0 s, looping (each pass is over at its start)
//   square-1kHz   steps at 0 and 0.5 ms, looping: a 1 kHz square wave at best;
//                 also the period between rising edges
//   tiny-repeat   a step repeating every 1e-12 s (too little to move a due
//                 time) with a later step that keeps the repeats going
//   wide-pass     1000 steps at 0 s, looping: the thread is busy for as long
//                 as firing them takes, then the pass restarts
//
//   loop_restart [--seconds S]
//
// The last line is machine-readable.

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/program.h"
#include "engine/real_timer.h"
#include "thread_cost.h"

using namespace tarvok;
using tarvok::bench::CostOf;
using tarvok::bench::ThreadCost;

namespace {

int64_t RealtimeNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6;
}

struct StepSpec {
  double start;
  double interval;
  uint32_t pattern;
};

struct Result {
  double firingsPerSecond, passesPerSecond, cpuPercent, switchesPerSecond, rssBeforeMb, rssAfterMb;
  std::vector<int64_t> risingNs;
};

Result Run(const std::vector<StepSpec>& steps, bool loop, double seconds) {
  auto timer = std::make_unique<TRealTimer>();
  TRealTimer* thread = timer.get();
  TrtProgram program(std::move(timer));
  for (const StepSpec& s : steps) {
    TrtStep& step = program.AppendStep();
    step.StartTime = s.start;
    step.Interval = s.interval;
    step.Pattern = s.pattern;
  }
  program.SortSteps();
  program.FLoop = loop;

  // Room for every edge up front: nothing is allocated on the timer thread.
  std::vector<int64_t> rising(static_cast<size_t>(seconds * 4000) + 16);
  std::atomic<size_t> edges{0};
  std::atomic<long> firings{0};
  std::atomic<long> passes{0};
  std::atomic<Instant> lastStart{};
  program.OnStep = [&](uint32_t pattern) {
    ++firings;
    Instant started = program.StartInstant();
    if (started != lastStart.load()) {
      lastStart = started;
      ++passes;
    }
    if (pattern == 1) {
      size_t n = edges.load();
      if (n < rising.size()) {
        rising[n] = RealtimeNs();
        edges = n + 1;
      }
    }
  };

  double rssBefore = ResidentMb();
  program.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the thread is up and has its policy
  ThreadCost before = CostOf(thread->ThreadId());
  long firedBefore = firings.load(), passesBefore = passes.load();
  size_t edgesBefore = edges.load();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  ThreadCost after = CostOf(thread->ThreadId());
  long firedAfter = firings.load(), passesAfter = passes.load();
  size_t edgesAfter = edges.load();
  program.Stop();

  Result r;
  r.firingsPerSecond = static_cast<double>(firedAfter - firedBefore) / seconds;
  r.passesPerSecond = static_cast<double>(passesAfter - passesBefore) / seconds;
  r.cpuPercent = (after.cpuMs - before.cpuMs) / (seconds * 10.0);
  r.switchesPerSecond = static_cast<double>(after.switches - before.switches) / seconds;
  r.rssBeforeMb = rssBefore;
  r.rssAfterMb = ResidentMb();
  r.risingNs.assign(rising.begin() + static_cast<ptrdiff_t>(edgesBefore),
                    rising.begin() + static_cast<ptrdiff_t>(edgesAfter));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 5;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: loop_restart [--seconds S]\n");
      return 2;
    }
  }
  if (!(seconds > 0)) {
    std::fprintf(stderr, "loop_restart: seconds must be positive\n");
    return 2;
  }

  struct Program {
    const char* name;
    std::vector<StepSpec> steps;
    bool loop;
  };
  const Program programs[] = {
      {"zero-offsets", {{0, 0, 1}, {0, 0, 2}}, true},
      {"square-1kHz", {{0, 0, 1}, {-0.0005, 0, 2}}, true},
      {"tiny-repeat", {{0, 1e-12, 1}, {-3600, 0, 2}}, false},
      {"wide-pass", std::vector<StepSpec>(1000, StepSpec{0, 0, 3}), true},
  };

  std::printf("each program for %.1f s on the real timer thread\n", seconds);
  std::printf("%-13s %12s %10s %10s %12s %14s\n", "program", "firings/s", "passes/s", "CPU %",
              "switches/s", "RSS MB");
  std::string summary = "loop-restart";
  for (const Program& p : programs) {
    Result r = Run(p.steps, p.loop, seconds);
    std::printf("%-13s %12.0f %10.0f %10.1f %12.0f %6.1f -> %5.1f\n", p.name, r.firingsPerSecond,
                r.passesPerSecond, r.cpuPercent, r.switchesPerSecond, r.rssBeforeMb, r.rssAfterMb);
    summary += std::string(" ") + p.name + "_firings_per_s=" + std::to_string(r.firingsPerSecond) +
               " " + p.name + "_cpu_percent=" + std::to_string(r.cpuPercent);
    if (std::string(p.name) == "square-1kHz" && r.risingNs.size() > 2) {
      std::vector<double> periodsUs;
      for (size_t i = 1; i < r.risingNs.size(); ++i) {
        periodsUs.push_back(static_cast<double>(r.risingNs[i] - r.risingNs[i - 1]) / 1000.0);
      }
      double span = static_cast<double>(r.risingNs.back() - r.risingNs.front()) / 1000.0;
      double mean = span / static_cast<double>(periodsUs.size());
      std::sort(periodsUs.begin(), periodsUs.end());
      auto at = [&](double q) {
        return periodsUs[std::min(periodsUs.size() - 1, static_cast<size_t>(q * static_cast<double>(periodsUs.size())))];
      };
      std::printf("  square-1kHz rising-edge period, us: mean %.3f  p1 %.1f  p50 %.1f  p99 %.1f\n", mean,
                  at(0.01), at(0.50), at(0.99));
      summary += " square_period_mean_us=" + std::to_string(mean);
    }
  }
  std::printf("%s\n", summary.c_str());
  return 0;
}
