/*
 * Renders a laid-out TTimeline as a standalone SVG string built by concatenation. TimelineSvg
 * writes the header, the title and subtitle, the tick grid and axis, and the step-number marks. It
 * then draws each row through AppendRow, plus a dashed red end line when endX lies inside the
 * plot. Every x position comes from the timeline in plot units and is only shifted by kLeft; y
 * positions come from the row constants here. Numbers pass through Number and text through XmlText
 * before entering the markup.
 */
#include "cli/timeline_svg.h"

#include <cstdio>
#include <string_view>

#include "cli/json_text.h"

namespace tarvok::cli {
namespace {

// Margins either side of the plot; row labels sit right-aligned 8 units left of kLeft.
constexpr double kLeft = 50, kRight = 50;
// Rows 0..7 are the data lines and rows from 8 on are the control lines; kGroupGap separates the
// two groups.
constexpr double kRowsTop = 68, kRowHeight = 26, kGroupGap = 10;
constexpr double kHighY = 5, kLowY = 19;  // within a row
constexpr const char* kDataColour = "#1b7a3d";
constexpr const char* kControlColour = "#1f5fa8";

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // Two decimals, then trailing zeros and a bare point are cut: 42.50 gives "42.5" and 68.00 gives
  // "68". A value that rounds to "-0.00" ends as "0".
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Text for XML: valid UTF-8 (anything else becomes U+FFFD), the markup
// characters escaped, control characters XML does not allow replaced.
std::string XmlText(std::string_view text) {
  // Cleaned by writing the text as a JSON line and parsing it back. The loop below then escapes
  // the resulting bytes.
  std::string utf8 = Json::parse(JsonLine(Json(std::string(text)))).get<std::string>();
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Only bytes below 0x20 other than tab become '?'. Multi-byte UTF-8 bytes are 0x80 or
        // above as unsigned, so they pass unchanged.
        out += static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c;
    }
  }
  return out;
}

// Row 3 starts at 68 + 3*26 = 146. Row 8 starts at 68 + 208 + 10 = 286, because the gap pushes
// every control row down.
double RowTop(int row) { return kRowsTop + row * kRowHeight + (row >= 8 ? kGroupGap : 0); }

// One line's levels: a path for the low and high stretches with their
// edges, a light fill under the high ones, a block where changes crowd.
void AppendRow(std::string& svg, const TTimeline& t, int row) {
  double top = RowTop(row);
  double high = top + kHighY, low = top + kLowY;
  const char* colour = row < 8 ? kDataColour : kControlColour;
  svg += "<text x=\"" + Number(kLeft - 8) + "\" y=\"" + Number(top + 16) + "\" text-anchor=\"end\">" +
         TimelineRowName(row) + "</text>\n";
  std::string path, fills;
  bool open = false;
  TLevel previous = TLevel::Busy;
  for (const TLevelRun& run : t.rows[row]) {
    double x0 = kLeft + run.x0, x1 = kLeft + run.x1;
    // A busy run becomes a darker block over the full high-to-low height. It closes the open
    // stretch, so the next level run starts a new subpath.
    if (run.level == TLevel::Busy) {
      fills += "<rect x=\"" + Number(x0) + "\" y=\"" + Number(high) + "\" width=\"" + Number(x1 - x0) +
               "\" height=\"" + Number(low - high) + "\" fill=\"" + colour + "\" fill-opacity=\"0.45\"/>\n";
      open = false;
    } else {
      double y = run.level == TLevel::High ? high : low;
      // Only a level change right after an open stretch is joined by a vertical edge. A first run,
      // a run after a busy block, or a repeat of the same level moves to its own x0 with M.
      // Example for row 0: low 0..40 then high 40..90 gives "M50 87H90V73H140".
      if (open && previous != run.level) {
        path += "V" + Number(y);
      } else {
        path += "M" + Number(x0) + " " + Number(y);
      }
      path += "H" + Number(x1);
      open = true;
      // High stretches also get a faint fill between the high and low lines.
      if (run.level == TLevel::High) {
        fills += "<rect x=\"" + Number(x0) + "\" y=\"" + Number(high) + "\" width=\"" + Number(x1 - x0) +
                 "\" height=\"" + Number(low - high) + "\" fill=\"" + colour + "\" fill-opacity=\"0.12\"/>\n";
      }
    }
    previous = run.level;
  }
  // Fills are added before the path, so the stroke draws over them.
  svg += fills;
  if (!path.empty()) {
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.5\"/>\n";
  }
}

}  // namespace

