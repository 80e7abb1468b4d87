// tarvokctl port: read, write and watch the parallel port's registers, and set
// the simulated port's status inputs.

#include <signal.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "cli/json.h"
#include "engine/helpers.h"
#include "port/port_backend.h"

namespace tarvok::cli {
namespace {

constexpr uint16_t kDefaultBase = 0x378;
// A port cannot tell when its lines change, so watch samples it.
constexpr long kWatchPeriodNanoseconds = 20'000'000;

constexpr const char* kUsage =
    "usage: tarvokctl port show [--base HEX] [--json]\n"
    "       tarvokctl port set-status VALUE [--base HEX]\n"
    "       tarvokctl port write (--data VALUE | --control VALUE) [--base HEX]\n"
    "       tarvokctl port watch [--base HEX]\n"
    "HEX is the port's base address in hexadecimal (default 378); VALUE is 0..255,\n"
    "decimal or hexadecimal with 0x. TARVOK_PORT chooses the port: ppdev, direct,\n"
    "sim, sim:DIR or a library path.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "tarvokctl port: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

std::optional<unsigned> ParseUnsigned(std::string_view text, int base) {
  unsigned value = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, value, base);
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return value;
}

bool HasHexPrefix(std::string_view text) { return text.starts_with("0x") || text.starts_with("0X"); }

std::optional<uint16_t> ParseBase(std::string_view text) {
  if (HasHexPrefix(text)) text.remove_prefix(2);
  auto value = ParseUnsigned(text, 16);
  if (!value || *value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

std::optional<uint8_t> ParseByte(std::string_view text) {
  auto value = HasHexPrefix(text) ? ParseUnsigned(text.substr(2), 16) : ParseUnsigned(text, 10);
  if (!value || *value > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

struct Options {
  uint16_t base = kDefaultBase;
  bool json = false;
  std::optional<uint8_t> data;
  std::optional<uint8_t> control;
  std::optional<uint8_t> value;  // set-status's operand
};

// Reads the options after the subcommand. `allowed` lists the options the
// subcommand takes besides --base; `takesValue` says whether it wants VALUE.
std::optional<std::string> ParseOptions(const Args& args, std::initializer_list<std::string_view> allowed,
                                        bool takesValue, Options& options) {
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    bool known = arg == "--base" || std::find(allowed.begin(), allowed.end(), arg) != allowed.end();
    if (arg.starts_with("-") && !known) return "unknown option '" + arg + "'";
    if (arg == "--json") {
      options.json = true;
      continue;
    }
    if (arg.starts_with("--")) {
      if (i + 1 == args.size()) return arg + " needs a value";
      const std::string& text = args[++i];
      if (arg == "--base") {
        auto base = ParseBase(text);
        if (!base) return "bad address '" + text + "'";
        options.base = *base;
        continue;
      }
      auto byte = ParseByte(text);
      if (!byte) return "bad value '" + text + "'";
      (arg == "--data" ? options.data : options.control) = *byte;
      continue;
    }
    if (!takesValue || options.value) return "unexpected argument '" + arg + "'";
    options.value = ParseByte(arg);
    if (!options.value) return "bad value '" + arg + "'";
  }
  if (takesValue && !options.value) return "missing VALUE";
  return std::nullopt;
}

struct Registers {
  uint8_t data = 0;
  uint8_t status = 0;
  uint8_t control = 0;
  bool operator==(const Registers&) const = default;
};

// Addresses wrap in 16 bits, as the port library's do.
uint16_t Address(uint16_t base, int offset) { return static_cast<uint16_t>(base + offset); }

Registers Read(IPortBackend& port, uint16_t base) {
  auto byte = [&](int offset) { return static_cast<uint8_t>(port.Inp32(Address(base, offset)) & 0xFF); };
  return {byte(0), byte(1), byte(2)};
}

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string JsonLine(uint16_t base, const Registers& r) {
  return JsonObject().Add("base", int{base}).Add("data", int{r.data}).Add("status", int{r.status})
             .Add("control", int{r.control}).Text();
}

std::string WatchLine(const Registers& r) {
  return "data " + Hex(r.data, 2) + " status " + Hex(r.status, 2) + " control " + Hex(r.control, 2);
}

// A register the backend cannot reach reads as 0 and loses what is written
// to it: say so instead of showing or writing nothing.
bool Reachable(IPortBackend& port, uint16_t address) {
  std::string why = port.WhyUnreachable(address);
  if (why.empty()) return true;
  std::fprintf(stderr, "tarvokctl port: cannot reach %s: %s\n", Hex(address, 4).c_str(), why.c_str());
  return false;
}

bool AllReachable(IPortBackend& port, uint16_t base) {
  for (int offset = 0; offset < 3; ++offset) {
    if (!Reachable(port, Address(base, offset))) return false;
  }
  return true;
}

int Show(IPortBackend& port, const Options& options) {
  if (!AllReachable(port, options.base)) return 1;
  Registers r = Read(port, options.base);
  if (options.json) {
    std::printf("%s\n", JsonLine(options.base, r).c_str());
    return 0;
  }
  std::printf("port %s (%s)\n", Hex(options.base, 4).c_str(), port.Name().c_str());
  const std::pair<const char*, uint8_t> rows[] = {{"data", r.data}, {"status", r.status}, {"control", r.control}};
  for (int offset = 0; offset < 3; ++offset) {
    auto [name, value] = rows[offset];
    std::printf("%-8s %s  %s  %3u  %s\n", name, Hex(Address(options.base, offset), 4).c_str(),
                Hex(value, 2).c_str(), unsigned{value}, BitsToText(value, true).c_str());
  }
  return 0;
}

int SetStatus(IPortBackend& port, const Options& options) {
  if (port.Name() != "sim") {
    std::fprintf(stderr,
                 "tarvokctl port: set-status needs the simulated port (TARVOK_PORT=sim or sim:DIR); "
                 "this port is %s\n",
                 port.Name().c_str());
    return 2;
  }
  if (!Reachable(port, Address(options.base, 1))) return 1;
  if (!port.SetInput(Address(options.base, 1), *options.value)) {
    std::fprintf(stderr, "tarvokctl port: could not store the simulated status byte\n");
    return 1;
  }
  return 0;
}

int Write(IPortBackend& port, const Options& options) {
  const uint16_t address = Address(options.base, options.data ? 0 : 2);
  if (!Reachable(port, address)) return 1;
  port.Out32(address, options.data ? *options.data : *options.control);
  return 0;
}

int Watch(IPortBackend& port, const Options& options) {
  // Blocked, the two signals wait in sigtimedwait, which is also the pause
  // between samples: no handler and no flag shared with one.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_BLOCK, &stop, nullptr);

  if (!AllReachable(port, options.base)) return 1;
  std::optional<Registers> shown;
  const timespec period{0, kWatchPeriodNanoseconds};
  for (;;) {
    Registers r = Read(port, options.base);
    if (r != shown) {
      std::printf("%s\n", WatchLine(r).c_str());
      std::fflush(stdout);
      shown = r;
    }
    int signal = sigtimedwait(&stop, nullptr, &period);
    if (signal == SIGINT || signal == SIGTERM) return 0;
  }
}

}  // namespace

int RunPortCommand(const Args& args) {
  if (args.empty()) return Usage("missing subcommand");
  const std::string& command = args[0];
  Options options;
  std::optional<std::string> problem;
  int (*run)(IPortBackend&, const Options&) = nullptr;
  if (command == "show") {
    problem = ParseOptions(args, {"--json"}, false, options);
    run = Show;
  } else if (command == "set-status") {
    problem = ParseOptions(args, {}, true, options);
    run = SetStatus;
  } else if (command == "write") {
    problem = ParseOptions(args, {"--data", "--control"}, false, options);
    if (!problem && options.data.has_value() == options.control.has_value()) {
      problem = "give one of --data and --control";
    }
    run = Write;
  } else if (command == "watch") {
    problem = ParseOptions(args, {}, false, options);
    run = Watch;
  } else {
    return Usage("unknown subcommand '" + command + "'");
  }
  if (problem) return Usage(*problem);

  PortOpenResult opened = OpenPortBackendFromEnvironment();
  if (!opened.backend) {
    std::fprintf(stderr, "tarvokctl port: could not open %s: %s\n", opened.tried.c_str(), opened.reason.c_str());
    return 1;
  }
  return run(*opened.backend, options);
}

}  // namespace tarvok::cli
