#include "cli/headless_station.h"

#include <signal.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "station/home_folder.h"

namespace tarvok::cli {
namespace {

// TARVOK_BASE: the port address (hex) of the station that started this copy.
std::optional<uint16_t> InheritedBase() {
  const char* text = std::getenv("TARVOK_BASE");
  if (!text) return std::nullopt;
  const std::string_view hex(text);
  unsigned value = 0;
  auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), value, 16);
  if (hex.empty() || error != std::errc() || end != hex.data() + hex.size() || value == 0 || value > 0xFFFF) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(value);
}

}  // namespace

HeadlessStation::HeadlessStation(bool json) : printer_(json, stdout), host_(loop_, printer_) {
  // Copies started by the desktop's "open" are never waited for.
  signal(SIGCHLD, SIG_IGN);
  TStationSetup setup;
  setup.exeDir = ResolveExeDir();
  setup.inheritedBase = InheritedBase();
  // Nobody would see a station run without its port: that is a failure, for
  // the service manager to see.
  setup.withoutPort = TWithoutPort::kRefuse;
  station_ = std::make_unique<TStation>(host_, std::move(setup));
  host_.DataAddress = [this] { return station_->Port().DataAddress(); };
  host_.SetPollTick([this] { station_->PollTick(); });
  int refresh = loop_.AddTimer([this] { station_->RefreshTick(); });
  loop_.SetTimer(refresh, 100, true);
}

HeadlessStation::~HeadlessStation() = default;

void HeadlessStation::ExitWithSignalStatus() {
  loop_.OnSignal = [this](int signal) { loop_.Quit(128 + signal); };
}

int HeadlessStation::Run() {
  if (!station_->PortFailure().empty()) {
    host_.ShowMessage("Error", "No port access: " + station_->PortFailure());
    printer_.Print("exit", EventFields().Int("status", 1));
    return 1;
  }
  int status = loop_.Ok() ? loop_.Run() : 1;
  // The loop can end while the timer thread is still in a step: a signal, or
  // the closing rule, which sees the last step's number before its port
  // write. Stopping waits for that step; then what it handed over is printed.
  station_->Program().Stop();
  loop_.RunPosted();
  host_.Flush();
  printer_.Print("exit", EventFields().Int("status", status));
  return status;
}

}  // namespace tarvok::cli
