#pragma once
// A station wired to test doubles: a recording host, a manual timer and clock,
// an in-memory port (or none), and a temporary ExeDir.

#include <memory>
#include <optional>
#include <string>

#include "station/station.h"
#include "support/fake_port.h"
#include "support/manual_timer.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"

namespace tarvok::test {

struct StationHarness {
  // withPort = false: opening the port fails as on a machine without one.
  explicit StationHarness(bool withPort = true, TWithoutPort withoutPort = TWithoutPort::kWarnAndGoOn) {
    auto port = std::make_unique<FakePortState>();
    portState = port.get();
    portHolder = std::move(port);
    TStationSetup setup;
    setup.exeDir = home.Dir();
    setup.clock = clock.LocalFunction();
    setup.makeTimer = [this](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
      auto made = std::make_unique<ManualTimer>();
      timer = made.get();
      return made;
    };
    setup.openPort = [this, withPort]() -> PortOpenResult {
      if (!withPort) return {nullptr, "fake port"};
      return {std::make_unique<FakePortBackend>(*portState), "fake port"};
    };
    setup.withoutPort = withoutPort;
    station = std::make_unique<TStation>(host, std::move(setup));
  }

  // The input lines read `value`, seen by the next refresh tick, which
  // runs now (an input event when they changed).
  void SetInputs(uint8_t value) {
    portState->bytes[station->Port().StatusAddress()] = value;
    station->RefreshTick();
  }

  // Fires the program's next step as the timer thread would.
  bool Fire() { return timer->Fire(clock); }
  uint8_t Register(uint16_t port) const { return portState->bytes[port].load(); }

  TempDir home;
  RecordingHost host;
  ManualClock clock;
  ManualTimer* timer = nullptr;
  FakePortState* portState = nullptr;
  std::unique_ptr<FakePortState> portHolder;
  std::unique_ptr<TStation> station;
};

}  // namespace tarvok::test
