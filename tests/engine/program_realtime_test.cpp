// The program on its real timer thread: what the manual-timer tests cannot
// show, that the hand-over between the threads is right.

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(ProgramOnRealTimer, LoopOfStepsAllDueAtStartRestartsAtMostOncePerMillisecond) {
  // Two steps at 0 and 0.5 ms, looping: a square wave of 1 kHz at best; and
  // two steps both at 0, whose pass is over as soon as it begins.
  for (double second : {-0.0005, -0.0}) {
    SCOPED_TRACE(second);
    TrtProgram program(std::make_unique<TRealTimer>());
    program.AppendStep().Pattern = 1;
    TrtStep& later = program.AppendStep();
    later.StartTime = second;
    later.Pattern = 2;
    program.FLoop = true;
    constexpr int kRecorded = 4096;
    std::vector<uint32_t> patterns(kRecorded);
    std::atomic<int> fired{0};
    program.OnStep = [&](uint32_t p) {
      int n = fired++;
      if (n < kRecorded) patterns[static_cast<size_t>(n)] = p;
    };
    auto begin = steady_clock::now();
    program.Start();
    std::this_thread::sleep_for(milliseconds(200));
    program.Stop();
    double elapsedMs = duration<double, std::milli>(steady_clock::now() - begin).count();
    // One pass a millisecond at most, however slow or fast the machine.
    EXPECT_GE(fired.load(), 2);
    EXPECT_LE(fired.load(), 2 * (static_cast<int>(elapsedMs) + 2));
    if (second < 0) {
      for (int i = 0; i < std::min(fired.load(), kRecorded); ++i) {
        ASSERT_EQ(patterns[static_cast<size_t>(i)], i % 2 == 0 ? 1u : 2u) << i;
      }
    }
  }
}

TEST(ProgramOnRealTimer, AStepTheClockCannotReachLeavesTheThreadAsleep) {
  auto timer = std::make_unique<TRealTimer>();
  TRealTimer* thread = timer.get();
  TrtProgram program(std::move(timer));
  program.AppendStep().Pattern = 1;
  TrtStep& far = program.AppendStep();
  far.StartTime = 460000;  // a mistyped 46362
  far.Pattern = 2;
  program.SortSteps();
  std::atomic<int> fired{0};
  std::atomic<uint32_t> last{0};
  program.OnStep = [&](uint32_t p) {
    last = p;
    ++fired;
  };
  program.Start();
  ASSERT_TRUE(Eventually([&] { return fired.load() == 1 && thread->Suspended(); }));
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(fired.load(), 1);
  EXPECT_EQ(last.load(), 1u);
  EXPECT_TRUE(thread->Suspended());
  EXPECT_TRUE(program.FActive);
  program.Stop();
}

}  // namespace
}  // namespace tarvok
