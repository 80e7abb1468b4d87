// What printing a "step" event costs the main thread (events are printed
// there, never on the timer thread): the event built and written as JSON
// (nlohmann-json) and readable, to /dev/null, timed over many events.
//
//   event_print [--events N]
//
// The last line is machine-readable.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/event_printer.h"

using namespace tarvok::cli;

namespace {

double MicrosecondsPerEvent(bool json, int events) {
  FILE* sink = std::fopen("/dev/null", "w");
  if (!sink) std::exit(1);
  EventPrinter printer(json, sink);
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < events; ++i) {
    printer.Print("step", EventFields()
                              .Int("number", i % 20 + 1)
                              .Text("register", "data")
                              .Hex("pattern", 0xFE0001, 8)
                              .Text("due", IsoLocalTime(46362.541666667))
                              .Real("latency_us", 57.25, 1));
  }
  std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  std::fclose(sink);
  return spent.count() / events;
}

}  // namespace

int main(int argc, char** argv) {
  int events = 100000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--events") == 0 && i + 1 < argc) {
      events = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: event_print [--events N]\n");
      return 2;
    }
  }
  double json = MicrosecondsPerEvent(true, events);
  double readable = MicrosecondsPerEvent(false, events);
  std::printf("a step event printed to /dev/null, %d events\n", events);
  std::printf("  --json:    %6.2f us per event\n", json);
  std::printf("  readable:  %6.2f us per event\n", readable);
  std::printf("event-print json_us=%.2f readable_us=%.2f\n", json, readable);
  return 0;
}
