/*
 * Parses project text into a list of typed line values without touching a station, collecting
 * warnings as it goes. ReadProjectFile checks that the file exists and can be read, hands its
 * bytes to ParseProjectText, and refuses the whole result when it has more step lines than a
 * program may hold. TLineParser turns each line into a value tagged with its line number and
 * counts the malformed fields. MalformedNotice builds the log-line text, and AppendStepLine copies
 * a parsed step into a program. The `now` given to parsing decides which relative start times the
 * clock can still hold.
 */
#include "project/project_reader.h"

#include <cstdio>

#include "engine/helpers.h"
#include "engine/program.h"
#include "project/file_io.h"

namespace tarvok {
namespace {

// A malformed pattern must not switch anything: every line keeps its level.
constexpr uint32_t kMalformedPatternFallback = kKeepAllPattern;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The last day the clock can hold, as a date.
std::string LastClockDay() {
  DateTimeParts p = DecodeDateTime(kLastRepresentableDateTime);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", p.year, p.month, p.day);
  return text;
}

class TLineParser {
 public:
  TLineParser(TParsedProject& out, TDateTime now) : out_(out), now_(now) {}

  // The field counts and tag checks match the station loader. Here each recognised line becomes a
  // value instead of an effect.
  void Parse(const TFileLine& line) {
    line_ = line.number;
    TLineFields f = SplitFields(line.text);
    if (f.count == 0) return;
    const std::string& tag = f.Tag();
    size_t needed = tag == kTagStep ? 5 : 2;
    bool known = tag == kTagStep || tag == kTagLoop || tag == kTagBase || tag == kTagMask || tag == kTagComPort ||
                 tag == kTagAction || tag == kTagDefault;
    if (!known) {
      Ignored("unknown tag " + Quoted(tag) + "; line ignored");
      return;
    }
    if (f.count < needed) {
      Ignored(tag + " needs " + std::to_string(needed) + " fields, the line has " + std::to_string(f.count) +
              "; line ignored");
      return;
    }
    if (tag == kTagStep) {
      // The line is counted before the step is checked, so steps that are left out still count
      // toward the program limit in ReadProjectFile.
      ++out_.stepLines;
      if (auto step = Step(f)) Add(*step);
    } else if (tag == kTagLoop) {
      Add(TLoopLine{Int(f[1], "loop flag") != 0});
    } else if (tag == kTagBase) {
      // A malformed base or mask is still added as a line, holding no value.
      Add(TBaseLine{Base(f[1])});
    } else if (tag == kTagMask) {
      Add(TMaskLine{Mask(f[1])});
    } else if (tag == kTagComPort) {
      Add(TComPortLine{static_cast<uint8_t>(Hex(f[1], 0, "COM port number", "read as 0"))});
    } else if (tag == kTagAction) {
      Add(Action(f));
    } else {
      Add(Default(f));
    }
  }

 private:
  // Each value is stored with the number of the line being parsed.
  void Add(TProjectLineValue value) { out_.lines.push_back({line_, std::move(value)}); }

  // A step whose moment the clock cannot hold would never fire; kept, it
  // would hold its pass (and a loop, or an unattended copy waiting for its
  // last step) for ever. It is left out.
  std::optional<TStepLine> Step(const TLineFields& f) {
    TStepLine step;
    const std::string& start = f[1];
    // This is true only for text written as a number that from_chars cannot hold, which means it
    // is out of a double's range in one direction or the other.
    if (!start.empty() && !ReadReal(start) && IsRealText(start)) {
      // A number beyond a double's range. Too small (a negative exponent:
      // within a field's 255 characters nothing else is) reads as 0, as any
      // number that small; too large could only be a moment the clock
      // cannot hold.
      size_t exponent = start.find_first_of("eE");
      // A '-' after the e marks a negative exponent, as in "1e-999", which reads as 0. With no '-'
      // there, as in "1e999" or "-1e999", the number is too large.
      if (exponent == std::string::npos || start.find('-', exponent) == std::string::npos) {
        Malformed("start time " + Quoted(start) + " is beyond the range of a number; step left out");
        return std::nullopt;
      }
      Malformed("start time " + Quoted(start) + " is too small for a number; read as 0");
      step.startTime = 0;
    } else {
      step.startTime = Real(start, "start time");
    }
    // Start times above 1 are checked as dates the clock must hold.
    if (step.startTime > 1 && !IsRepresentableDateTime(step.startTime)) {
      Malformed("start time " + Quoted(start) + " is a date after the last day the clock can hold (" +
                LastClockDay() + "); step left out");
      return std::nullopt;
    }
    // Zero and negative start times are offsets: now plus -startTime / kSecondsPerDay days must
    // still be a moment the clock holds. So the same file can pass at one `now` and be refused at
    // a later one.
    if (step.startTime <= 0 && !IsRepresentableDateTime(now_ + -step.startTime / kSecondsPerDay)) {
      Malformed("start time " + Quoted(start) + " is an offset that ends after the last day the clock can hold (" +
                LastClockDay() + "); step left out");
      return std::nullopt;
    }
    step.interval = Real(f[2], "repeat interval");
    step.pattern = Hex(f[3], kMalformedPatternFallback, "pattern",
                       "the step keeps every line (" + WriteHex(kMalformedPatternFallback) + ")");
    step.limit = Int(f[4], "repeat limit");
    step.target = Int(f[5], "register");
    return step;
  }

  // Unlike the station loader, no fallback is applied: a malformed base yields no value at all
  // instead of a number.
  std::optional<uint16_t> Base(const std::string& field) {
    if (!IsHexText(field)) {
      Malformed("base address " + Quoted(field) + " is not hexadecimal; the base address is left as it was");
      return std::nullopt;
    }
    return static_cast<uint16_t>(HexValue(field, 0));
  }

