#pragma once
// Reading project and settings files: the lines of a file turned into what
// each one says, in file order, with the lines that could not be used. What
// the lines do to a station is the station's business; here is only what
// they hold.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/datetime.h"
#include "engine/program.h"
#include "project/load_report.h"
#include "project/project_format.h"

namespace tarvok {

// "SH00f#|": one program step.
struct TStepLine {
  double startTime = 0;
  double interval = 0;
  uint32_t pattern = 0;
  int32_t limit = 0;
  int32_t target = 0;
};
// Appends the step a step line describes to `program` (unsorted).
void AppendStepLine(TrtProgram& program, const TStepLine& line);
// "Lf0f0#|": the "Loop" setting.
struct TLoopLine {
  bool loop = false;
};
// "P00ff#|": the port's base address; nullopt (not hexadecimal) keeps it.
struct TBaseLine {
  std::optional<uint16_t> base;
};
// "MsKf0#|": the control mask word; nullopt (not hexadecimal) keeps it.
struct TMaskLine {
  std::optional<uint32_t> mask;
};
// "Cfabf#|": the modem's COM port number.
struct TComPortLine {
  uint8_t comPort = 0;
};
// "Smcf#|": the input event's action, a call or a short message.
struct TActionLine {
  bool call = false;
  std::string phoneField;               // the phone as written
  std::optional<std::string> callPhone;  // its digits when it is a number
  std::string messageText;              // the first word of the text
  std::string commandText;              // fields 3 to 5 joined by blanks (call mode)
};
// "defd#|": the password and the default phone.
struct TDefaultLine {
  std::string password;
  int64_t phoneNumber = 0;           // as far as the field forms a number
  std::optional<std::string> phone;  // its digits when it is a number
};

using TProjectLineValue =
    std::variant<TStepLine, TLoopLine, TBaseLine, TMaskLine, TComPortLine, TActionLine, TDefaultLine>;

struct TProjectLine {
  int number = 0;  // 1-based line number
  TProjectLineValue value;
};

struct TParsedProject {
  std::vector<TProjectLine> lines;     // the usable lines, in file order
  std::vector<TLoadWarning> warnings;  // lines ignored or malformed, in file order
  int malformedCount = 0;              // the malformed among the warnings
  TLoadWarning firstMalformed;
  int stepLines = 0;                   // "SH00f#|" lines with their fields, left-out steps included
  bool HasSteps() const;
};

// The lines of a file's text. A line with an unknown tag or too few fields
// is ignored; a field out of its encoding is read as the fallback the
// warning names. A step the clock could never fire is left out: a date after
// the clock's last day, or an offset that reaches past it from `now`.
TParsedProject ParseProjectText(std::string_view bytes, TDateTime now);

// "Line 3 of prog.rtp is malformed: ... (and 2 more)"; empty when no line was.
std::string MalformedNotice(const TParsedProject& parsed, const std::string& fileName);

struct TProjectRead {
  TLoadReport::Status status = TLoadReport::Status::kNone;  // kMissing, kUnreadable, kRefused or kLoaded
  std::string error;  // why, when kUnreadable or kRefused
  TParsedProject parsed;  // empty unless kLoaded
};

// Reads and parses a file. A missing file (or a folder) is kMissing; one
// that exists and cannot be read is kUnreadable; one with more step lines
// than a program may hold (kMaxProgramSteps) is kRefused, whole.
TProjectRead ReadProjectFile(const std::string& fileName, TDateTime now);

}  // namespace tarvok
