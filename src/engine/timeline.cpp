#include "engine/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "engine/time_text.h"

namespace tarvok {
namespace {

constexpr double kDay = 86400;

// Tick spacings: round steps of the wall clock, then of the calendar.
constexpr double kTickSteps[] = {
    0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800,
    3600, 7200, 10800, 21600, 43200, kDay, 2 * kDay, 7 * kDay, 14 * kDay, 28 * kDay, 91 * kDay, 182 * kDay,
    364 * kDay, 728 * kDay, 1820 * kDay, 3640 * kDay, 7280 * kDay, 18200 * kDay, 36400 * kDay};

// The width of a tick's label in characters, by its step.
int LabelChars(double step) {
  if (step < 1) return 12;   // 10:00:01.250
  if (step < 60) return 8;   // 10:00:01
  if (step < kDay) return 5;  // 10:00
  return 10;                 // 2026-06-01
}

std::string ClockText(int64_t millisOfDay, double step) {
  int64_t s = millisOfDay / 1000;
  char text[24];
  if (step < 1) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60), static_cast<int>(millisOfDay % 1000));
  } else if (step < 60) {
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60),
                  static_cast<int>(s % 60));
  } else {
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60));
  }
  return text;
}

// Appends a run, joining it to the last one when the level is the same.
void Push(std::vector<TLevelRun>& runs, double x0, double x1, TLevel level) {
  if (!(x1 > x0)) return;
  if (!runs.empty() && runs.back().level == level && runs.back().x1 >= x0) {
    runs.back().x1 = x1;
    return;
  }
  runs.push_back({x0, x1, level});
}

TLevel LevelOf(bool high) { return high ? TLevel::High : TLevel::Low; }

// One line's runs from the x of each of its changes (ascending).
std::vector<TLevelRun> Runs(bool high, const std::vector<double>& changes, double width) {
  std::vector<TLevelRun> runs;
  double start = 0;
  for (size_t i = 0; i < changes.size();) {
    double column = std::floor(changes[i]);
    size_t j = i;
    while (j < changes.size() && std::floor(changes[j]) == column) ++j;
    if (j - i == 1) {
      Push(runs, start, changes[i], LevelOf(high));
      high = !high;
      start = changes[i];
    } else {
      // Several changes within one column: too close to tell apart.
      double end = std::min(column + 1, width);
      Push(runs, start, column, LevelOf(high));
      Push(runs, std::max(start, column), end, TLevel::Busy);
      if ((j - i) % 2 == 1) high = !high;
      start = end;
    }
    i = j;
  }
  Push(runs, start, width, LevelOf(high));
  return runs;
}

// The ticks of the wall clock between `from` and `to`, at the roundest step
// whose labels do not crowd each other.
std::vector<TTimeTick> Ticks(const TTimeline& t, double charWidth) {
  double span = SecondsBetween(t.from, t.to);
  double step = kTickSteps[std::size(kTickSteps) - 1];
  for (double candidate : kTickSteps) {
    if (candidate * t.width / span >= (LabelChars(candidate) + 2) * charWidth) {
      step = candidate;
      break;
    }
  }
  std::vector<TTimeTick> ticks;
  TDateTime fromLocal = ToDateTime(t.from);
  double day = std::floor(fromLocal);
  Instant previous = Instant::min();
  std::string lastDate;
  if (step < kDay) {
    // Whole steps of the wall clock from the start's midnight; a reading the
    // clock skips (spring) has no tick.
    int64_t stepMs = std::llround(step * 1000);
    auto first = static_cast<int64_t>(std::ceil((fromLocal - day) * kDay * 1000 / static_cast<double>(stepMs)));
    for (int64_t k = first; ticks.size() < 10000; ++k) {
      int64_t ms = k * stepMs;
      double dayOffset = std::floor(static_cast<double>(ms) / (kDay * 1000));
      int64_t msOfDay = ms - static_cast<int64_t>(dayOffset) * 86'400'000;
      TDateTime local = day + dayOffset + static_cast<double>(msOfDay) / (kDay * 1000);
      Instant at = ToInstant(local);
      if (at > t.to) break;
      if (at < t.from || at <= previous) continue;
      if (std::fabs(ToDateTime(at) - local) * kDay > 0.001) continue;
      previous = at;
      std::string date = DateText(day + dayOffset);
      ticks.push_back({t.X(at), ClockText(msOfDay, step), date != lastDate ? date : std::string()});
      lastDate = date;
    }
  } else {
    auto days = static_cast<int64_t>(std::llround(step / kDay));
    auto first = static_cast<int64_t>(std::ceil(fromLocal / static_cast<double>(days))) * days;
    for (int64_t d = first; ticks.size() < 10000; d += days) {
      Instant at = ToInstant(static_cast<double>(d));
      if (at > t.to || !IsRepresentableInstant(at)) break;
      if (at < t.from || at <= previous) continue;
      previous = at;
      ticks.push_back({t.X(at), DateText(static_cast<double>(d)), {}});
    }
  }
  // A date crowded by the next one (the first tick just before midnight)
  // gives way to it.
  double dateWidth = 12 * charWidth;
  double nextDate = 1e300;
  for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
    if (it->date.empty()) continue;
    if (nextDate - it->x < dateWidth) {
      it->date.clear();
    } else {
      nextDate = it->x;
    }
  }
  return ticks;
}

}  // namespace

