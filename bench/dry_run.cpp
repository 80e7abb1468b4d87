// What a dry run and its picture cost: tarvokctl plot and the timeline
// window (which runs it on the main thread) pay this for every look.
//
// For each program: the dry run (the real scheduler on a virtual clock), the
// layout for the window's and the picture's width, and the SVG text when the
// tools are built. Times are the best of --runs runs, in milliseconds. The
// programs:
//   square-1kHz   steps at 0 and 0.5 ms, looping, up to the most firings
//                 (100,000, 50 s): the largest run plot makes by default
//   running-light eleven steps 0.5 s apart, looping, over a day (as
//                 default.rtp; stops at the most firings too)
//   wide-pass     20,000 steps (the most a program holds) a second apart, once
//   daily         a time of day as the last step, over the year plot shows
//
//   dry_run [--runs N]
//
// The last line is machine-readable.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/dry_run.h"
#include "engine/timeline.h"
#ifdef TARVOK_BENCH_SVG
#include "cli/timeline_svg.h"
#endif

using namespace tarvok;

namespace {

struct Case {
  const char* name;
  std::vector<TrtStep> steps;
  bool loop;
  std::optional<double> seconds;
};

TrtStep Step(double start, uint32_t pattern, double interval = 0) {
  TrtStep s;
  s.StartTime = start;
  s.Pattern = pattern;
  s.Interval = interval;
  return s;
}

std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"square-1kHz", {Step(-0, 0x01), Step(-0.0005, 0x00)}, true, 86400});

  std::vector<TrtStep> light;
  for (int i = 0; i < 11; ++i) light.push_back(Step(-0.5 * i, 1u << (i % 8)));
  cases.push_back({"running-light", light, true, std::nullopt});

  std::vector<TrtStep> wide;
  for (int i = 0; i < kMaxProgramSteps; ++i) wide.push_back(Step(-1.0 * i, static_cast<uint32_t>(i) & 0xFF));
  cases.push_back({"wide-pass", wide, false, std::nullopt});

  cases.push_back({"daily", {Step(-60, 0x01), Step(0.75, 0x00)}, false, std::nullopt});
  return cases;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--runs" && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: dry_run [--runs N]\n");
      return 2;
    }
  }
  if (runs < 1) runs = 1;

  using Clock = std::chrono::steady_clock;
  const Instant from = ToInstant(EncodeDateTime({2026, 6, 1, 10, 0, 0}));
  std::printf("best of %d runs, milliseconds\n", runs);
  std::printf("%-14s %9s %10s %12s %12s %10s\n", "program", "firings", "dry run", "layout 900", "layout 1900",
              "svg");
  std::string summary = "dry-run";
  for (const Case& c : Cases()) {
    double dry = 1e300, layout = 1e300, wideLayout = 1e300, svg = 1e300;
    size_t firings = 0;
    for (int r = 0; r < runs; ++r) {
      TDryRunOptions options;
      options.from = from;
      options.loop = c.loop;
      options.seconds = c.seconds;
      auto t0 = Clock::now();
      TDryRun run = DryRun(c.steps, options);
      auto t1 = Clock::now();
      TTimeline timeline = LayOutTimeline(run, {900, 7});
      auto t2 = Clock::now();
      TTimeline wide = LayOutTimeline(run, {1900, 7});
      auto t3 = Clock::now();
#ifdef TARVOK_BENCH_SVG
      std::string text = cli::TimelineSvg(timeline, "bench", "bench");
      auto t4 = Clock::now();
      svg = std::min(svg, Ms(t4 - t3));
      if (text.empty()) return 1;
#endif
      if (wide.rows[0].empty()) return 1;
      firings = run.firings.size();
      dry = std::min(dry, Ms(t1 - t0));
      layout = std::min(layout, Ms(t2 - t1));
      wideLayout = std::min(wideLayout, Ms(t3 - t2));
    }
    bool haveSvg = svg < 1e300;
    char svgText[32] = "-";
    if (haveSvg) std::snprintf(svgText, sizeof svgText, "%.1f", svg);
    std::printf("%-14s %9zu %10.1f %12.1f %12.1f %10s\n", c.name, firings, dry, layout, wideLayout, svgText);
    std::string key = c.name;
    summary += " " + key + "_firings=" + std::to_string(firings) + " " + key + "_dry_ms=" + std::to_string(dry) +
               " " + key + "_layout_ms=" + std::to_string(layout);
    if (haveSvg) summary += " " + key + "_svg_ms=" + std::to_string(svg);
  }
  std::printf("%s\n", summary.c_str());
  return 0;
}
