// The simulated port's write log: what one backend writes, another backend on
// the same folder follows in order, however quick; a watcher that falls a
// whole ring behind is told how many it missed; a sleeping watcher wakes on
// the next write.

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "port/backend_sim.h"
#include "support/temp_dir.h"

namespace tarvok {
namespace {

TEST(SimWriteLogTest, AnotherBackendFollowsEveryWriteInOrder) {
  test::TempDir folder;
  SimBackend writer(folder.Dir());
  SimBackend watcher(folder.Dir());
  ASSERT_NE(watcher.WriteLog(), nullptr);
  writer.Out32(0x378, 1);  // before the watch starts: not shown
  uint32_t cursor = watcher.WriteLog()->Head();

  writer.Out32(0x378, 0x81);
  writer.Out32(0x378, 0x00);  // undone at once: still two writes
  writer.SetInput(0x379, 0x40);
  writer.Out32(0x37A, 0x0B);
  uint32_t missed = 7;
  EXPECT_EQ(watcher.WriteLog()->Take(cursor, missed),
            (std::vector<TPortWrite>{{0x378, 0x81}, {0x378, 0x00}, {0x379, 0x40}, {0x37A, 0x0B}}));
  EXPECT_EQ(missed, 0u);
  EXPECT_TRUE(watcher.WriteLog()->Take(cursor, missed).empty());
}

TEST(SimWriteLogTest, AWatcherAWholeRingBehindIsToldWhatItMissed) {
  test::TempDir folder;
  SimBackend port(folder.Dir());
  SimWriteLog& log = *port.WriteLog();
  uint32_t cursor = log.Head();
  const uint32_t total = SimWriteLog::kRingSize + 10;
  for (uint32_t i = 0; i < total; ++i) port.Out32(0x378, static_cast<int16_t>(i & 0xFF));
  uint32_t missed = 0;
  std::vector<TPortWrite> taken = log.Take(cursor, missed);
  EXPECT_EQ(missed, 10u);
  ASSERT_EQ(taken.size(), SimWriteLog::kRingSize);
  EXPECT_EQ(taken.front().value, 10);
  EXPECT_EQ(taken.back().value, static_cast<uint8_t>(total - 1));
}

TEST(SimWriteLogTest, ASleepingWatcherWakesOnTheNextWriteOrANudge) {
  test::TempDir folder;
  SimBackend writer(folder.Dir());
  SimBackend watcher(folder.Dir());
  SimWriteLog& log = *watcher.WriteLog();

  uint32_t seen = log.Published();
  std::thread sleeper([&] { log.WaitPast(seen); });
  writer.Out32(0x378, 5);
  sleeper.join();  // hangs (and the test times out) if the write did not wake it
  EXPECT_NE(log.Published(), seen);

  seen = log.Published();
  std::thread nudged([&] { log.WaitPast(seen); });
  log.Nudge();
  nudged.join();
}

}  // namespace
}  // namespace tarvok
