/*
 * Exercises TRealTimer, which runs the handler given to SetOnTimer on a thread of its own when an
 * enabled timer's due time arrives or its interval elapses. Each test registers the handler,
 * enables the timer, then gives a due time or interval, and polls shared atomics with Eventually,
 * since firings land on the timer thread. Handlers often clear the due time or disable the timer
 * themselves. Suspended reports when the thread has gone back to waiting with nothing to do. The
 * last two tests use the constructor's error callback and, in one, an arm function that always
 * fails.
 */
#include "engine/real_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include "support/eventually.h"

namespace tarvok {
namespace {

using test::Eventually;

using namespace std::chrono;
using Clock = steady_clock;

// Wall-clock instant the given number of seconds after now; a negative argument gives a time
// already passed, which the tests of repeated firing rely on.
Instant SecondsFromNow(double seconds) { return AddSeconds(system_clock::now(), seconds); }

TEST(RealTimer, FiresOnceAtTheDueTimeOnItsOwnThread) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  std::atomic<Instant> firedAt{};
  std::thread::id firedOn;
  Instant due = SecondsFromNow(0.2);
  timer.SetOnTimer([&] {
    firedAt = system_clock::now();
    firedOn = std::this_thread::get_id();
    ++calls;
    timer.SetDueTime(kNoDueTime);  // nothing further to wait for
  });
  timer.SetEnabled(true);
  timer.SetDueTime(due);
  // Waits for the one call and for the thread to go back to sleep after the handler cleared the
  // due time; the extra 100 ms that follows shows there is no second firing.
  ASSERT_TRUE(Eventually([&] { return calls.load() == 1 && timer.Suspended(); }));
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_EQ(calls.load(), 1);
  EXPECT_GE(firedAt.load(), due);
  // The firing may be late by scheduling delay, but not by two seconds or more, and the check
  // above forbids it coming before the due time.
  EXPECT_LT(SecondsBetween(due, firedAt.load()), 2.0);
  // The handler ran on the timer's thread, not on the test's.
  EXPECT_NE(firedOn, std::this_thread::get_id());
}

TEST(RealTimer, PassedDueTimeFiresAgainAtOnceUntilChanged) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  timer.SetOnTimer([&] {
    // With a due time already passed, disabling on the fifth call is what stops the firings.
    if (++calls == 5) timer.SetEnabled(false);
  });
  timer.SetEnabled(true);
  timer.SetDueTime(SecondsFromNow(-1));
  // Suspended together with exactly five calls shows the disable took effect before a sixth
  // firing.
  ASSERT_TRUE(Eventually([&] { return timer.Suspended() && calls.load() == 5; }));
  EXPECT_FALSE(timer.Enabled());
}

TEST(RealTimer, IntervalRepeatsAndReplacesTheDueTime) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  timer.SetOnTimer([&] { ++calls; });
  timer.SetEnabled(true);
  timer.SetDueTime(SecondsFromNow(3600));
  // While the hour-long wait runs, a new interval takes over after a cancel.
  timer.SetDueTime(kNoDueTime);
  // At one call every 0.05 s, four calls need about 0.2 s.
  timer.SetInterval(0.05);
  ASSERT_TRUE(Eventually([&] { return calls.load() >= 4; }));
  timer.SetEnabled(false);
  int settled = calls.load();
  // After disabling, 150 ms is room for three more intervals, so an unchanged count shows the
  // interval stopped.
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(calls.load(), settled);
}

TEST(RealTimer, EnablingWithoutATimeLeavesTheThreadAsleep) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  timer.SetOnTimer([&] {
    ++calls;
    timer.SetDueTime(kNoDueTime);
  });
  timer.SetEnabled(true);
  // Enabling alone gives the thread no time to wait for, so it stays suspended and nothing fires.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(timer.Suspended());
  EXPECT_EQ(calls.load(), 0);
  timer.SetDueTime(SecondsFromNow(0.05));
  EXPECT_TRUE(Eventually([&] { return calls.load() == 1; }));
}

TEST(RealTimer, DisablingALongWaitReturnsQuicklyWithoutFiring) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  timer.SetOnTimer([&] { ++calls; });
  timer.SetEnabled(true);
  timer.SetDueTime(SecondsFromNow(3600));
  // Leaving the suspended state, plus the 20 ms sleep, puts the thread inside the hour-long wait
  // before the disable.
  ASSERT_TRUE(Eventually([&] { return !timer.Suspended(); }));
  std::this_thread::sleep_for(milliseconds(20));  // let it reach the wait
  auto begin = Clock::now();
  timer.SetEnabled(false);
  // The disable must cut that wait short in well under half a second.
  EXPECT_LT(Clock::now() - begin, milliseconds(500));
  EXPECT_TRUE(timer.Suspended());
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(calls.load(), 0);
}

TEST(RealTimer, DisablingWaitsForAFiringUnderWay) {
  TRealTimer timer;
  std::atomic<bool> inHandler{false};
  std::atomic<int> calls{0};
  timer.SetOnTimer([&] {
    inHandler = true;
    // The 150 ms sleep keeps the firing under way long enough for the disable to arrive during it.
    std::this_thread::sleep_for(milliseconds(150));
    ++calls;
    inHandler = false;
  });
  timer.SetEnabled(true);
  timer.SetDueTime(SecondsFromNow(-1));  // fires at once, and again, until disabled
  ASSERT_TRUE(Eventually([&] { return inHandler.load(); }));
  // Called while the handler sleeps; the call blocks until that firing finishes.
  timer.SetEnabled(false);
  // No handler runs once the call has returned.
  EXPECT_FALSE(inHandler.load());
  EXPECT_TRUE(timer.Suspended());
  int settled = calls.load();
  // 200 ms is longer than one handler run, so a further firing would show in the count.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_EQ(calls.load(), settled);
}

