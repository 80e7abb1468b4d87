// tarvokctl port: read, write and watch the parallel port's registers, and set
// the simulated port's status inputs.

#include <signal.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/event_printer.h"
#include "cli/json_text.h"
#include "engine/helpers.h"
#include "port/backend_sim.h"
#include "port/port_backend.h"

namespace tarvok::cli {
namespace {

// A real port cannot tell when its lines change, so watch samples it.
constexpr long kSamplePeriodNanoseconds = 20'000'000;

// One instance serves every port subcommand. Exactly one subcommand runs, so their fields do not
// clash.
struct Options {
  // Hexadecimal without 0x, as the help for --base says.
  std::string base = "378";
  bool json = false;
  std::string data, control;  // write's values; empty when not given
  std::string value;          // set-status's operand
};

// The three registers at base, base + 1 and base + 2, in that order.
struct Registers {
  uint8_t data = 0;
  uint8_t status = 0;
  uint8_t control = 0;
  bool operator==(const Registers&) const = default;
};

// Addresses wrap in 16 bits, as the port library's do.
uint16_t Address(uint16_t base, int offset) { return static_cast<uint16_t>(base + offset); }

// Reads offsets 0, 1 and 2 and keeps the low byte of each.
Registers Read(IPortBackend& port, uint16_t base) {
  auto byte = [&](int offset) { return static_cast<uint8_t>(port.Inp32(Address(base, offset)) & 0xFF); };
  return {byte(0), byte(1), byte(2)};
}

// Upper-case hex, zero-padded to `digits`: Hex(0x378, 4) gives "0x0378", and Hex(5, 2) gives
// "0x05".
std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// Opens the port TARVOK_PORT names, or says why not.
std::unique_ptr<IPortBackend> OpenPort() {
  PortOpenResult opened = OpenPortBackendFromEnvironment();
  if (!opened.backend) {
    std::string message = PortFailureMessage(opened.tried);
    // Fail's result is dropped: the null backend returned below is what makes the caller return
    // kExitFailure.
    Fail(message + (opened.reason.empty() ? "" : " (" + opened.reason + ")"), HintFor(message));
  }
  return std::move(opened.backend);
}

// A register the backend cannot reach reads as 0 and loses what is written
// to it: say so instead of showing or writing nothing.
bool Reachable(IPortBackend& port, uint16_t address) {
  std::string why = port.WhyUnreachable(address);
  if (why.empty()) return true;
  Fail("cannot reach " + Hex(address, 4) + ": " + why);
  return false;
}

// All three registers are checked before any is read, so a port that is only partly reachable
// fails instead of showing zeros.
bool AllReachable(IPortBackend& port, uint16_t base) {
  for (int offset = 0; offset < 3; ++offset) {
    if (!Reachable(port, Address(base, offset))) return false;
  }
  return true;
}

int Show(const Options& options) {
  auto port = OpenPort();
  if (!port) return kExitFailure;
  // The --base text has passed BaseAddress(), or is the default.
  uint16_t base = *ParseBase(options.base);
  if (!AllReachable(*port, base)) return kExitFailure;
  Registers r = Read(*port, base);
  if (options.json) {
    std::printf("%s\n",
                JsonLine(Json{{"base", base}, {"data", r.data}, {"status", r.status}, {"control", r.control}}).c_str());
    return 0;
  }
  std::printf("port %s (%s)\n", Hex(base, 4).c_str(), port->Name().c_str());
  // The rows are in offset order, so rows[offset] pairs with Address(base, offset).
  const std::pair<const char*, uint8_t> rows[] = {{"data", r.data}, {"status", r.status}, {"control", r.control}};
  for (int offset = 0; offset < 3; ++offset) {
    auto [name, value] = rows[offset];
    std::printf("%-8s %s  %s  %3u  %s\n", name, Hex(Address(base, offset), 4).c_str(), Hex(value, 2).c_str(),
                unsigned{value}, BitsToText(value, true).c_str());
  }
  return 0;
}

int SetStatus(const Options& options) {
  auto port = OpenPort();
  if (!port) return kExitFailure;
  // set-status is refused on any backend not named "sim".
  if (port->Name() != "sim") {
    return Fail("set-status needs the simulated port; this port is " + port->Name(),
                "TARVOK_PORT=sim or sim:DIR chooses it");
  }
  // The status register is at base + 1.
  const uint16_t status = Address(*ParseBase(options.base), 1);
  if (!Reachable(*port, status)) return kExitFailure;
  if (!port->SetInput(status, *ParseByte(options.value))) {
    return Fail("could not store the simulated status byte");
  }
  return 0;
}

int Write(const Options& options) {
  auto port = OpenPort();
  if (!port) return kExitFailure;
  // The closure in AddPortCommand makes sure one of --data and --control is set, and excludes()
  // makes sure not both are. So an empty data means control: data goes to base, control to base +
  // 2.
  const bool data = !options.data.empty();
  const uint16_t address = Address(*ParseBase(options.base), data ? 0 : 2);
  if (!Reachable(*port, address)) return kExitFailure;
  port->Out32(address, *ParseByte(data ? options.data : options.control));
  return 0;
}

// --- watch ---

// The log a SIGINT or SIGTERM handler nudges; the flag it sets.
SimWriteLog* gWatchedLog = nullptr;
// Only OnStopSignal sets it; both watch loops test it before each pass.
volatile sig_atomic_t gStopSignal = 0;

// The flag is set before the nudge, so a loop woken by it finds the flag already set.
void OnStopSignal(int signal) {
  gStopSignal = signal;
  if (gWatchedLog) gWatchedLog->Nudge();
}

class WatchPrinter {
 public:
  WatchPrinter(bool json, uint16_t base) : printer_(json, stdout), base_(base) {}

