#pragma once
// A station without a window, on the headless event loop: the refresh tick
// every 100 ms, the modem poll timer, the timer thread's hand-overs, and one
// printed line per event.

#include <memory>

#include "cli/event_loop.h"
#include "cli/event_printer.h"
#include "cli/headless_host.h"
#include "station/station.h"

namespace tarvok::cli {

class HeadlessStation {
 public:
  explicit HeadlessStation(bool json);
  ~HeadlessStation();

  TStation& Station() { return *station_; }
  EventPrinter& Printer() { return printer_; }
  EventLoop& Loop() { return loop_; }
  HeadlessHost& Host() { return host_; }
  // SIGINT and SIGTERM end the run with 128 + the signal's number, as a
  // process ended by the signal reports it (else with 0: a service stopped).
  void ExitWithSignalStatus();
  // Runs the loop until the station closes or a signal arrives; then stops
  // the program (writing nothing to the port), prints what the timer thread
  // handed over last and the exit event. A station whose port did not open
  // at start-up does not run: it says why and returns 1.
  int Run();

 private:
  // The loop comes first: it blocks SIGINT and SIGTERM before the timer
  // thread exists, so that only its descriptor ever sees them.
  EventLoop loop_;
  EventPrinter printer_;
  HeadlessHost host_;
  std::unique_ptr<TStation> station_;
};

}  // namespace tarvok::cli
