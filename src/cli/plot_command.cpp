// tarvokctl plot FILE: what a program will do before it runs. The real
// scheduler fires the program's steps on a virtual clock from a start
// moment over a span; every firing is printed as a table row or a JSON line,
// or the whole drawn as an SVG picture. No port is touched.

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/json_text.h"
#include "cli/timeline_svg.h"
#include "engine/cp1251.h"
#include "engine/dry_run.h"
#include "engine/time_text.h"
#include "engine/timeline.h"
#include "engine/timer.h"
#include "project/program_file.h"
#include "project/project_reader.h"

namespace tarvok::cli {
namespace {

// Every option is kept as typed. Plot parses the strings again once their validators have accepted
// them.
struct PlotOptions {
  std::string file;
  std::string from;     // empty: now
  std::string seconds;  // empty: the default span
  bool loop = false;
  bool noLoop = false;
  std::string data = "0";
  std::string control = "0";
  bool json = false;
  std::string svg;  // "-": standard output
  size_t maxFirings = kDefaultMaxFirings;
};

// Reads exactly `digits` characters at `at` as a decimal number. Too few characters left, or a
// non-number among them, gives nullopt: Field("2026-06-01", 5, 2) gives 6.
std::optional<int> Field(std::string_view text, size_t at, size_t digits) {
  int value = 0;
  if (at + digits > text.size()) return std::nullopt;
  const char* first = text.data() + at;
  auto [end, ec] = std::from_chars(first, first + digits, value);
  if (ec != std::errc() || end != first + digits) return std::nullopt;
  return value;
}

// "YYYY-MM-DD HH:MM:SS" (or with "T"), optionally with a fraction of the
// second: the local wall clock.
std::optional<TDateTime> ParseMoment(std::string_view text) {
  // The separators must sit at fixed places: '-' at 4 and 7, ' ' or 'T' at 10, ':' at 13 and 16.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || (text[10] != ' ' && text[10] != 'T') ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  auto year = Field(text, 0, 4), month = Field(text, 5, 2), day = Field(text, 8, 2);
  auto hour = Field(text, 11, 2), minute = Field(text, 14, 2), second = Field(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
  int micro = 0;
  // Anything past 19 characters must be '.' and one to six digits, scaled to microseconds: ".5"
  // reads 5 and is multiplied by ten five times to give 500000, while ".123456" stays 123456.
  if (text.size() > 19) {
    size_t digits = text.size() - 20;
    if (text[19] != '.' || digits == 0 || digits > 6) return std::nullopt;
    auto fraction = Field(text, 20, digits);
    if (!fraction) return std::nullopt;
    micro = *fraction;
    for (size_t i = digits; i < 6; ++i) micro *= 10;
  }
  // year_month_day checks the day against its month and leap years, so ok() refuses "2025-02-29".
  std::chrono::year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(*month)},
                                   std::chrono::day{static_cast<unsigned>(*day)}};
  if (!date.ok() || *year < 1 || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
  return EncodeDateTime({*year, *month, *day, *hour, *minute, *second, micro});
}

// The whole text must be a decimal number of seconds above 0 and at most kLongestSpanSeconds:
// "1.5" passes, "0" and "2s" do not.
std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negated test also refuses NaN, for which both comparisons are false.
  if (!(value > 0 && value <= kLongestSpanSeconds)) return std::nullopt;
  return value;
}

// A CLI11 validator: an empty string accepts, and any other text is the error shown. It only
// checks, and the option keeps the text as typed.
CLI::Validator Moment() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseMoment(text) ? "" : "bad moment '" + text + "': \"YYYY-MM-DD HH:MM:SS\", local time";
      },
      "", "moment");
}

CLI::Validator Seconds() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseSeconds(text) ? "" : "bad span '" + text + "': seconds above 0, at most a century";
      },
      "", "seconds");
}

CLI::Validator ControlValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        auto value = ParseByte(text);
        // ParseByte alone would allow up to 255, so the bound kControlLines is checked here as
        // well.
        return value && *value <= kControlLines ? "" : "bad value '" + text + "': 0..15, decimal or hexadecimal with 0x";
      },
      "", "lines");
}

// The local wall clock with milliseconds: 2026-06-01T10:00:01.000.
std::string IsoMillis(Instant at) {
  // The instant as local time, date and time joined by 'T'. The table and the subtitle later put a
  // space at index 10 in its place.
  TDateTime local = ToDateTime(at);
  return DateText(local) + "T" + TimeText(local, true);
}

const char* ReasonName(TDryRunEnd reason) {
  switch (reason) {
    case TDryRunEnd::Finished: return "finished";
    case TDryRunEnd::Span: return "span";
    case TDryRunEnd::Limit: return "limit";
    case TDryRunEnd::Idle: return "idle";
  }
  // Reached for a value that none of the cases names.
  return "";
}

