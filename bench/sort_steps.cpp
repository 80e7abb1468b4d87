// What a large program costs to sort and to start.
//
// Sorts programs of the given step counts in three orders: crafted against the
// middle pivot (every range has its largest key in the middle, the sort's
// worst case), shuffled, and already in key order (as a saved file holds
// them), then starts each (which builds the due list). Times are the best of
// --runs runs, in milliseconds.
//
//   sort_steps [--counts N,N,...] [--runs N]
//
// The default counts are the most steps a program may hold and 100,000. The
// last line is machine-readable.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/program.h"
#include "engine/timer.h"

using namespace tarvok;

namespace {

// Offsets (seconds) whose every range has its largest key in the middle.
std::vector<double> Crafted(int32_t count) {
  std::vector<int32_t> at(static_cast<size_t>(count));
  std::iota(at.begin(), at.end(), 0);
  std::vector<double> starts(static_cast<size_t>(count));
  for (int32_t k = count; k >= 2; --k) {
    size_t middle = static_cast<size_t>((k - 1) / 2), last = static_cast<size_t>(k - 1);
    starts[static_cast<size_t>(at[middle])] = -(k - 1);
    std::swap(at[middle], at[last]);
  }
  if (count > 0) starts[static_cast<size_t>(at[0])] = 0;
  return starts;
}

struct Timing {
  double sortMs = 1e300;
  double startMs = 1e300;
};

Timing Measure(const std::vector<double>& starts, int runs) {
  using Clock = std::chrono::steady_clock;
  Timing best;
  for (int run = 0; run < runs; ++run) {
    const Instant noon = ToInstant(46000.5);
    TrtProgram program(std::make_unique<InertTimer>(), [noon] { return noon; });
    for (double s : starts) program.AppendStep().StartTime = s;
    auto t0 = Clock::now();
    program.SortSteps();
    auto t1 = Clock::now();
    program.Start();
    auto t2 = Clock::now();
    program.Stop();
    best.sortMs = std::min(best.sortMs, std::chrono::duration<double, std::milli>(t1 - t0).count());
    best.startMs = std::min(best.startMs, std::chrono::duration<double, std::milli>(t2 - t1).count());
  }
  return best;
}

[[noreturn]] void Usage(const char* message) {
  std::fprintf(stderr, "sort_steps: %s\nusage: sort_steps [--counts N,N,...] [--runs N]\n", message);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int32_t> counts{kMaxProgramSteps, 100000};
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) Usage(("missing value for " + arg).c_str());
    std::string value = argv[++i];
    if (arg == "--counts") {
      counts.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) counts.push_back(std::atoi(item.c_str()));
    } else if (arg == "--runs") {
      runs = std::atoi(value.c_str());
    } else {
      Usage(("unknown option " + arg).c_str());
    }
  }
  if (runs < 1 || counts.empty()) Usage("counts and runs must be positive");
  for (int32_t n : counts) {
    if (n < 1) Usage("counts and runs must be positive");
  }

  std::printf("best of %d runs, milliseconds (kMaxProgramSteps = %d)\n", runs, kMaxProgramSteps);
  std::printf("%8s %-10s %12s %12s\n", "steps", "order", "SortSteps", "Start");
  std::string summary = "sort-steps";
  for (int32_t n : counts) {
    std::vector<double> crafted = Crafted(n);
    std::vector<double> shuffled = crafted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(1));
    std::vector<double> inOrder = crafted;
    std::sort(inOrder.begin(), inOrder.end(), [](double a, double b) { return a > b; });
    const std::pair<const char*, const std::vector<double>*> orders[] = {
        {"crafted", &crafted}, {"shuffled", &shuffled}, {"in-order", &inOrder}};
    for (const auto& [name, starts] : orders) {
      // The crafted order is quadratic: one run says enough.
      Timing t = Measure(*starts, std::string(name) == "crafted" ? 1 : runs);
      std::printf("%8d %-10s %12.1f %12.1f\n", n, name, t.sortMs, t.startMs);
      summary += " " + std::string(name) + "_" + std::to_string(n) + "_sort_ms=" +
                 std::to_string(t.sortMs) + " " + name + "_" + std::to_string(n) +
                 "_start_ms=" + std::to_string(t.startMs);
    }
  }
  std::printf("%s\n", summary.c_str());
  return 0;
}
