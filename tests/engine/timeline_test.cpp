#include "engine/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/zone_guard.h"

namespace tarvok {
namespace {

using test::ZoneGuard;

class TimelineTest : public ::testing::Test {
 protected:
  TimelineTest() : zone_("UTC0") {}

  // A run of the given firings (seconds after the start, register, value)
  // over a span of `seconds`.
  TDryRun Run(double seconds, std::vector<TFiring> firings, uint32_t data = 0, uint32_t control = 0) {
    TDryRun run;
    run.from = from_;
    run.end = AddSeconds(from_, seconds);
    run.reason = TDryRunEnd::Span;
    run.data = data;
    run.control = control;
    run.firings = std::move(firings);
    return run;
  }
  TFiring At(double seconds, int32_t step, bool control, uint32_t value) {
    return {AddSeconds(from_, seconds), step, control, value};
  }
  static std::string Text(const std::vector<TLevelRun>& runs) {
    std::string text;
    for (const TLevelRun& r : runs) {
      text += "LHB"[static_cast<int>(r.level)];
      text += std::to_string(static_cast<int>(r.x0)) + "-" + std::to_string(static_cast<int>(r.x1)) + " ";
    }
    return text;
  }
  static std::vector<std::string> Labels(const TTimeline& t) {
    std::vector<std::string> labels;
    for (const TTimeTick& tick : t.ticks) labels.push_back(tick.time);
    return labels;
  }

