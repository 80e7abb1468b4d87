#pragma once
// The picture of a dry run, laid out for a given width and drawn by the SVG
// writer and by the window alike: one row per output line (D1..D8, C1..C4)
// as level runs along a time axis, the numbers of the steps at the changes
// they made, and the axis's ticks. Changes closer together than a column
// (one unit of x) merge into a "busy" run, so that the picture stays as
// large as its width whatever the number of firings.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/datetime.h"
#include "engine/dry_run.h"

namespace tarvok {

inline constexpr int kTimelineRows = 12;

// "D1".."D8", "C1".."C4".
std::string TimelineRowName(int row);

enum class TLevel : uint8_t { Low, High, Busy };

struct TLevelRun {
  double x0, x1;
  TLevel level;
};

struct TStepMark {
  double x;
  int32_t step;  // 0-based position in the program
  bool control;
};

struct TTimeTick {
  double x;
  std::string time;  // the wall clock at the tick; the date for day-long ticks
  std::string date;  // the date where it changes (and at the first tick), else empty
};

struct TTimelineGeometry {
  double width = 800;    // x runs from 0 to width
  double charWidth = 7;  // of the labels' font: how close labels may come
};

struct TTimeline {
  Instant from{}, to{};
  double width = 0;
  double endX = 0;  // where the run ended (short of `to` unless the span ran out)
  std::array<std::vector<TLevelRun>, kTimelineRows> rows;
  std::vector<TStepMark> marks;  // the firings that changed a line, where their numbers have room
  std::vector<TTimeTick> ticks;
  double X(Instant at) const;
};

// Lays out `run` from its start to its end. A run that ended before its span
// (the pass finished, the most firings, nothing more due) gets a margin
// behind its end, so that its last levels show.
TTimeline LayOutTimeline(const TDryRun& run, const TTimelineGeometry& geometry);

}  // namespace tarvok