  std::optional<uint32_t> Mask(const std::string& field) {
    if (!IsHexText(field)) {
      Malformed("mask " + Quoted(field) + " is not hexadecimal; the mask is left as it was");
      return std::nullopt;
    }
    return HexValue(field, 0);
  }

  // The raw phone field, the message text and the command text are all kept whatever the mode; the
  // mode read here is stored alongside them.
  TActionLine Action(const TLineFields& f) {
    TActionLine action;
    action.call = Hex(f[1], 0, "action mode", "read as 0 (short message)") != 0;
    action.phoneField = f[2];
    TPhoneRead phone = ReadPhone(f[2], 16);
    if (phone.valid) {
      action.callPhone = phone.text;
    } else if (!f[2].empty()) {
      Malformed("call phone " + Quoted(f[2]) + " is not a number; the call phone is left as it was");
    }
    action.messageText = f[3];
    // Empty trailing fields still add their spaces: the fields "A", "" and "" give "A" followed by
    // two spaces.
    action.commandText = f[3] + " " + f[4] + " " + f[5];
    return action;
  }

  TDefaultLine Default(const TLineFields& f) {
    TDefaultLine line;
    line.password = f[1];
    // Up to 36 characters are read. phoneNumber keeps the number read as far as it went, even when
    // the field is malformed.
    TPhoneRead phone = ReadPhone(f[2], 36);
    line.phoneNumber = phone.number;
    if (phone.valid) {
      line.phone = phone.text;
    } else if (!f[2].empty()) {  // a password alone is a line of its own kind
      Malformed("default phone " + Quoted(f[2]) + " is not a number; the default phone is left as it was");
    }
    return line;
  }

  double Real(const std::string& field, const char* what) {
    if (field.empty()) return 0;
    auto value = ReadReal(field);
    if (!value) Malformed(std::string(what) + " " + Quoted(field) + " is not a number; read as 0");
    return value.value_or(0);
  }

  int32_t Int(const std::string& field, const char* what) {
    if (field.empty()) return 0;
    auto value = ReadInt(field);
    if (!value) Malformed(std::string(what) + " " + Quoted(field) + " is not an integer; read as 0");
    return value.value_or(0);
  }

  // The warning comes from IsHexText and the value from HexValue with `fallback`; the header ties
  // the two to the same test.
  uint32_t Hex(const std::string& field, uint32_t fallback, const char* what, const std::string& outcome) {
    if (!IsHexText(field)) Malformed(std::string(what) + " " + Quoted(field) + " is not hexadecimal; " + outcome);
    return HexValue(field, fallback);
  }

  void Ignored(std::string text) { out_.warnings.push_back({line_, std::move(text)}); }

  // Only the first malformed line is kept in full, for MalformedNotice. Every warning, ignored or
  // malformed, stays in file order.
  void Malformed(std::string text) {
    if (out_.malformedCount++ == 0) out_.firstMalformed = {line_, text};
    out_.warnings.push_back({line_, std::move(text)});
  }

  TParsedProject& out_;
  TDateTime now_;
  int line_ = 0;
};

}  // namespace

// Only lines that became steps count here; a step line that was left out or ignored does not.
bool TParsedProject::HasSteps() const {
  for (const TProjectLine& line : lines) {
    if (std::holds_alternative<TStepLine>(line.value)) return true;
  }
  return false;
}

TParsedProject ParseProjectText(std::string_view bytes, TDateTime now) {
  TParsedProject parsed;
  TLineParser parser(parsed, now);
  for (const TFileLine& line : SplitLines(bytes)) parser.Parse(line);
  return parsed;
}

// Returns empty when nothing was malformed. Otherwise it gives one line naming the first malformed
// line and how many more followed, with the file name passed through PathText.
std::string MalformedNotice(const TParsedProject& parsed, const std::string& fileName) {
  if (parsed.malformedCount == 0) return {};
  std::string notice = "Line " + std::to_string(parsed.firstMalformed.line) + " of " + PathText(fileName) +
                       " is malformed: " + parsed.firstMalformed.text;
  if (parsed.malformedCount > 1) notice += " (and " + std::to_string(parsed.malformedCount - 1) + " more)";
  return notice;
}

TProjectRead ReadProjectFile(const std::string& fileName, TDateTime now) {
  TProjectRead result;
  if (!ProjectFileExists(fileName)) {
    result.status = TLoadReport::Status::kMissing;
    return result;
  }
  TReadResult read = ReadWholeFile(fileName);
  if (!read.ok) {
    result.status = TLoadReport::Status::kUnreadable;
    result.error = read.error;
    return result;
  }
  result.parsed = ParseProjectText(read.bytes, now);
  // The limit is checked after parsing, against full-length step lines including those left out.
  // On refusal the parsed result is discarded, so nothing of a refused file is used.
  if (result.parsed.stepLines > kMaxProgramSteps) {
    result.status = TLoadReport::Status::kRefused;
    result.error = "it holds " + std::to_string(result.parsed.stepLines) + " step lines, more than the " +
                   std::to_string(kMaxProgramSteps) + " a program may hold";
    result.parsed = TParsedProject{};
    return result;
  }
  result.status = TLoadReport::Status::kLoaded;
  return result;
}

void AppendStepLine(TrtProgram& program, const TStepLine& line) {
  // AppendStep creates the step, and every field is then set from the parsed line.
  TrtStep& added = program.AppendStep();
  added.StartTime = line.startTime;
  added.Interval = line.interval;
  added.Pattern = line.pattern;
  added.Limit = line.limit;
  added.Target = line.target;
}

}  // namespace tarvok