  ZoneGuard zone_;
  Instant from_ = ToInstant(EncodeDateTime({2026, 6, 1, 10, 0, 0}));
};

TEST_F(TimelineTest, EachLineShowsItsLevelsAndChanges) {
  TDryRun run = Run(100, {At(25, 0, false, 0x01), At(50, 1, true, 0x0C), At(60, 3, false, 0x01),
                          At(75, 2, false, 0x00)},
                    /*data=*/0x80, /*control=*/0x08);
  TTimeline t = LayOutTimeline(run, {100, 7});
  EXPECT_EQ(Text(t.rows[0]), "L0-25 H25-75 L75-100 ");  // D1
  EXPECT_EQ(Text(t.rows[1]), "L0-100 ");                // D2
  EXPECT_EQ(Text(t.rows[7]), "H0-25 L25-100 ");         // D8 was on before the run
  EXPECT_EQ(Text(t.rows[8]), "L0-100 ");                // C1
  EXPECT_EQ(Text(t.rows[10]), "L0-50 H50-100 ");        // C3
  EXPECT_EQ(Text(t.rows[11]), "H0-100 ");               // C4: on before, kept on
  EXPECT_EQ(TimelineRowName(0), "D1");
  EXPECT_EQ(TimelineRowName(11), "C4");
  EXPECT_EQ(t.endX, 100);
  // Numbered where a step changed a line; step 4 at 60 s changed none.
  std::vector<int32_t> marked;
  for (const TStepMark& m : t.marks) marked.push_back(m.step);
  EXPECT_EQ(marked, (std::vector<int32_t>{0, 1, 2}));
}

TEST_F(TimelineTest, ChangesCloserThanAColumnShowAsBusy) {
  // A square wave on D1 every 0.1 s over 100 s drawn 100 wide: ten changes
  // a column. A single change at 50.5 s on D2 stays sharp.
  std::vector<TFiring> firings;
  for (int i = 0; i < 1000; ++i) {
    uint32_t d2 = i * 0.1 >= 50.5 ? 0x02 : 0x00;
    firings.push_back(At(i * 0.1, 0, false, (i % 2 == 0 ? 0x01u : 0x00u) | d2));
  }
  firings.push_back(At(50.5, 1, false, 0x02));
  TDryRun run = Run(100, firings);
  TTimeline t = LayOutTimeline(run, {100, 7});
  EXPECT_EQ(Text(t.rows[0]), "B0-100 ");
  ASSERT_EQ(t.rows[1].size(), 2u);
  EXPECT_DOUBLE_EQ(t.rows[1][0].x1, 50.5);
  // A number only at a sharp edge: none in the block, one where D2 goes on
  // (the wave's firing there, which made that edge).
  ASSERT_EQ(t.marks.size(), 1u);
  EXPECT_DOUBLE_EQ(t.marks[0].x, 50.5);
  EXPECT_EQ(t.marks[0].step, 0);

  // Sharp edges a column apart: numbers where they do not crowd each other,
  // at least a character apart.
  firings.clear();
  for (int i = 0; i < 100; ++i) firings.push_back(At(i, i % 2, false, i % 2 == 0 ? 0x01u : 0x00u));
  t = LayOutTimeline(Run(100, firings), {100, 7});
  EXPECT_EQ(t.rows[0].size(), 100u);
  ASSERT_GT(t.marks.size(), 5u);
  for (size_t i = 1; i < t.marks.size(); ++i) EXPECT_GE(t.marks[i].x - t.marks[i - 1].x, 2 * 7.0 - 1e-9) << i;
}

TEST_F(TimelineTest, ARunThatEndedEarlyKeepsRoomForItsLastLevels) {
  TDryRun run = Run(10, {At(10, 0, false, 0x01)});
  run.reason = TDryRunEnd::Finished;
  TTimeline t = LayOutTimeline(run, {200, 7});
  EXPECT_LT(t.endX, 200);
  EXPECT_NEAR(t.endX, 200 / 1.1, 1e-6);
  EXPECT_EQ(Text(t.rows[0]), "L0-181 H181-200 ");
}

TEST_F(TimelineTest, TicksAreRoundReadingsOfTheWallClock) {
  TTimeline t = LayOutTimeline(Run(60, {}), {600, 7});
  EXPECT_EQ(Labels(t), (std::vector<std::string>{"10:00:00", "10:00:10", "10:00:20", "10:00:30", "10:00:40",
                                                 "10:00:50", "10:01:00"}));
  EXPECT_EQ(t.ticks[0].date, "2026-06-01");
  EXPECT_EQ(t.ticks[1].date, "");
  EXPECT_DOUBLE_EQ(t.ticks[3].x, 300);

  // A quarter second drawn wide: milliseconds.
  from_ = AddSeconds(from_, 0.0042);
  t = LayOutTimeline(Run(0.25, {}), {1000, 7});
  EXPECT_EQ(Labels(t), (std::vector<std::string>{"10:00:00.050", "10:00:00.100", "10:00:00.150",
                                                 "10:00:00.200", "10:00:00.250"}));

  // Ten days: every other day (counted from 1899-12-30), by date.
  from_ = ToInstant(EncodeDateTime({2026, 6, 1, 10, 0, 0}));
  t = LayOutTimeline(Run(10 * 86400, {}), {800, 7});
  EXPECT_EQ(Labels(t), (std::vector<std::string>{"2026-06-03", "2026-06-05", "2026-06-07", "2026-06-09",
                                                 "2026-06-11"}));
}

TEST_F(TimelineTest, TheSpringGapHasNoTickAndTheAxisCountsElapsedTime) {
  ZoneGuard zone("Europe/Berlin");
  from_ = ToInstant(EncodeDateTime({2026, 3, 29, 0, 0, 0}));
  // 00:00 CET to 06:00 CEST: five hours.
  TTimeline t = LayOutTimeline(Run(5 * 3600, {}), {300, 7});
  EXPECT_EQ(Labels(t), (std::vector<std::string>{"00:00", "01:00", "03:00", "04:00", "05:00", "06:00"}));
  std::vector<double> x;
  for (const TTimeTick& tick : t.ticks) x.push_back(tick.x);
  EXPECT_EQ(x, (std::vector<double>{0, 60, 120, 180, 240, 300}));
}

TEST_F(TimelineTest, ADateJustBeforeMidnightGivesWayToTheNext) {
  from_ = ToInstant(EncodeDateTime({2026, 6, 1, 23, 55, 0}));
  TTimeline t = LayOutTimeline(Run(3600, {}), {720, 7});
  ASSERT_GE(t.ticks.size(), 3u);
  std::vector<std::string> dates;
  for (const TTimeTick& tick : t.ticks) {
    if (!tick.date.empty()) dates.push_back(tick.time + " " + tick.date);
  }
  EXPECT_EQ(dates, (std::vector<std::string>{"00:00 2026-06-02"}));
}

}  // namespace
}  // namespace tarvok
