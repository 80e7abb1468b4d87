// How fast does the step grid lay out and scroll a long program?
//
// Fills a program with N steps of every kind of cell (offsets, times of day,
// dates, repeats with and without limits, both registers, mixed flags), lays
// the grid out anew, then scrolls it from top to bottom and back in steps of a
// few rows and of whole pages, painting every frame synchronously, at the
// size of the main window's grid and at the height of a full screen.
// Frame times far below 16 ms mean the scrolling keeps up with the display.
//
//   grid_scroll [--steps N]        (QT_QPA_PLATFORM=offscreen when unset)
//
// The last line is machine-readable.

#include <QApplication>
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/program.h"
#include "engine/timer.h"
#include "ui/step_grid.h"
#include "ui/step_grid_model.h"

using namespace tarvok;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Fill(TrtProgram& program, int count) {
  for (int i = 0; i < count; ++i) {
    TrtStep& step = program.AppendStep();
    switch (i % 4) {
      case 0: step.StartTime = -(i * 1.25); break;                       // offsets up to hours
      case 1: step.StartTime = 0.1 + (i % 800) / 1000.0; break;          // times of day
      case 2: step.StartTime = 46362.5 + i / 86400.0; break;             // dates and times
      default: step.StartTime = -(i * 3.5 + 0.0625); break;
    }
    step.Interval = i % 3 == 0 ? 1.5 + i : 0;
    step.Limit = i % 6 == 0 ? i % 50 : 0;
    step.Target = i % 2;
    step.Pattern = 0x00FF0000u ^ (static_cast<uint32_t>(i) * 0x00010101u & 0x00FF00FFu);
  }
}

struct Frames {
  std::vector<double> ms;
  double Percentile(double p) const {
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<size_t>(p * static_cast<double>(sorted.size() - 1))];
  }
  double Mean() const {
    double sum = 0;
    for (double v : ms) sum += v;
    return sum / static_cast<double>(ms.size());
  }
};

// Scrolls top to bottom and back by `stride` pixels, one synchronous paint per position.
Frames Scroll(ui::TStepGrid& grid, int stride) {
  Frames frames;
  QScrollBar* bar = grid.verticalScrollBar();
  auto paintAt = [&](int value) {
    auto start = Clock::now();
    bar->setValue(value);
    grid.viewport()->repaint();
    frames.ms.push_back(Ms(Clock::now() - start));
  };
  for (int v = 0; v <= bar->maximum(); v += stride) paintAt(v);
  for (int v = bar->maximum(); v >= 0; v -= stride) paintAt(v);
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  int steps = 10000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--steps") == 0) steps = std::max(1, std::atoi(argv[i + 1]));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  TrtProgram program(std::make_unique<InertTimer>());
  ui::TStepGridModel model(program);
  ui::TStepGrid grid(model);
  grid.resize(441, 177);
  grid.show();
  QApplication::processEvents();

  Fill(program, steps);
  auto start = Clock::now();
  model.StepsChanged();
  grid.viewport()->repaint();
  double layoutMs = Ms(Clock::now() - start);

  Frames rows = Scroll(grid, 3 * ui::TStepGrid::kRowHeight);
  Frames pages = Scroll(grid, grid.viewport()->height());
  grid.resize(441, 1000);
  QApplication::processEvents();
  Frames tall = Scroll(grid, 3 * ui::TStepGrid::kRowHeight);

  std::printf("%d steps: new layout and first paint %.2f ms\n", steps, layoutMs);
  auto report = [](const char* name, const Frames& f) {
    std::printf("%-28s %6zu frames  mean %.3f ms  p99 %.3f ms  max %.3f ms\n", name, f.ms.size(), f.Mean(),
                f.Percentile(0.99), f.Percentile(1.0));
  };
  report("441x177, 3 rows a frame", rows);
  report("441x177, a page a frame", pages);
  report("441x1000, 3 rows a frame", tall);
  std::printf("steps=%d layout_ms=%.3f small_mean_ms=%.3f small_p99_ms=%.3f tall_mean_ms=%.3f tall_p99_ms=%.3f\n",
              steps, layoutMs, rows.Mean(), rows.Percentile(0.99), tall.Mean(), tall.Percentile(0.99));
  return 0;
}