std::string TimelineSvg(const TTimeline& t, const std::string& title, const std::string& subtitle) {
  // The width is the layout's plot width plus both margins; a layout width of 900 gives 50 + 900 +
  // 50 = 1000.
  double width = kLeft + t.width + kRight;
  double rowsBottom = RowTop(kTimelineRows - 1) + kRowHeight;
  // The axis sits 4 below the last row, and 36 more leave room for the tick labels at +16 and +30.
  double axis = rowsBottom + 4;
  double height = axis + 36;

  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + Number(width) + "\" height=\"" +
         Number(height) + "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) + "\">\n";
  svg += "<title>" + XmlText(title) + "</title>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<g font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"11\" fill=\"#222222\">\n";
  svg += "<text x=\"" + Number(kLeft) + "\" y=\"20\" font-size=\"13\" font-weight=\"bold\">" + XmlText(title) +
         "</text>\n";
  svg += "<text x=\"" + Number(kLeft) + "\" y=\"36\" fill=\"#555555\">" + XmlText(subtitle) + "</text>\n";

  // The ticks' grid behind everything.
  for (const TTimeTick& tick : t.ticks) {
    double x = kLeft + tick.x;
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(kRowsTop - 4) + "\" x2=\"" + Number(x) + "\" y2=\"" +
           Number(axis + 4) + "\" stroke=\"#dddddd\" stroke-width=\"1\"/>\n";
    svg += "<text x=\"" + Number(x) + "\" y=\"" + Number(axis + 16) + "\" text-anchor=\"middle\">" +
           XmlText(tick.time) + "</text>\n";
    // Only ticks with a date get the second, grey label line.
    if (!tick.date.empty()) {
      svg += "<text x=\"" + Number(x) + "\" y=\"" + Number(axis + 30) + "\" text-anchor=\"middle\" fill=\"#555555\">" +
             XmlText(tick.date) + "</text>\n";
    }
  }
  svg += "<line x1=\"" + Number(kLeft) + "\" y1=\"" + Number(axis) + "\" x2=\"" + Number(kLeft + t.width) +
         "\" y2=\"" + Number(axis) + "\" stroke=\"#888888\" stroke-width=\"1\"/>\n";

  // The step numbers above the rows, with a short mark down to them.
  svg += "<text x=\"" + Number(kLeft - 8) + "\" y=\"56\" text-anchor=\"end\" fill=\"#555555\">step</text>\n";
  for (const TStepMark& mark : t.marks) {
    double x = kLeft + mark.x;
    svg += "<text x=\"" + Number(x) + "\" y=\"56\" text-anchor=\"middle\" fill=\"" +
           (mark.control ? kControlColour : kDataColour) + "\">" + std::to_string(mark.step + 1) + "</text>\n";
    svg += "<line x1=\"" + Number(x) + "\" y1=\"59\" x2=\"" + Number(x) + "\" y2=\"" + Number(kRowsTop - 2) +
           "\" stroke=\"#999999\" stroke-width=\"1\"/>\n";
  }

  for (int row = 0; row < kTimelineRows; ++row) AppendRow(svg, t, row);

  // Drawn only when the end falls inside the plot. For example, endX 600 on a width of 900 puts
  // the dashed line at x 650.
  if (t.endX < t.width) {
    double x = kLeft + t.endX;
    svg += "<line x1=\"" + Number(x) + "\" y1=\"" + Number(kRowsTop - 4) + "\" x2=\"" + Number(x) + "\" y2=\"" +
           Number(rowsBottom) + "\" stroke=\"#b03030\" stroke-width=\"1\" stroke-dasharray=\"4 3\"/>\n";
  }
  svg += "</g>\n</svg>\n";
  return svg;
}

}  // namespace tarvok::cli