std::string TimelineRowName(int row) {
  return row < 8 ? "D" + std::to_string(row + 1) : "C" + std::to_string(row - 7);
}

double TTimeline::X(Instant at) const {
  double x = SecondsBetween(from, at) / SecondsBetween(from, to) * width;
  return std::clamp(x, 0.0, width);
}

TTimeline LayOutTimeline(const TDryRun& run, const TTimelineGeometry& geometry) {
  TTimeline t;
  t.from = run.from;
  t.width = geometry.width > 1 ? geometry.width : 1;
  double span = std::max(SecondsBetween(run.from, run.end), 0.0);
  double shown = span;
  if (run.reason != TDryRunEnd::Span) {
    shown += std::max(span * 0.05, 1.0);  // room to see the levels it ended with
  } else if (shown <= 0) {
    shown = 1;
  }
  t.to = AddSeconds(run.from, shown);
  t.endX = t.X(run.end);

  std::array<std::vector<double>, kTimelineRows> changes;
  std::array<bool, kTimelineRows> initial{}, level{};
  for (int row = 0; row < kTimelineRows; ++row) {
    initial[row] = row < 8 ? (run.data >> row & 1) != 0 : (run.control >> (row - 8) & 1) != 0;
    level[row] = initial[row];
  }
  // The firings that changed a line, with the lines they changed.
  struct Change {
    double x;
    int32_t step;
    bool control;
    uint32_t rows;
  };
  std::vector<Change> changed;
  for (const TFiring& f : run.firings) {
    double x = t.X(f.at);
    int first = f.control ? 8 : 0, count = f.control ? 4 : 8;
    uint32_t rows = 0;
    for (int row = first; row < first + count; ++row) {
      bool high = (f.value >> (row - first) & 1) != 0;
      if (high != level[row]) {
        changes[row].push_back(x);
        level[row] = high;
        rows |= 1u << row;
      }
    }
    if (rows != 0) changed.push_back({x, f.step, f.control, rows});
  }
  for (int row = 0; row < kTimelineRows; ++row) t.rows[row] = Runs(initial[row], changes[row], t.width);

  // Whether `row` shows a clean edge at x, not a busy block.
  auto sharp = [&t](int row, double x) {
    const std::vector<TLevelRun>& runs = t.rows[row];
    auto after = std::upper_bound(runs.begin(), runs.end(), x, [](double at, const TLevelRun& r) { return at < r.x0; });
    return after == runs.begin() || std::prev(after)->level != TLevel::Busy || std::prev(after)->x1 <= x;
  };
  // The number of a step at an edge it made, centred on it, where the one
  // before leaves room. Within a busy block a number would name one firing
  // of many, as if it were the only one: there is none.
  double lastMarkRight = -1e300;
  for (const Change& c : changed) {
    bool clean = false;
    for (int row = 0; row < kTimelineRows && !clean; ++row) clean = (c.rows >> row & 1) != 0 && sharp(row, c.x);
    double half = static_cast<double>(std::to_string(c.step + 1).size()) * geometry.charWidth / 2;
    if (clean && c.x - half >= lastMarkRight + geometry.charWidth) {
      t.marks.push_back({c.x, c.step, c.control});
      lastMarkRight = c.x + half;
    }
  }
  t.ticks = Ticks(t, geometry.charWidth);
  return t;
}

}  // namespace tarvok
