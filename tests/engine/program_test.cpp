#include "engine/program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/time_text.h"
#include "support/manual_timer.h"
#include "support/zone_guard.h"

namespace tarvok {
namespace {

using test::ManualClock;
using test::ManualTimer;

struct Fired {
  double at;         // seconds after the start of the run
  uint32_t pattern;  // the tests use the pattern as the step's name
  bool operator==(const Fired&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Fired& f) {
  return os << "{" << f.at << "s, " << f.pattern << "}";
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    auto timer = std::make_unique<ManualTimer>();
    timer_ = timer.get();
    program_ = std::make_unique<TrtProgram>(std::move(timer), clock_.Function());
    program_->OnStep = [this](uint32_t pattern) {
      fired_.push_back({Seconds(origin_, clock_.now), pattern});
    };
    program_->OnFinish = [this] { ++finished_; };
  }

  // From one instant to another, to the millisecond and the microsecond.
  static double Seconds(Instant from, Instant to) { return std::round(SecondsBetween(from, to) * 1000) / 1000; }
  static double Microseconds(Instant from, Instant to) { return std::round(SecondsBetween(from, to) * 1e6); }

  TrtStep& Add(double start, uint32_t pattern, double interval = 0, int32_t limit = 0) {
    TrtStep& s = program_->AppendStep();
    s.StartTime = start;
    s.Pattern = pattern;
    s.Interval = interval;
    s.Limit = limit;
    return s;
  }

  void StartNow() {
    origin_ = clock_.now;
    program_->Start();
  }

  // Lets the timer fire while its due time lies within `seconds` of the start.
  void RunFor(double seconds, int maxFirings = 1000) {
    Instant end = AddSeconds(origin_, seconds);
    while (maxFirings-- > 0 && timer_->Armed() && timer_->Due() <= end) timer_->Fire(clock_);
  }

  ManualClock clock_;
  ManualTimer* timer_ = nullptr;
  std::unique_ptr<TrtProgram> program_;
  std::vector<Fired> fired_;
  Instant origin_{};
  int finished_ = 0;
};

TEST_F(ProgramTest, SortedOffsetsFireInTimeOrderAndZeroFiresAtStart) {
  Add(-0, 1);
  Add(-5, 2);
  Add(-2, 3);
  program_->SortSteps();
  StartNow();
  EXPECT_TRUE(timer_->Armed());
  EXPECT_EQ(timer_->Due(), origin_);
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{0, 1}, {2, 3}, {5, 2}}));
  EXPECT_EQ(finished_, 1);
  EXPECT_FALSE(program_->FActive);
  EXPECT_FALSE(timer_->Enabled());
}

TEST_F(ProgramTest, EqualDueTimesFireHeadThenReverseOrder) {
  for (uint32_t p : {1u, 2u, 3u, 4u}) Add(-3, p);  // a, b, c, d
  StartNow();
  RunFor(10);
  EXPECT_EQ(fired_, (std::vector<Fired>{{3, 1}, {3, 4}, {3, 3}, {3, 2}}));
}

TEST_F(ProgramTest, SortKeepsTheProceduresOrderForEqualKeys) {
  // Four equal keys a, b, c, d: the partition-exchange sort leaves c, d, a, b.
  for (uint32_t p : {1u, 2u, 3u, 4u}) Add(-7, p);
  program_->SortSteps();
  std::vector<uint32_t> order;
  for (int32_t i = 0; i < program_->Count(); ++i) {
    order.push_back(program_->Step(i).Pattern);
    EXPECT_EQ(program_->Step(i).Number, i);
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 4, 1, 2}));
}

TEST_F(ProgramTest, SortKeyPlacesTimeOfDayBetweenOffsets) {
  Add(-20000, 1);
  Add(0.5, 2);  // noon, any day: key 10000.5
  Add(-3600, 3);
  Add(46000.25, 4);  // a date: key 56000.25
  Add(-60000, 5);    // after that date's key
  program_->SortSteps();
  std::vector<uint32_t> order;
  for (int32_t i = 0; i < program_->Count(); ++i) order.push_back(program_->Step(i).Pattern);
  EXPECT_EQ(order, (std::vector<uint32_t>{3, 2, 1, 4, 5}));
}

