#pragma once
// A port backend in memory: registers the test can set and a log of writes.
// Safe to use from the timer thread and the test thread at once.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "port/port_backend.h"

namespace tarvok::test {

struct FakePortState {
  std::array<std::atomic<uint8_t>, 65536> bytes{};
  std::mutex mutex;
  struct Write {
    uint16_t port;
    int16_t value;
    bool operator==(const Write&) const = default;
  };
  std::vector<Write> writes;

  std::vector<Write> Writes() {
    std::lock_guard lock(mutex);
    return writes;
  }
};

class FakePortBackend final : public IPortBackend {
 public:
  explicit FakePortBackend(FakePortState& state) : state_(state) {}
  int16_t Inp32(uint16_t port) override { return state_.bytes[port].load(); }
  void Out32(uint16_t port, int16_t value) override {
    state_.bytes[port] = static_cast<uint8_t>(value);
    std::lock_guard lock(state_.mutex);
    state_.writes.push_back({port, value});
  }
  bool SetInput(uint16_t port, uint8_t value) override {
    state_.bytes[port] = value;
    return true;
  }
  std::string Name() const override { return "fake"; }

 private:
  FakePortState& state_;
};

}  // namespace tarvok::test