TEST(RealTimer, DisablingFromInsideOnTimerReturnsAtOnce) {
  TRealTimer timer;
  std::atomic<int> calls{0};
  std::atomic<int64_t> disableMicros{-1};
  timer.SetOnTimer([&] {
    ++calls;
    auto begin = Clock::now();
    // Disabling from the timer's own thread, inside the firing, must not wait on that same firing.
    timer.SetEnabled(false);
    disableMicros = duration_cast<microseconds>(Clock::now() - begin).count();
  });
  timer.SetEnabled(true);
  timer.SetDueTime(SecondsFromNow(0.01));
  ASSERT_TRUE(Eventually([&] { return timer.Suspended() && calls.load() == 1; }));
  // The value moves off its starting -1 only if the handler got past the disable, and the time
  // taken must stay under 100 ms.
  EXPECT_GE(disableMicros.load(), 0);
  EXPECT_LT(disableMicros.load(), 100'000);
  std::this_thread::sleep_for(milliseconds(50));
  // One call: the timer stayed off after the handler disabled it.
  EXPECT_EQ(calls.load(), 1);
}

TEST(RealTimer, DestroyWhileWaitingAnHourReturnsQuickly) {
  auto begin = Clock::now();
  {
    TRealTimer timer;
    timer.SetOnTimer([] {});
    timer.SetEnabled(true);
    timer.SetDueTime(SecondsFromNow(3600));
    // The 20 ms sleep lets the thread enter the hour wait, so the destructor has to end it.
    std::this_thread::sleep_for(milliseconds(20));
  }
  // Construction, the wait and destruction all fit in one second.
  EXPECT_LT(Clock::now() - begin, milliseconds(1000));
}

// Each case gives a due time or interval the clock cannot reach, or one that is not a number. The
// timer must drop back to suspended without firing or reporting an error, then still fire when
// given a reachable time.
TEST(RealTimer, ATimeTheClockCannotReachNeverFiresAndWaitsWithNothingArmed) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::function<void(TRealTimer&)> set;
  };
  const Case cases[] = {
      {"due 460000", [](TRealTimer& t) { t.SetDueTime(ToInstant(460000)); }},
      {"due 132400", [](TRealTimer& t) { t.SetDueTime(ToInstant(132400)); }},
      {"due past the span", [](TRealTimer& t) { t.SetDueTime(ToInstant(kLastRepresentableDateTime + 1)); }},
      {"due 1e300", [](TRealTimer& t) { t.SetDueTime(ToInstant(1e300)); }},
      {"due inf", [](TRealTimer& t) { t.SetDueTime(ToInstant(kInf)); }},
      {"due NaN", [](TRealTimer& t) { t.SetDueTime(ToInstant(kNaN)); }},
      {"due at the clock's end", [](TRealTimer& t) { t.SetDueTime(Instant::max()); }},
      {"due far before the span", [](TRealTimer& t) { t.SetDueTime(Instant::min() + hours(1)); }},
      {"interval 1e300", [](TRealTimer& t) { t.SetInterval(1e300); }},
      {"interval inf", [](TRealTimer& t) { t.SetInterval(kInf); }},
      {"interval NaN", [](TRealTimer& t) { t.SetInterval(kNaN); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> errors{0};
    // The error callback counts reports; none is expected for any of these values.
    TRealTimer timer([&](const std::string&, const std::string&) { ++errors; });
    std::atomic<int> calls{0};
    timer.SetOnTimer([&] {
      ++calls;
      timer.SetDueTime(kNoDueTime);
    });
    timer.SetEnabled(true);
    // Given while a wait for an hour is under way: that wait ends too.
    timer.SetDueTime(SecondsFromNow(3600));
    // Waiting until the thread is active makes each case replace an hour-long wait already under
    // way.
    ASSERT_TRUE(Eventually([&] { return !timer.Suspended(); }));
    c.set(timer);
    EXPECT_TRUE(Eventually([&] { return timer.Suspended(); }));
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(errors.load(), 0);
    EXPECT_TRUE(timer.Suspended());
    // Until it is given a time that comes.
    timer.SetDueTime(SecondsFromNow(0.01));
    // A reachable due time afterwards shows the case left the timer usable.
    EXPECT_TRUE(Eventually([&] { return calls.load() == 1; }));
  }
}

// The arm function passed to the constructor fails with EINVAL every time. That failure goes to
// the error callback with the title "error" and the strerror text, while the firing still comes
// near the due time.
TEST(RealTimer, FailedArmIsReportedAndTheWaitStillEndsOnTime) {
  // Guards title and text against the callback writing them while the test reads them at the end.
  std::mutex mutex;
  std::string title, text;
  TRealTimer timer(
      [&](const std::string& t, const std::string& x) {
        std::lock_guard lock(mutex);
        title = t;
        text = x;
      },
      [](int, int, const itimerspec*) {
        errno = EINVAL;
        return -1;
      });
  std::atomic<int> calls{0};
  std::atomic<Instant> firedAt{};
  Instant due = SecondsFromNow(0.2);
  timer.SetOnTimer([&] {
    firedAt = system_clock::now();
    ++calls;
    timer.SetDueTime(kNoDueTime);
  });
  timer.SetEnabled(true);
  timer.SetDueTime(due);
  ASSERT_TRUE(Eventually([&] { return calls.load() == 1; }));
  // The plain time-out is whole milliseconds: allow one of early wake.
  EXPECT_GE(SecondsBetween(due, firedAt.load()), -0.002);
  std::lock_guard lock(mutex);
  EXPECT_EQ(title, "error");
  EXPECT_EQ(text, std::strerror(EINVAL));
}

}  // namespace
}  // namespace tarvok