TEST_F(ProgramTest, RepeatsInterleaveWithLaterSteps) {
  Add(-0, 1, /*interval=*/1, /*limit=*/3);
  Add(-10, 2);
  StartNow();
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {10, 2}}));
}

TEST_F(ProgramTest, RepeatingLastStepEndsThePassAfterOneFiring) {
  Add(-1, 1, 1, 3);
  StartNow();
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{1, 1}}));
  EXPECT_EQ(finished_, 1);

  // Also when it is the latest of several steps.
  fired_.clear();
  Add(-0.5, 2);
  program_->SortSteps();
  StartNow();
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{0.5, 2}, {1, 1}}));
}

TEST_F(ProgramTest, EndlessRepeatKeepsFiringWhileOthersRemain) {
  Add(-0, 1, 2, 0);
  Add(-7, 2);
  StartNow();
  RunFor(60);
  // The repeat was re-inserted behind the later step, fires once more after
  // it and, as the last entry, ends the pass.
  EXPECT_EQ(fired_, (std::vector<Fired>{{0, 1}, {2, 1}, {4, 1}, {6, 1}, {7, 2}, {8, 1}}));
  EXPECT_EQ(finished_, 1);
}

TEST_F(ProgramTest, LoopRestartsWithFreshCountersAndStartTime) {
  Add(-0, 1, 1, 1);
  Add(-3, 2);
  program_->FLoop = true;
  StartNow();
  Instant firstStart = program_->StartInstant();
  RunFor(7.5);
  EXPECT_EQ(fired_, (std::vector<Fired>{{0, 1}, {1, 1}, {3, 2}, {3, 1}, {4, 1}, {6, 2}, {6, 1},
                                        {7, 1}}));
  EXPECT_DOUBLE_EQ(Seconds(firstStart, program_->StartInstant()), 6);
  EXPECT_EQ(program_->FStartTime, ToDateTime(program_->StartInstant()));
  EXPECT_TRUE(program_->FActive);
  EXPECT_EQ(finished_, 0);
}

TEST_F(ProgramTest, PastMomentsAreLeftOutOfThePass) {
  clock_.SetLocal(46000 + 0.75);  // 18:00
  Add(0.5, 1);                   // noon today: passed
  Add(46000.25, 2);              // 06:00 today as a date: passed
  Add(0.8, 3);                   // 19:12 today
  Add(46001.0, 4);               // midnight ahead
  program_->SortSteps();
  StartNow();
  RunFor(86400 * 0.9);
  ASSERT_EQ(fired_.size(), 2u);
  EXPECT_EQ(fired_[0].pattern, 3u);
  EXPECT_DOUBLE_EQ(fired_[0].at, 0.05 * 86400);
  EXPECT_EQ(fired_[1].pattern, 4u);
}

TEST_F(ProgramTest, TimeOfDayStepComesBackNextDayWhileOthersRemain) {
  clock_.SetLocal(46000.5);
  Add(0.75, 1);              // 18:00 today
  Add(-2 * 86400.0, 2);      // two days after the start
  program_->SortSteps();
  StartNow();
  RunFor(3 * 86400);
  // Once a day for as long as the program runs; the pass never ends by itself.
  EXPECT_EQ(fired_, (std::vector<Fired>{
                        {0.25 * 86400, 1}, {1.25 * 86400, 1}, {2 * 86400, 2}, {2.25 * 86400, 1}}));
  EXPECT_TRUE(program_->FActive);
  EXPECT_EQ(finished_, 0);
}

TEST_F(ProgramTest, LoopRestartWithNothingDueEndsTheProgram) {
  clock_.SetLocal(46000.5);
  Add(46000.5 + 1.0 / 86400, 1);  // one second from now, as a date
  program_->FLoop = true;
  StartNow();
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{1, 1}}));
  EXPECT_EQ(finished_, 1);
  EXPECT_FALSE(program_->FActive);
  EXPECT_FALSE(timer_->Enabled());
}