// Lines as the step grid's flags show them, the highest first: 0 off, 1 on.
std::string LineDigits(uint32_t value, int lines) {
  std::string digits;
  // Bit lines-1 comes first: LineDigits(5, 4) gives "0101", and LineDigits(1, 8) gives "00000001".
  for (int line = lines - 1; line >= 0; --line) digits += (value >> line & 1) != 0 ? '1' : '0';
  return digits;
}

struct Program {
  std::vector<TrtStep> steps;
  bool loop = false;
};

// The file's steps in the order the loader leaves them, and its "Loop";
// `from` is the run's start, against which the loader judges what could fire.
std::optional<Program> Load(const std::string& file, TDateTime from) {
  // A file that ProgramFileProblem objects to is refused before reading. Fail prints the message,
  // and nullopt makes Plot return kExitFailure.
  if (std::string problem = ProgramFileProblem(file); !problem.empty()) {
    Fail(file + ": " + problem);
    return std::nullopt;
  }
  TProjectRead read = ReadProjectFile(file, from);
  // Missing, refused and unreadable files each get their own message.
  if (read.status != TLoadReport::Status::kLoaded) {
    Fail(file + ": " + (read.status == TLoadReport::Status::kMissing    ? "no such file"
                        : read.status == TLoadReport::Status::kRefused ? "refused: " + read.error
                                                                        : "cannot be read: " + read.error));
    return std::nullopt;
  }
  // Malformed lines only warn: the notice, in Windows-1251, is converted for the terminal, and
  // loading goes on with the parsed lines.
  if (std::string notice = MalformedNotice(read.parsed, file); !notice.empty()) {
    std::fprintf(stderr, "tarvokctl: %s\n", Cp1251ToUtf8(notice).c_str());
  }
  Program result;
  // Built only to gather and sort the steps the loader parsed.
  TrtProgram program(std::make_unique<InertTimer>());
  for (const TProjectLine& line : read.parsed.lines) {
    // Step lines become steps, and a Loop line sets the loop flag, the last one winning. Any other
    // kind of line is passed over.
    if (const auto* step = std::get_if<TStepLine>(&line.value)) {
      AppendStepLine(program, *step);
    } else if (const auto* loop = std::get_if<TLoopLine>(&line.value)) {
      result.loop = loop->loop;
    }
  }
  // Sorted before the copy, so a firing's step number is its place in the sorted program, as the
  // help text says.
  program.SortSteps();
  result.steps = ProgramSteps(program);
  return result;
}

void PrintJson(const TDryRun& run) {
  std::string out;
  for (const TFiring& f : run.firings) {
    Json line;
    line["t"] = IsoMillis(f.at);
    // Step numbers are one-based, as in the table.
    line["step"] = f.step + 1;
    line["register"] = f.control ? "control" : "data";
    line["value"] = f.value;
    out += JsonLine(line) + "\n";
    // Output is gathered and written in pieces of about 64 KiB, so a long run neither calls fputs
    // for each line nor holds all its text at once.
    if (out.size() > 1 << 16) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  }
  // The end line, with its reason, follows even when nothing fired.
  Json end;
  end["end"] = IsoMillis(run.end);
  end["reason"] = ReasonName(run.reason);
  out += JsonLine(end) + "\n";
  std::fputs(out.c_str(), stdout);
}

void PrintTable(const TDryRun& run) {
  std::printf("%-23s  %5s  %-8s  %5s  %s\n", "Time", "Step", "Register", "Value", "Lines");
  std::string out;
  char row[128];
  for (const TFiring& f : run.firings) {
    std::string time = IsoMillis(f.at);
    // The table writes a space where IsoMillis puts 'T'.
    time[10] = ' ';
    std::snprintf(row, sizeof row, "%-23s  %5d  %-8s  %5u  %s\n", time.c_str(), f.step + 1,
                  f.control ? "control" : "data", f.value, LineDigits(f.value, f.control ? 4 : 8).c_str());
    out += row;
    if (out.size() > 1 << 16) {
      std::fputs(out.c_str(), stdout);
      out.clear();
    }
  }
  std::fputs(out.c_str(), stdout);
  if (run.firings.empty()) std::printf("  (nothing fires)\n");
  std::string end = IsoMillis(run.end);
  end[10] = ' ';
  std::printf("End %s: %s.\n", end.c_str(), DryRunEndText(run).c_str());
}

// The picture's subtitle: where it starts and how it ended.
std::string Subtitle(const TDryRun& run, bool loop) {
  std::string from = IsoMillis(run.from), end = IsoMillis(run.end);
  from[10] = end[10] = ' ';
  return "from " + from + " to " + end + " (" + DryRunEndText(run) + "); loop " + (loop ? "on" : "off") +
         "; D1-D8 data, C1-C4 control before the mask";
}

