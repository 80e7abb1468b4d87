// The station with its real timer thread: a step's port write happens on the
// timer thread, the window's updates arrive through the host's hand-over, and
// the refresh tick can run while steps fire (ThreadSanitizer watches this).

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/fake_port.h"
#include "support/recording_host.h"
#include "support/temp_dir.h"
#include "station/station.h"

namespace tarvok {
namespace {

using namespace std::chrono;

struct RealStation {
  RealStation() {
    TStationSetup setup;
    setup.exeDir = home.Dir();
    setup.openPort = [this]() -> PortOpenResult {
      return {std::make_unique<test::FakePortBackend>(port), "fake"};
    };
    station = std::make_unique<TStation>(host, std::move(setup));
  }
  template <typename Predicate>
  bool DrainUntil(Predicate done, milliseconds limit = milliseconds(5000)) {
    auto end = steady_clock::now() + limit;
    while (steady_clock::now() < end) {
      host.RunPosted();
      if (done()) return true;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return false;
  }

  test::TempDir home;
  test::RecordingHost host;
  test::FakePortState port;
  std::unique_ptr<TStation> station;
};

TEST(StationThreads, StepWritesOnTheTimerThreadAndHandsTheCaptionOver) {
  RealStation r;
  r.home.Write("default.rtp",
               "P00ff#| 378\r\n"
               "SH00f#| -0.050000000 0.000000000 FE0001 0 0\r\n");
  r.station->StartUp(std::nullopt);
  r.station->Start();
  // The port changes without the main thread doing anything.
  auto end = steady_clock::now() + seconds(5);
  while (r.port.bytes[0x378].load() != 1 && steady_clock::now() < end) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  EXPECT_EQ(r.port.bytes[0x378].load(), 1);
  ASSERT_TRUE(r.DrainUntil([&] { return !r.host.steps.empty(); }));
  EXPECT_EQ(r.station->View().caption, "Change DATA ON:- 1,/ Off:- noy bits.");
  EXPECT_EQ(r.host.steps[0].number, 0);
  EXPECT_EQ(r.host.steps[0].pattern, 0x00FE0001u);
  EXPECT_GE(r.host.steps[0].latencyMicroseconds, 0);
}

TEST(StationThreads, RefreshRunsWhileStepsFire) {
  RealStation r;
  // An endless fast repeat toggling line 1, kept going by a later step.
  r.home.Write("default.rtp",
               "P00ff#| 378\r\n"
               "SH00f#| 0.000000000 0.001000000 FE0001 0 0\r\n"
               "SH00f#| 0.000000000 0.001000000 FE0000 0 0\r\n"
               "SH00f#| -3600.000000000 0.000000000 FF0000 0 0\r\n");
  r.station->StartUp(std::nullopt);
  r.station->Start();
  for (int i = 0; i < 200; ++i) {
    r.station->RefreshTick();
    r.host.RunPosted();
    std::this_thread::sleep_for(microseconds(500));
  }
  r.station->Stop();
  r.host.RunPosted();
  EXPECT_GT(r.host.steps.size(), 20u);
  // What the data word holds is what the port holds.
  EXPECT_EQ(static_cast<uint32_t>(r.port.bytes[0x378].load()), r.station->Port().FDataDisplay.State());
}

}  // namespace
}  // namespace tarvok
