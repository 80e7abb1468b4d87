#include "engine/dry_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/time_text.h"
#include "support/zone_guard.h"

namespace tarvok {
namespace {

using test::ZoneGuard;

// A firing as the tables below write it: seconds after the start, the step's
// 1-based number as the grid shows it, "D" or "C", and the lines after it.
struct Row {
  double at;
  int step;
  char reg;
  uint32_t value;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << "{" << r.at << "s, #" << r.step << " " << r.reg << " " << r.value << "}";
}

class DryRunTest : public ::testing::Test {
 protected:
  DryRunTest() : zone_("UTC0") {}

  TrtStep& Add(double start, uint32_t pattern, double interval = 0, int32_t limit = 0, int32_t target = 0) {
    TrtStep& s = steps_.emplace_back();
    s.StartTime = start;
    s.Pattern = pattern;
    s.Interval = interval;
    s.Limit = limit;
    s.Target = target;
    return s;
  }

  TDryRun Run(std::optional<double> seconds = std::nullopt, bool loop = false) {
    options_.from = from_;
    options_.seconds = seconds;
    options_.loop = loop;
    return DryRun(steps_, options_);
  }

  std::vector<Row> Rows(const TDryRun& run) const {
    std::vector<Row> rows;
    for (const TFiring& f : run.firings) {
      rows.push_back({std::round(SecondsBetween(from_, f.at) * 1e6) / 1e6, f.step + 1, f.control ? 'C' : 'D',
                      f.value});
    }
    return rows;
  }
  double EndSeconds(const TDryRun& run) const { return SecondsBetween(from_, run.end); }