TEST_F(ProgramTest, StartWithNothingDueStaysRunningAndIdle) {
  clock_.SetLocal(46000.5);
  Add(0.25, 1);
  StartNow();
  EXPECT_TRUE(program_->FActive);
  EXPECT_TRUE(timer_->Enabled());
  EXPECT_FALSE(timer_->Armed());
  program_->Stop();
  EXPECT_FALSE(program_->FActive);
  EXPECT_FALSE(timer_->Enabled());
}

TEST_F(ProgramTest, LoopOfStepsAllDueAtStartRestartsOncePerMillisecond) {
  Add(-0, 1);
  Add(-0, 2);
  program_->FLoop = true;
  StartNow();
  std::vector<double> firedAt, startedAt;
  program_->OnStep = [&](uint32_t) {
    firedAt.push_back(Microseconds(origin_, clock_.now));
    startedAt.push_back(Microseconds(origin_, program_->StartInstant()));
  };
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(timer_->Fire(clock_));
  // Pass k starts k ms after the first, whenever the one before was over;
  // both steps fire at its start (plus the wake-up's latency).
  for (size_t i = 0; i < firedAt.size(); ++i) {
    double pass = static_cast<double>(i / 2);
    EXPECT_NEAR(startedAt[i], pass * 1000, 1) << i;
    EXPECT_NEAR(firedAt[i], pass * 1000 + ManualTimer::kWakeLatencySeconds * 1e6, 1) << i;
  }
  EXPECT_TRUE(program_->FActive);
}

TEST_F(ProgramTest, SquareWaveOfAKilohertzKeepsItsPeriod) {
  Add(-0, 1);
  Add(-0.0005, 2);
  program_->FLoop = true;
  StartNow();
  std::vector<Fired> fired;
  program_->OnStep = [&](uint32_t p) { fired.push_back({Microseconds(origin_, clock_.now), p}); };
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(timer_->Fire(clock_));
  // Each pass restarts 1 ms after the last began, not when its last step
  // happened to fire: the latencies do not add up.
  for (size_t i = 0; i < fired.size(); ++i) {
    EXPECT_EQ(fired[i].pattern, i % 2 == 0 ? 1u : 2u);
    EXPECT_NEAR(fired[i].at, static_cast<double>(i) * 500 + ManualTimer::kWakeLatencySeconds * 1e6, 2)
        << i;
  }
}

TEST_F(ProgramTest, LatePassRestartsAtOnceAndPacesFromThere) {
  Add(-0, 1);
  Add(-0.0005, 2);
  program_->FLoop = true;
  StartNow();
  ASSERT_TRUE(timer_->Fire(clock_));
  ASSERT_TRUE(timer_->Fire(clock_));
  ASSERT_TRUE(timer_->Fire(clock_));  // the second pass began 1 ms after the first
  EXPECT_NEAR(Microseconds(origin_, program_->StartInstant()), 1000, 1);
  clock_.Advance(0.005);  // the wake-up for its second step comes 5 ms late
  ASSERT_TRUE(timer_->Fire(clock_));
  Instant restartedAt = clock_.now;
  EXPECT_EQ(program_->StartInstant(), restartedAt);
  for (int pass = 1; pass <= 3; ++pass) {
    ASSERT_TRUE(timer_->Fire(clock_));
    ASSERT_TRUE(timer_->Fire(clock_));
    EXPECT_NEAR(Microseconds(restartedAt, program_->StartInstant()), pass * 1000, 1) << pass;
  }
}

TEST_F(ProgramTest, LoopRestartAfterTheClockWasSetBackStartsAtOnce) {
  Add(-0, 1);
  Add(-0.0005, 2);
  program_->FLoop = true;
  StartNow();
  ASSERT_TRUE(timer_->Fire(clock_));
  // The clock goes back an hour just as the pass ends.
  program_->OnStep = [&](uint32_t) { clock_.Advance(-3600); };
  ASSERT_TRUE(timer_->Fire(clock_));
  Instant restartedAt = clock_.now;
  EXPECT_EQ(program_->StartInstant(), restartedAt);
  EXPECT_EQ(timer_->Due(), restartedAt);
}

