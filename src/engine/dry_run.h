#pragma once
// What a program will do, before it runs: the real scheduler (TrtProgram)
// fires its steps on a virtual clock whose timer is stepped instead of waited
// for, and each firing changes a simulated register by ApplyState's
// arithmetic. Nothing touches a port or a thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/datetime.h"
#include "engine/program.h"

namespace tarvok {

// The lines of the two registers: data D1..D8, control C1..C4.
inline constexpr uint32_t kDataLines = 0xFF;
inline constexpr uint32_t kControlLines = 0x0F;

// How a dry run ends.
enum class TDryRunEnd {
  Finished,  // the pass ended (no loop, or a restart found nothing due)
  Span,      // the span ran out
  Limit,     // the most firings were reached; the next one is left out
  Idle,      // without a span: nothing more will ever fire, yet the pass goes on
};

// Without a span, a looping program is shown for a day and one without loop
// until its pass ends, at most a year (a time of day as its last step comes
// back daily for ever).
inline constexpr double kLoopSpanSeconds = 86400;
inline constexpr double kPassHorizonSeconds = 366 * 86400.0;
// Enough for a close look at a kilohertz square wave (50 s of it), few
// enough to print and draw at once.
inline constexpr size_t kDefaultMaxFirings = 100000;
// The longest span a run takes (a longer one is cut to it): a century.
inline constexpr double kLongestSpanSeconds = 100 * 366 * 86400.0;

struct TDryRunOptions {
  Instant from{};
  std::optional<double> seconds;  // the span; see above when none
  bool loop = false;
  uint32_t data = 0;     // the data register before the run
  uint32_t control = 0;  // the control lines as the user sees them (before the mask)
  size_t maxFirings = kDefaultMaxFirings;
};

struct TFiring {
  Instant at;
  int32_t step = 0;      // the step's position in the program (0-based)
  bool control = false;  // the control register, else the data register
  // The register's lines after the step as the station's displays show
  // them: data D1..D8 (0..255), control C1..C4 before the mask (0..15).
  uint32_t value = 0;
};

struct TDryRun {
  Instant from{};
  Instant end{};  // Finished: the last firing; Span: from + span; Limit: the
                  // firing left out; Idle: the last firing (or from)
  TDryRunEnd reason = TDryRunEnd::Span;
  uint32_t data = 0;  // the registers before the run, as the firings show them
  uint32_t control = 0;
  std::vector<TFiring> firings;  // in firing order
};

// The steps in program order, as the scheduler takes them (only what the
// program's user sets: the fields the timer thread writes are left out).
std::vector<TrtStep> ProgramSteps(const TrtProgram& program);

TDryRun DryRun(const std::vector<TrtStep>& steps, const TDryRunOptions& options);

// How the run ended, for people: "the pass ended", "the span ran out",
// "stopped after 100000 firings", "nothing more is due, yet the pass goes on".
std::string DryRunEndText(const TDryRun& run);

}  // namespace tarvok
