#pragma once
// The processor time and context switches of one thread of this process, for
// measuring what the timer thread costs.

#include <sys/types.h>
#include <time.h>

#include <fstream>
#include <string>

namespace tarvok::bench {

struct ThreadCost {
  double cpuMs;
  long switches;
};

inline ThreadCost CostOf(pid_t tid) {
  // The per-thread CPU clock of any thread of this process.
  clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(tid) << 3) | 6);
  timespec ts{};
  clock_gettime(clock, &ts);
  long switches = 0;
  std::ifstream status("/proc/self/task/" + std::to_string(tid) + "/status");
  std::string key;
  while (status >> key) {
    long value;
    if (key == "voluntary_ctxt_switches:" || key == "nonvoluntary_ctxt_switches:") {
      status >> value;
      switches += value;
    }
  }
  return {static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6, switches};
}

}  // namespace tarvok::bench