TEST_F(ProgramTest, RepeatsComeAtMostOncePerMillisecond) {
  struct Case {
    double interval;
    double spacingMs;
  };
  // 1e-12 s does not even move a due time of today.
  for (Case c : {Case{1e-12, 1}, Case{1e-7, 1}, Case{0.0002, 1}, Case{0.001, 1}, Case{0.0025, 2.5}}) {
    SCOPED_TRACE(c.interval);
    program_->Clear();
    fired_.clear();
    Add(-0, 1, c.interval, /*limit=*/0);
    Add(-1, 2);
    StartNow();
    RunFor(0.0105, 100000);
    ASSERT_GE(fired_.size(), 2u);
    EXPECT_EQ(fired_.size(), static_cast<size_t>(10 / c.spacingMs) + 1);
    for (size_t i = 1; i < fired_.size(); ++i) {
      EXPECT_NEAR((fired_[i].at - fired_[i - 1].at) * 1000, c.spacingMs, 1.01) << i;
    }
  }
}

TEST_F(ProgramTest, EndlessRepeatStopsCountingAtTheTopOfItsCounter) {
  Add(-0, 1, 1, 0);
  Add(-3600, 2);
  StartNow();
  ASSERT_TRUE(timer_->Fire(clock_));
  program_->Step(0).Counter = INT32_MAX - 1;
  ASSERT_TRUE(timer_->Fire(clock_));
  ASSERT_TRUE(timer_->Fire(clock_));
  EXPECT_EQ(program_->Step(0).Counter, INT32_MAX);
  ASSERT_TRUE(timer_->Fire(clock_));
  EXPECT_EQ(fired_, (std::vector<Fired>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));
}

TEST_F(ProgramTest, StepsTheClockCannotReachNeverFireAndTheProgramWaits) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double start;
    double interval;
  };
  const Case cases[] = {
      {"date 460000", 460000, 0},     {"date 132400", 132400, 0}, {"date 1e300", 1e300, 0},
      {"date inf", kInf, 0},          {"offset 1e300 s", -1e300, 0}, {"offset inf", -kInf, 0},
      {"repeat every 1e300 s", -2, 1e300}, {"repeat every inf s", -2, kInf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    program_->Clear();
    fired_.clear();
    finished_ = 0;
    Add(-1, 1);
    Add(c.start, 2, c.interval);
    // A repeat waits for its next firing only while a later step remains.
    if (c.interval > 0) Add(-3, 3);
    program_->SortSteps();
    StartNow();
    for (int i = 0; i < 100 && timer_->Fire(clock_); ++i) {
    }
    std::vector<Fired> expected{{1, 1}};
    if (c.interval > 0) expected.insert(expected.end(), {{2, 2}, {3, 3}});
    EXPECT_EQ(fired_, expected);
    EXPECT_FALSE(IsRepresentableInstant(timer_->Due()));
    EXPECT_FALSE(timer_->Armed());
    EXPECT_TRUE(program_->FActive);
    EXPECT_EQ(finished_, 0);
  }
}