  void ShowRegisters(const Registers& r) {
    printer_.Print("registers", EventFields()
                                    .Hex("base", base_, 4)
                                    .Hex("data", r.data, 2)
                                    .Hex("status", r.status, 2)
                                    .Hex("control", r.control, 2));
  }
  // A write to one of the port's three registers, as serve prints a port
  // event; writes elsewhere are not this port's.
  void Written(uint16_t address, uint8_t value) {
    static constexpr const char* kNames[] = {"data", "status", "control"};
    // The difference wraps in 16 bits, so an address below the base comes out large and is
    // dropped: base 0x378 and address 0x377 give 0xFFFF.
    int offset = static_cast<uint16_t>(address - base_);
    if (offset > 2) return;
    printer_.Print("port", EventFields().Text("register", kNames[offset]).Hex("address", address, 4).Hex("value", value, 2));
  }

 private:
  EventPrinter printer_;
  uint16_t base_;
};

// Follows the simulated port's write log: every write, in order, as it
// happens.
int FollowWrites(SimBackend& port, uint16_t base, WatchPrinter& out) {
  // Watch calls this only when WriteLog() is not null.
  SimWriteLog& log = *port.WriteLog();
  // Stored so that OnStopSignal can wake the wait below.
  gWatchedLog = &log;
  // Starting at the head shows only writes from now on; the registers read just below stand for
  // what came before.
  uint32_t cursor = log.Head();
  out.ShowRegisters(Read(port, base));
  while (!gStopSignal) {
    // The published count is read before the log is drained, and that count is what WaitPast is
    // given.
    uint32_t seen = log.Published();
    uint32_t missed = 0;
    // Take returns the writes logged since cursor and reports in missed how many could not be
    // returned.
    for (const TPortWrite& w : log.Take(cursor, missed)) out.Written(w.address, w.value);
    // Lost writes are reported and the registers are shown afresh, but the watch goes on and still
    // ends with exit 0.
    if (missed) {
      Fail(std::to_string(missed) + " writes came faster than they could be shown; the registers now:");
      out.ShowRegisters(Read(port, base));
    }
    // Checked again, so a signal that came while printing does not start another wait.
    if (!gStopSignal) log.WaitPast(seen);
  }
  return 0;
}

// Samples a real port every 20 ms and prints each change.
int SampleChanges(IPortBackend& port, uint16_t base, WatchPrinter& out) {
  Registers shown = Read(port, base);
  out.ShowRegisters(shown);
  // 20,000,000 ns: the 20 ms period.
  const timespec period{0, kSamplePeriodNanoseconds};
  while (!gStopSignal) {
    nanosleep(&period, nullptr);  // a signal cuts it short
    Registers r = Read(port, base);
    // Pointers to members, in offset order, let one loop compare all three registers.
    const uint8_t Registers::*fields[] = {&Registers::data, &Registers::status, &Registers::control};
    for (int offset = 0; offset < 3; ++offset) {
      // Each changed register is printed as a write to it, so a change of the status inputs shows
      // as a port line too.
      if (r.*fields[offset] != shown.*fields[offset]) out.Written(Address(base, offset), r.*fields[offset]);
    }
    shown = r;
  }
  return 0;
}

int Watch(const Options& options) {
  auto port = OpenPort();
  if (!port) return kExitFailure;
  uint16_t base = *ParseBase(options.base);
  if (!AllReachable(*port, base)) return kExitFailure;
  // Both signals get the handler before the loops start, so SIGINT or SIGTERM ends the watch with
  // exit 0 instead of killing the process.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;  // no SA_RESTART: a wait ends on the signal
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  WatchPrinter out(options.json, base);
  // Only the simulated backend with a write log can be followed write by write; any other backend
  // is sampled.
  auto* sim = dynamic_cast<SimBackend*>(port.get());
  if (sim && sim->WriteLog()) return FollowWrites(*sim, base, out);
  return SampleChanges(*port, base, out);
}

}  // namespace

void AddPortCommand(CLI::App& app, Commands& commands) {
  CLI::App* port = app.add_subcommand("port", "Read, write and watch the parallel port; set the simulated inputs");
  port->require_subcommand(1);
  port->footer(
      "TARVOK_PORT chooses the port: ppdev (/dev/parportN, group lp), direct (root, x86), sim or sim:DIR "
      "(a simulated port in files), or the path of a library exporting Inp32/Out32.");
  // Shared by all four subcommands and captured by their closures, so the parsed values live until
  // one of them runs.
  auto options = std::make_shared<Options>();
  // Adds the same --base to each subcommand that needs it; all of them bind to options->base.
  auto addBase = [&](CLI::App* command) {
    command->add_option("--base", options->base, "the port's base address, hexadecimal (default 378)")
        ->type_name("HEX")
        ->check(BaseAddress());
  };

  CLI::App* show = port->add_subcommand("show", "Print the data, status and control registers");
  addBase(show);
  show->add_flag("--json", options->json, "one JSON object: {\"base\":N,\"data\":N,\"status\":N,\"control\":N}");
  commands.push_back({show, [options] { return Show(*options); }});

  CLI::App* setStatus =
      port->add_subcommand("set-status", "Set the simulated port's status inputs (TARVOK_PORT=sim only)");
  setStatus->add_option("VALUE", options->value, "0..255, decimal or hexadecimal with 0x")
      ->type_name("")
      ->required()
      ->check(ByteValue());
  addBase(setStatus);
  commands.push_back({setStatus, [options] { return SetStatus(*options); }});

  CLI::App* write = port->add_subcommand("write", "Write the data or the control register");
  CLI::Option* data = write->add_option("--data", options->data, "the data register's value: 0..255, or 0x00..0xFF")
                          ->type_name("VALUE")
                          ->check(ByteValue());
  CLI::Option* control =
      write->add_option("--control", options->control, "the control register's value: 0..255, or 0x00..0xFF")
          ->type_name("VALUE")
          ->check(ByteValue());
  // --data and --control exclude each other; the closure below refuses a write that gives neither.
  data->excludes(control);
  addBase(write);
  // The need for one of the two is checked here, at run time, as a usage error.
  commands.push_back({write, [options, write] {
                        if (options->data.empty() && options->control.empty()) {
                          return UsageError(*write, "give one of --data and --control");
                        }
                        return Write(*options);
                      }});

  CLI::App* watch = port->add_subcommand(
      "watch", "Print the registers, then every write to them as it happens, until SIGINT or SIGTERM");
  addBase(watch);
  watch->add_flag("--json", options->json, "one JSON object per line, as serve prints its port events");
  watch->footer(
      "On the simulated port every write is shown, however quick (the other processes record their writes). "
      "A real port cannot tell when it is written: there watch samples the registers every 20 ms and shows "
      "each change it sees, so it can miss writes quicker than that, and shows a change of the status inputs "
      "as a port line too.");
  commands.push_back({watch, [options] { return Watch(*options); }});
}

}  // namespace tarvok::cli
