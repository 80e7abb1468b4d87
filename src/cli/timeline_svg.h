#pragma once
// A timeline as a standalone SVG picture: one row per line (D1..D8, C1..C4)
// with its levels, the step numbers at their firings above, the wall clock's
// ticks below. Plain SVG 1.1 that browsers and common viewers open.

#include <string>

#include "engine/timeline.h"

namespace tarvok::cli {

// The width given to the layout, and the labels' character width it needs.
inline constexpr double kSvgPlotWidth = 900;
inline constexpr double kSvgCharWidth = 7;

// `title` and `subtitle` are UTF-8 (anything else shows as U+FFFD).
std::string TimelineSvg(const TTimeline& timeline, const std::string& title, const std::string& subtitle);

}  // namespace tarvok::cli