// On the nights the clocks change, offsets and repeats are elapsed time from
// the start; times of day are what the wall clock shows, one in the skipped
// hour coming at the first moment after it, one in the repeated hour at its
// first showing.
TEST_F(ProgramTest, OffsetsAndRepeatsAreElapsedTimeAcrossDaylightSavingChanges) {
  struct Case {
    const char* zone;
    DateTimeParts midnight;
    double awkwardTimeOfDay;  // in the skipped or the repeated hour
    double awkwardAt;         // seconds after midnight when it fires
    double fourAt;            // the same for 04:00
    const char* offsetShown;  // +7200 s on the wall clock
  };
  constexpr double kHalfPastTwo = 2.5 / 24, kHalfPastOne = 1.5 / 24;
  const Case cases[] = {
      {"Europe/Berlin", {2026, 3, 29}, kHalfPastTwo, 7200, 10800, "03:00:00"},
      {"Europe/Berlin", {2026, 10, 25}, kHalfPastTwo, 9000, 18000, "02:00:00"},
      {"America/New_York", {2026, 3, 8}, kHalfPastTwo, 7200, 10800, "03:00:00"},
      {"America/New_York", {2026, 11, 1}, kHalfPastOne, 5400, 18000, "01:00:00"},
  };
  for (const Case& c : cases) {
    test::ZoneGuard zone(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.midnight.month));
    program_->Clear();
    fired_.clear();
    Add(-0, 1, /*interval=*/1800, /*limit=*/0);
    Add(-7200, 2);
    Add(c.awkwardTimeOfDay, 3);
    Add(4.0 / 24, 4);
    Add(-21600, 5);
    program_->SortSteps();
    std::vector<TDateTime> dues;
    program_->OnStep = [&](uint32_t pattern) {
      fired_.push_back({Seconds(origin_, clock_.now), pattern});
      dues.push_back(program_->Step(program_->FStepIndex).Due);
    };
    clock_.SetLocal(EncodeDateTime(c.midnight));
    StartNow();
    RunFor(21600 - 1);

    std::vector<Fired> expected{{7200, 2}, {c.awkwardAt, 3}, {c.fourAt, 4}};
    for (int k = 0; k < 12; ++k) expected.push_back({k * 1800.0, 1});
    // The moments matter here, not the order of steps due together.
    auto byTime = [](std::vector<Fired> list) {
      std::sort(list.begin(), list.end(),
                [](const Fired& a, const Fired& b) { return a.at < b.at || (a.at == b.at && a.pattern < b.pattern); });
      return list;
    };
    EXPECT_EQ(byTime(fired_), byTime(expected));
    for (size_t i = 0; i < fired_.size(); ++i) {
      if (fired_[i].pattern == 2) {
        EXPECT_EQ(TimeText(dues[i]), c.offsetShown);
      }
      if (fired_[i].pattern == 4) {
        EXPECT_EQ(TimeText(dues[i]), "04:00:00");
      }
    }
  }
}

TEST_F(ProgramTest, StepWithoutATimeIsLeftOutOfThePass) {
  Add(std::numeric_limits<double>::quiet_NaN(), 1);
  Add(-1, 2);
  StartNow();
  EXPECT_EQ(program_->DueOrder(), (std::vector<int32_t>{1}));
  RunFor(60);
  EXPECT_EQ(fired_, (std::vector<Fired>{{1, 2}}));
  EXPECT_EQ(finished_, 1);
}

// The due list as InsertDue's walk from the head builds it, one step at a
// time in array order.
std::vector<int32_t> WalkedDueOrder(const TrtProgram& program, Instant now) {
  std::vector<int32_t> list;
  for (int32_t i = 0; i < program.Count(); ++i) {
    Instant due = program.Step(i).DueInstant;
    if (std::isnan(program.Step(i).Due) || due < now) continue;
    if (list.empty() || program.Step(list.front()).DueInstant > due) {
      list.insert(list.begin(), i);
      continue;
    }
    size_t n = 0;
    while (n + 1 < list.size() && program.Step(list[n + 1]).DueInstant < due) ++n;
    list.insert(list.begin() + static_cast<ptrdiff_t>(n + 1), i);
  }
  return list;
}

TEST_F(ProgramTest, DueListKeepsInsertDuesOrderForEveryMixOfTies) {
  std::mt19937 random(13);
  // Few distinct moments, so that ties are the rule: offsets, times of day
  // (some past, one exactly now), and dates.
  const double starts[] = {-0, -1, -2, -5, 0.25, 0.5, 0.75, 46000.5, 46000.75, 46000.25, -43200};
  std::uniform_int_distribution<size_t> pick(0, std::size(starts) - 1);
  for (int round = 0; round < 300; ++round) {
    program_->Clear();
    int count = 1 + round % 60;
    for (int i = 0; i < count; ++i) Add(starts[pick(random)], static_cast<uint32_t>(i));
    if (round % 2 == 0) program_->SortSteps();
    StartNow();
    ASSERT_EQ(program_->DueOrder(), WalkedDueOrder(*program_, clock_.now)) << "round " << round;
  }
}