int Plot(const PlotOptions& o) {
  TDryRunOptions options;
  // An empty --from means now; otherwise the text has already passed Moment(), which is what lets
  // the dereference hold.
  options.from = o.from.empty() ? std::chrono::system_clock::now() : ToInstant(*ParseMoment(o.from));
  // Load judges the file against the run's start, not the current time.
  std::optional<Program> program = Load(o.file, ToDateTime(options.from));
  if (!program) return kExitFailure;

  // Without --for, options.seconds keeps DryRun's default span.
  if (!o.seconds.empty()) options.seconds = ParseSeconds(o.seconds);
  // --loop wins, then --no-loop, then the file's Loop; excludes() keeps the two flags from being
  // given together.
  options.loop = o.loop ? true : o.noLoop ? false : program->loop;
  // A given value has already passed ByteValue or ControlValue.
  options.data = *ParseByte(o.data);
  options.control = *ParseByte(o.control);
  options.maxFirings = o.maxFirings;
  TDryRun run = DryRun(program->steps, options);

  // The picture is made first, so a failure to write it exits before any table or JSON is printed.
  if (!o.svg.empty()) {
    TTimeline timeline = LayOutTimeline(run, {kSvgPlotWidth, kSvgCharWidth});
    // The file's base name goes in the title: "dir/a.rtp" gives "a.rtp", and with no '/' npos + 1
    // wraps to 0, which keeps the whole name.
    std::string name = o.file.substr(o.file.find_last_of('/') + 1);
    std::string svg = TimelineSvg(timeline, "tarvokctl plot " + name, Subtitle(run, options.loop));
    if (o.svg == "-") {
      std::fputs(svg.c_str(), stdout);
    } else {
      std::ofstream out(o.svg, std::ios::binary | std::ios::trunc);
      out << svg;
      out.close();
      // Checked after close, so a failure to flush the file is caught too.
      if (!out) return Fail("cannot write " + o.svg);
    }
  }
  // JSON prints whether or not a picture is written; the table prints only when neither --json nor
  // --svg was given.
  if (o.json) {
    PrintJson(run);
  } else if (o.svg.empty()) {
    PrintTable(run);
  }
  // Flushed before the stderr note, so that on a shared terminal the note comes after the output.
  std::fflush(stdout);
  // A run stopped by --max-firings still exits 0; the note on stderr says so and how to change it.
  if (run.reason == TDryRunEnd::Limit) {
    std::fprintf(stderr,
                 "tarvokctl: stopped after %zu firings at %s; --for shows a shorter span, --max-firings allows more\n",
                 run.firings.size(), IsoMillis(run.end).c_str());
  }
  return 0;
}

}  // namespace

void AddPlotCommand(CLI::App& app, Commands& commands) {
  // Shared, so the bound option values outlive this function for the closure that runs Plot.
  auto o = std::make_shared<PlotOptions>();
  CLI::App* plot = app.add_subcommand(
      "plot", "What a program will do, before it runs: every firing from a start moment over a span, without the port");
  plot->add_option("FILE", o->file, "the program file (.rtp)")->type_name("")->required();
  plot->add_option("--from", o->from, "the start, local time \"YYYY-MM-DD HH:MM:SS\" (default: now)")
      ->type_name("MOMENT")
      ->check(Moment());
  plot->add_option("--for", o->seconds,
                   "the span in seconds (default: until the pass ends, at most a year; a looping program 24 hours)")
      ->type_name("SECONDS")
      ->check(Seconds());
  CLI::Option* loop = plot->add_flag("--loop", o->loop, "restart the pass when it ends (default: the file's \"Loop\")");
  CLI::Option* noLoop = plot->add_flag("--no-loop", o->noLoop, "run the pass once");
  loop->excludes(noLoop);
  plot->add_option("--data", o->data, "the data lines before the start, 0..255 (default 0)")
      ->type_name("N")
      ->check(ByteValue());
  plot->add_option("--control", o->control, "the control lines before the start, 0..15, before the mask (default 0)")
      ->type_name("N")
      ->check(ControlValue());
  CLI::Option* json = plot->add_flag("--json", o->json, "one JSON object per firing, then one for the end");
  CLI::Option* svg =
      plot->add_option("--svg", o->svg, "draw the lines as an SVG picture into OUT.svg (\"-\": standard output)")
          ->type_name("OUT.svg");
  // CLI11's Range refuses a count outside 1..100000000.
  plot->add_option("--max-firings", o->maxFirings, "stop after this many firings (default 100000)")
      ->type_name("N")
      ->check(CLI::Range(size_t{1}, size_t{100'000'000}));
  plot->footer(
      "Every firing is a row: its local time, the step's number in the sorted program, the register and the "
      "register's lines after it (data D1-D8 0..255, control C1-C4 0..15 as the control display shows them, before "
      "the mask). A firing exactly at the end of the span is left out. Exit status: 0 done (also when the most "
      "firings stopped the run: it says so on stderr), 1 a file missing, a folder or binary, 2 wrong usage.");
  // --json with --svg - is checked here, after parsing, because both would write to standard
  // output. --svg FILE goes together with --json.
  commands.push_back({plot, [plot, o, json, svg] {
                        if (json->count() > 0 && svg->count() > 0 && o->svg == "-") {
                          return UsageError(*plot, "--json and --svg - both want standard output");
                        }
                        return Plot(*o);
                      }});
}

}  // namespace tarvok::cli
