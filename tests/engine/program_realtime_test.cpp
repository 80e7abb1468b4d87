// The program on its real timer thread: what the manual-timer tests cannot
// show, that the hand-over between the threads is right.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/program.h"
#include "engine/real_timer.h"

#include "support/eventually.h"

namespace tarvok {
namespace {

using test::Eventually;

using namespace std::chrono;

TEST(ProgramOnRealTimer, FiresEveryStepInOrderOnTheTimerThread) {
  TrtProgram program(std::make_unique<TRealTimer>());
  for (int i = 0; i < 5; ++i) {
    TrtStep& s = program.AppendStep();
    s.StartTime = -0.02 * (4 - i);  // array order is the reverse of time order
    s.Pattern = static_cast<uint32_t>(i);
  }
  program.SortSteps();
  std::mutex mutex;
  std::vector<uint32_t> order;
  std::atomic<bool> finished{false};
  std::thread::id main = std::this_thread::get_id();
  std::atomic<bool> onMain{false};
  program.OnStep = [&](uint32_t p) {
    if (std::this_thread::get_id() == main) onMain = true;
    std::lock_guard lock(mutex);
    order.push_back(p);
  };
  program.OnFinish = [&] { finished = true; };
  program.Start();
  ASSERT_TRUE(Eventually([&] { return finished.load(); }));
  EXPECT_FALSE(program.FActive);
  EXPECT_FALSE(onMain.load());
  std::lock_guard lock(mutex);
  EXPECT_EQ(order, (std::vector<uint32_t>{4, 3, 2, 1, 0}));
}

TEST(ProgramOnRealTimer, NoStepFiresAfterStopReturns) {
  TrtProgram program(std::make_unique<TRealTimer>());
  TrtStep& s = program.AppendStep();
  s.StartTime = 0;
  s.Interval = 0.001;  // endless, as fast as it goes
  program.AppendStep().StartTime = -3600;  // a later step keeps the repeats going
  std::atomic<int> fired{0};
  std::atomic<bool> inStep{false};
  program.OnStep = [&](uint32_t) {
    inStep = true;
    std::this_thread::sleep_for(microseconds(300));
    ++fired;
    inStep = false;
  };
  program.Start();
  ASSERT_TRUE(Eventually([&] { return fired.load() >= 20; }));
  program.Stop();
  EXPECT_FALSE(inStep.load());
  int settled = fired.load();
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(fired.load(), settled);

  // And it starts again from the top.
  program.Start();
  EXPECT_TRUE(Eventually([&] { return fired.load() > settled; }));
  program.Stop();
}

}  // namespace
}  // namespace tarvok