TEST_F(ProgramTest, StopKeepsTheDueListAndResetsTheIndex) {
  Add(-1, 1);
  Add(-2, 2);
  StartNow();
  RunFor(1);
  EXPECT_EQ(program_->FStepIndex, 0);
  timer_->Fire(clock_);
  EXPECT_EQ(program_->FStepIndex, 1);
  program_->Stop();
  EXPECT_EQ(program_->FStepIndex, 0);
  EXPECT_FALSE(timer_->Fire(clock_));
  EXPECT_EQ(program_->DueOrder(), (std::vector<int32_t>{0, 1}));
}

TEST_F(ProgramTest, FiringRecordsNumberAndTarget) {
  Add(-1, 1).Target = 0;
  Add(-2, 2).Target = 5;
  StartNow();
  RunFor(1);
  EXPECT_EQ(program_->FTarget, 0);
  RunFor(2);
  EXPECT_EQ(program_->FTarget, 5);
  EXPECT_EQ(program_->FStepIndex, 1);
}

TEST_F(ProgramTest, StepOnceCyclesThroughTheArray) {
  program_->StepOnce();  // no steps: nothing
  EXPECT_TRUE(fired_.empty());
  Add(-9, 10).Target = 1;
  Add(-1, 11);
  Add(-5, 12);
  std::vector<uint32_t> patterns;
  program_->OnStep = [&](uint32_t p) { patterns.push_back(p); };
  for (int i = 0; i < 4; ++i) program_->StepOnce();
  EXPECT_EQ(patterns, (std::vector<uint32_t>{10, 11, 12, 10}));
  EXPECT_EQ(program_->FTarget, 1);
  EXPECT_EQ(program_->FStepIndex, 1);
  EXPECT_FALSE(timer_->Enabled());
}

TEST_F(ProgramTest, StepOncePastTheEndStartsAgainAtTheFirstStep) {
  for (uint32_t p : {1u, 2u, 3u}) Add(-1, p);
  program_->FStepIndex = 2;
  program_->DeleteStep(2);
  program_->DeleteStep(1);
  uint32_t pattern = 0;
  program_->OnStep = [&](uint32_t p) { pattern = p; };
  program_->StepOnce();
  EXPECT_EQ(pattern, 1u);
  EXPECT_EQ(program_->FStepIndex, 0);  // one step: wraps at once
}

TEST_F(ProgramTest, CapacityGrowsInBlocksAndKeepsSteps) {
  for (int i = 0; i < 64; ++i) Add(-i, static_cast<uint32_t>(i));
  EXPECT_EQ(program_->Capacity(), 64);
  TrtStep& last = Add(-64, 64, 0.5, 7);
  EXPECT_EQ(last.Number, 64);
  EXPECT_EQ(program_->Capacity(), 128);
  EXPECT_EQ(program_->Count(), 65);
  for (int i = 0; i < 65; ++i) {
    EXPECT_EQ(program_->Step(i).Pattern, static_cast<uint32_t>(i));
    EXPECT_EQ(program_->Step(i).StartTime, -i);
  }
  EXPECT_EQ(program_->Step(64).Limit, 7);
}

TEST_F(ProgramTest, DeleteRenumbersAndIgnoresBadIndices) {
  for (uint32_t p = 0; p < 5; ++p) Add(-1.0 * p, p);
  program_->DeleteStep(-1);
  program_->DeleteStep(5);
  EXPECT_EQ(program_->Count(), 5);
  program_->DeleteStep(2);
  ASSERT_EQ(program_->Count(), 4);
  EXPECT_EQ(program_->Step(2).Pattern, 3u);
  EXPECT_EQ(program_->Step(2).Number, 2);
  EXPECT_EQ(program_->Step(3).Pattern, 4u);
  EXPECT_EQ(program_->Step(3).Number, 3);
  EXPECT_EQ(program_->Capacity(), 64);
}

TEST_F(ProgramTest, ClearEmptiesAndDisablesARunningTimer) {
  Add(-10, 1);
  StartNow();
  program_->Clear();
  EXPECT_EQ(program_->Count(), 0);
  EXPECT_EQ(program_->Capacity(), 0);
  EXPECT_FALSE(timer_->Enabled());
  EXPECT_TRUE(program_->DueOrder().empty());
}

}  // namespace
}  // namespace tarvok
