// The station with its real timer thread: a step's port write happens on the
// timer thread, the window's updates arrive through the host's hand-over, and
// the refresh tick can run while steps fire (ThreadSanitizer watches this).

#include <gtest/gtest.h>

#include <algorithm>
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

// A loop whose steps are all due at its start fires as fast as its pace
// allows (a pass a millisecond) while the main thread takes nothing. What
// waits for the main thread stays one task; when it runs, the steps that did
// not fit the hand-over's ring are counted, in their place, and what the
// front end is told adds up to every step fired.
TEST(StationThreads, WhatWaitsForTheMainThreadStaysBoundedWhateverTheStepRate) {
  RealStation r;
  r.port.bytes[0x378] = 0xFF;  // so that the first step, whichever it is, changes the register
  r.home.Write("default.rtp",
               "P00ff#| 378\r\nLf0f0#| 1\r\n"
               "SH00f#| 0.000000000 0.000000000 FE0001 0 0\r\n"
               "SH00f#| 0.000000000 0.000000000 FE0000 0 0\r\n");
  r.station->StartUp(std::nullopt);
  r.host.RunPosted();
  r.host.writes.clear();
  const size_t writesBefore = r.port.Writes().size();
  auto fired = [&] { return r.port.Writes().size() - writesBefore; };  // each step toggles line 1

  r.station->Start();
  size_t mostWaiting = 0;
  const size_t enough = 3 * TStepHandOver::kRingSize;
  auto end = steady_clock::now() + seconds(30);
  while (fired() < enough && steady_clock::now() < end) {
    mostWaiting = std::max(mostWaiting, r.host.PostedCount());
    std::this_thread::sleep_for(milliseconds(1));
  }
  r.station->Stop();
  const size_t total = fired();

  ASSERT_GE(total, enough);
  EXPECT_LE(mostWaiting, 1u);
  EXPECT_LE(r.host.PostedCount(), 1u);

  r.host.RunPosted();
  ASSERT_EQ(r.host.steps.size(), TStepHandOver::kRingSize);
  for (size_t i = 0; i < r.host.steps.size(); ++i) ASSERT_EQ(r.host.steps[i].number, static_cast<int32_t>(i % 2)) << i;
  ASSERT_EQ(r.host.drops.size(), 1u);
  EXPECT_EQ(r.host.drops[0].after, TStepHandOver::kRingSize);
  EXPECT_EQ(r.host.drops[0].count, total - TStepHandOver::kRingSize);
  // The register's writes arrive as the one made last.
  ASSERT_EQ(r.host.writes.size(), 1u);
  EXPECT_EQ(r.host.writes[0].port, 0x378);
  EXPECT_EQ(r.host.writes[0].value, r.port.bytes[0x378].load());
  EXPECT_EQ(r.station->View().caption, r.port.bytes[0x378].load() & 1 ? "Change DATA ON:- 1,/ Off:- noy bits."
                                                                       : "Change DATA ON:- noy/ Off:- 1, bits.");

  // Taken in time, every step is reported again, and nothing is counted.
  r.host.steps.clear();
  r.host.drops.clear();
  r.station->Start();
  ASSERT_TRUE(r.DrainUntil([&] { return r.host.steps.size() >= 100; }));
  r.station->Stop();
  r.host.RunPosted();
  EXPECT_TRUE(r.host.drops.empty());
  for (size_t i = 0; i < r.host.steps.size(); ++i) ASSERT_EQ(r.host.steps[i].number, static_cast<int32_t>(i % 2)) << i;
}

}  // namespace
}  // namespace tarvok