  ZoneGuard zone_;
  Instant from_ = ToInstant(EncodeDateTime({2026, 6, 1, 10, 0, 0}));
  std::vector<TrtStep> steps_;
  TDryRunOptions options_;
};

TEST_F(DryRunTest, EqualOffsetsFireTheFirstThenTheOthersInReverse) {
  for (uint32_t pattern : {0x01u, 0x02u, 0x04u, 0x08u}) Add(-3, pattern);  // a, b, c, d
  TDryRun run = Run();
  EXPECT_EQ(Rows(run), (std::vector<Row>{{3, 1, 'D', 1}, {3, 4, 'D', 8}, {3, 3, 'D', 4}, {3, 2, 'D', 2}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Finished);
  EXPECT_EQ(EndSeconds(run), 3);
}

TEST_F(DryRunTest, RepeatsInterleaveAndTheLastEntryEndsThePass) {
  // Line 1 on, the rest kept; then every line off.
  Add(-0, 0x00FE0001, /*interval=*/1, /*limit=*/3);
  Add(-10, 0x00000000);
  options_.data = 0x80;
  TDryRun run = Run();
  EXPECT_EQ(Rows(run), (std::vector<Row>{{0, 1, 'D', 0x81}, {1, 1, 'D', 0x81}, {2, 1, 'D', 0x81},
                                         {3, 1, 'D', 0x81}, {10, 2, 'D', 0}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Finished);

  // The same repeating step as the last entry fires once, and the pass ends.
  steps_.pop_back();
  run = Run();
  EXPECT_EQ(Rows(run), (std::vector<Row>{{0, 1, 'D', 0x81}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Finished);
  EXPECT_EQ(EndSeconds(run), 0);
}

TEST_F(DryRunTest, ALoopRestartTimesOffsetsFromTheNewStart) {
  Add(-0, 0x01, 1, 1);
  Add(-3, 0x02);
  TDryRun run = Run(7.5, /*loop=*/true);
  EXPECT_EQ(Rows(run), (std::vector<Row>{{0, 1, 'D', 1}, {1, 1, 'D', 1}, {3, 2, 'D', 2}, {3, 1, 'D', 1},
                                         {4, 1, 'D', 1}, {6, 2, 'D', 2}, {6, 1, 'D', 1}, {7, 1, 'D', 1}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_EQ(EndSeconds(run), 7.5);
}

TEST_F(DryRunTest, ATimeOfDayAlreadyPastIsLeftOut) {
  from_ = ToInstant(EncodeDateTime({2026, 6, 1, 18, 0, 0}));
  Add(0.5, 0x01);                                  // noon: passed
  Add(EncodeDateTime({2026, 6, 1, 6, 0, 0}), 0x02);  // this morning, as a date: passed
  Add(0.8, 0x04);                                  // 19:12
  Add(-60, 0x08);
  steps_ = {steps_[3], steps_[0], steps_[2], steps_[1]};  // sorted, as the program keeps them
  TDryRun run = Run();
  std::vector<Row> rows = Rows(run);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(std::vector<Row>(rows.begin(), rows.begin() + 3),
            (std::vector<Row>{{60, 1, 'D', 8}, {4320, 3, 'D', 4}, {4320 + 86400, 3, 'D', 4}}));
  // As the last entry the time of day comes back every day and the pass
  // never ends: without a span the run stops after a year.
  EXPECT_EQ(rows.size(), 1 + 366u);
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_EQ(EndSeconds(run), kPassHorizonSeconds);
}

TEST_F(DryRunTest, ControlStepsShowTheFourLinesBeforeTheMask) {
  options_.data = 0x3C;
  options_.control = 0x0F;
  Add(-1, 0x00FE0000, 0, 0, /*target=*/1);  // C1 off, the rest kept
  Add(-2, 0x00F00005);                       // D1, D3 on, D5..D8 kept
  Add(-3, 0x000000FF, 0, 0, /*target=*/7);   // any target but 0 is the control register
  TDryRun run = Run();
  EXPECT_EQ(Rows(run), (std::vector<Row>{{1, 1, 'C', 0x0E}, {2, 2, 'D', 0x35}, {3, 3, 'C', 0x0F}}));
  EXPECT_EQ(run.data, 0x3Cu);
  EXPECT_EQ(run.control, 0x0Fu);
}

TEST_F(DryRunTest, TheSpanEndsBeforeAFiringAtItsEnd) {
  Add(-0, 0x01);
  Add(-10, 0x02);
  TDryRun run = Run(10);
  EXPECT_EQ(Rows(run), (std::vector<Row>{{0, 1, 'D', 1}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_EQ(EndSeconds(run), 10);
  // A loop without a span is shown for a day: an hourly pass fires 23 times,
  // the 24th falling on the end.
  steps_ = {};
  Add(-3600, 0x01);
  run = Run(std::nullopt, true);
  EXPECT_EQ(run.firings.size(), 23u);
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_EQ(EndSeconds(run), 86400);
}

TEST_F(DryRunTest, AKilohertzLoopStopsAtTheMostFirings) {
  Add(-0, 0x01);
  Add(-0.0005, 0x00);
  options_.maxFirings = 1000;
  TDryRun run = Run(86400, true);
  ASSERT_EQ(run.firings.size(), 1000u);
  for (size_t i = 0; i < run.firings.size(); ++i) {
    EXPECT_EQ(run.firings[i].at - from_, std::chrono::microseconds(500 * i)) << i;
    EXPECT_EQ(run.firings[i].value, i % 2 == 0 ? 1u : 0u);
  }
  EXPECT_EQ(run.reason, TDryRunEnd::Limit);
  EXPECT_EQ(EndSeconds(run), 0.5);  // the first firing left out
}

TEST_F(DryRunTest, NothingMoreToFireWithoutASpanIsIdle) {
  TDryRun run = Run();  // no steps
  EXPECT_TRUE(run.firings.empty());
  EXPECT_EQ(run.reason, TDryRunEnd::Idle);
  EXPECT_EQ(run.end, from_);
  Add(-5, 0x01);
  Add(460000, 0x02);  // a mistyped date: never due, and the pass never ends
  run = Run();
  EXPECT_EQ(Rows(run), (std::vector<Row>{{5, 1, 'D', 1}}));
  EXPECT_EQ(run.reason, TDryRunEnd::Idle);
  EXPECT_EQ(EndSeconds(run), 5);
  // With a span it simply runs out.
  run = Run(60);
  EXPECT_EQ(run.reason, TDryRunEnd::Span);
  EXPECT_EQ(EndSeconds(run), 60);
}

// Offsets and repeats are elapsed time; times of day are the wall clock's.
TEST_F(DryRunTest, TheNightsTheClocksChange) {
  struct Case {
    const char* zone;
    DateTimeParts midnight;
    double awkward;        // a time of day in the skipped or repeated hour
    double awkwardAt;      // when it fires, in seconds after midnight
    const char* twoHours;  // the wall clock 7200 s after midnight
  };
  const Case cases[] = {
      {"Europe/Berlin", {2026, 3, 29}, 2.5 / 24, 7200, "03:00:00"},
      {"Europe/Berlin", {2026, 10, 25}, 2.5 / 24, 9000, "02:00:00"},
      {"America/New_York", {2026, 3, 8}, 2.5 / 24, 7200, "03:00:00"},
      {"America/New_York", {2026, 11, 1}, 1.5 / 24, 5400, "01:00:00"},
  };
  for (const Case& c : cases) {
    ZoneGuard zone(c.zone);
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.midnight.month));
    from_ = ToInstant(EncodeDateTime(c.midnight));
    steps_ = {};
    Add(-7200, 0x01);
    Add(c.awkward, 0x02);
    Add(-14400, 0x04, /*interval=*/1800, /*limit=*/1);
    Add(-18000, 0x08);
    // A time of day comes back daily: the pass would never end.
    TDryRun run = Run(6 * 3600);
    ASSERT_EQ(run.firings.size(), 5u);
    std::vector<double> at;
    for (const TFiring& f : run.firings) at.push_back(SecondsBetween(from_, f.at));
    EXPECT_EQ(at[0], std::min(7200.0, c.awkwardAt));
    EXPECT_EQ(at[1], std::max(7200.0, c.awkwardAt));
    EXPECT_EQ(at[2], 14400);
    EXPECT_EQ(at[3], 16200);
    EXPECT_EQ(at[4], 18000);
    for (const TFiring& f : run.firings) {
      if (f.step == 0) {
        EXPECT_EQ(TimeText(ToDateTime(f.at)), c.twoHours);
      }
    }
  }
}

}  // namespace
}  // namespace tarvok
