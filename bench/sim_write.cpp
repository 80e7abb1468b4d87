// What a write to the simulated port costs on the timer thread: Out32 (the
// register byte and the write log's record) timed over many writes, with no
// watcher and with a watcher asleep on the log (then each write also wakes
// it: one futex syscall).
//
//   sim_write [--writes N]
//
// The last line is machine-readable.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "port/backend_sim.h"

using namespace tarvok;

namespace {

double NanosecondsPerWrite(SimBackend& port, int writes) {
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < writes; ++i) port.Out32(0x378, static_cast<int16_t>(i & 0xFF));
  std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / writes;
}

}  // namespace

int main(int argc, char** argv) {
  int writes = 200000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--writes") == 0 && i + 1 < argc) {
      writes = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: sim_write [--writes N]\n");
      return 2;
    }
  }
  char folder[] = "/tmp/tarvok-sim-write-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  SimBackend port(folder);
  port.Out32(0x378, 0);  // maps the block

  double unwatched = NanosecondsPerWrite(port, writes);

  // A watcher that sleeps on the log until the end; it reads nothing, so
  // every write finds it asleep (counted) and wakes it.
  SimBackend watcherPort(folder);
  SimWriteLog* log = watcherPort.WriteLog();
  bool stop = false;
  std::thread watcher([&] {
    while (!__atomic_load_n(&stop, __ATOMIC_ACQUIRE)) log->WaitPast(log->Published());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  double watched = NanosecondsPerWrite(port, writes);
  __atomic_store_n(&stop, true, __ATOMIC_RELEASE);
  log->Nudge();
  watcher.join();

  std::string command = std::string("rm -rf ") + folder;
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "sim_write: could not remove %s\n", folder);

  std::printf("simulated port write (Out32 with its log record), %d writes\n", writes);
  std::printf("  no watcher:         %8.1f ns per write\n", unwatched);
  std::printf("  a watcher asleep:   %8.1f ns per write (each write wakes it)\n", watched);
  std::printf("sim-write unwatched_ns=%.1f watched_ns=%.1f\n", unwatched, watched);
  return 0;
}
