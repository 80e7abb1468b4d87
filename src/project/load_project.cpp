// The loader of project and settings files: every line type with its effects,
// applied to the station in file order.

#include <mutex>

#include "engine/helpers.h"
#include "engine/station.h"
#include "project/file_io.h"
#include "project/project_format.h"

namespace tarvok {

namespace {

// A malformed pattern must not switch anything: every line keeps its level.
constexpr uint32_t kMalformedPatternFallback = kKeepAllPattern;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A step line needs the tag plus four more fields, the same count Apply requires.
// LoadEventSettings uses this test to tell a whole project from a settings file.
bool AddsStep(const TLineFields& fields) { return fields.Tag() == kTagStep && fields.count >= 5; }

// Applies the lines of one file to a station and notes what it could not use.
class TLineApplier {
 public:
  // The applier keeps references, so the station and report must outlive it. In both loaders the
  // report is the station's own LastLoad.
  TLineApplier(TStation& station, TLoadReport& report) : s_(station), report_(report) {}

  // Tags are compared exactly, so a tag with any extra character is unknown. A line of only spaces
  // has no fields and is skipped without a warning. With `withSteps` false, step lines are dropped
  // silently.
  void Apply(const TFileLine& line, bool withSteps) {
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
      if (withSteps) Step(f);
    } else if (tag == kTagLoop) {
      // Any nonzero integer sets Loop. A malformed flag reads as 0 and so clears it.
      s_.Loop = Int(f[1], "loop flag") != 0;
    } else if (tag == kTagBase) {
      // The current address goes to HexValue as the fallback, so a malformed field leaves it as it
      // was.
      uint16_t base = s_.FPort.FBaseAddress;
      s_.FPort.FBaseAddress =
          static_cast<uint16_t>(Hex(f[1], base, "base address", "the base address is left as it was"));
    } else if (tag == kTagMask) {
      Mask(f[1]);
    } else if (tag == kTagComPort) {
      s_.FLink.ComPortNumber = static_cast<uint8_t>(Hex(f[1], 0, "COM port number", "read as 0"));
    } else if (tag == kTagAction) {
      Action(f);
    } else {
      Default(f);
    }
  }

  // After the last line: the log line names the first malformed line.
  void Finish(const std::string& fileName) {
    // Lines that were only ignored (unknown tag, too few fields) never reach the log line; they
    // appear only in the report's warnings.
    if (malformedCount_ == 0) return;
    std::string notice = "Line " + std::to_string(firstMalformed_.line) + " of " + PathText(fileName) +
                         " is malformed: " + firstMalformed_.text;
    if (malformedCount_ > 1) notice += " (and " + std::to_string(malformedCount_ - 1) + " more)";
    // When a Default line has set the log line during this load, the notice goes on a new line
    // below it instead of replacing it.
    s_.SetLabel1(labelSet_ ? s_.Label1 + "\n" + notice : notice);
  }

 private:
  void Step(const TLineFields& f) {
    // The step is appended before any field is read. A step with malformed fields is still added,
    // with 0 or the fallback pattern in place of what could not be read.
    TrtStep& step = s_.FProgram->AppendStep();
    step.StartTime = Real(f[1], "start time");
    step.Interval = Real(f[2], "repeat interval");
    step.Pattern = Hex(f[3], kMalformedPatternFallback, "pattern",
                       "the step keeps every line (" + WriteHex(kMalformedPatternFallback) + ")");
    step.Limit = Int(f[4], "repeat limit");
    step.Target = Int(f[5], "register");
  }

  void Mask(const std::string& field) {
    // The mask is checked here rather than through Hex, because a malformed mask must keep the old
    // mask instead of storing a fallback value.
    if (!IsHexText(field)) {
      Malformed("mask " + Quoted(field) + " is not hexadecimal; the mask is left as it was");
      return;
    }
    // The mask word's change handler writes the control register, which a
    // step on the timer thread may be writing too.
    std::lock_guard lock(s_.FPort.FRegisterLock);
    s_.FPort.FMaskDisplay.SetState(HexValue(field, 0));
  }

  void Action(const TLineFields& f) {
    // CheckBox9Click runs only when the mode actually changes, so repeated action lines with the
    // same mode trigger nothing.
    bool call = Hex(f[1], 0, "action mode", "read as 0 (short message)") != 0;
    if (call != s_.Call) {
      s_.Call = call;
      s_.CheckBox9Click();
    }
    // Only the first 16 characters are read as the number, so a 20-digit field stores just its
    // first 16 digits.
    TPhoneRead phone = ReadPhone(f[2], 16);
    if (phone.valid) {
      s_.FLink.CallPhone = phone.text;
    } else if (!f[2].empty()) {
      Malformed("call phone " + Quoted(f[2]) + " is not a number; the call phone is left as it was");
    }
    // Each action line clears a pending reply. When the modem is ready, it also queues a dial to
    // the default phone known at this point, so a Default line later in the file does not change
    // this command.
    s_.FLink.AwaitingReply = false;
    if (s_.FLink.ModemReady) s_.FLink.PendingCommand = "ATD +" + s_.FLink.DefaultPhone + ";";
    s_.Edit2 = f[2];
    // In call mode the three text fields are joined with single spaces, and empty ones still add
    // their space. In message mode only the first field is kept, as the pending message, and the
    // dial just queued is dropped.
    if (s_.Call) {
      s_.Edit1 = f[3] + " " + f[4] + " " + f[5];
    } else {
      s_.FLink.PendingSms = f[3];
      s_.FLink.PendingCommand.clear();
    }
  }

  void Default(const TLineFields& f) {
    s_.FLink.SmsPassword = f[1];
    // The phone may use up to 36 characters. The label shows phone.number, the number read as far
    // as the characters went, so it shows a number even for a malformed phone and 0 when the field
    // does not start with one.
    TPhoneRead phone = ReadPhone(f[2], 36);
    s_.SetLabel1("XXXXX on \xB9tel: " + WriteInt(phone.number) + "(def.)");
    labelSet_ = true;
    if (phone.valid) {
      s_.FLink.DefaultPhone = phone.text;
    } else if (!f[2].empty()) {  // a password alone is a line of its own kind
      Malformed("default phone " + Quoted(f[2]) + " is not a number; the default phone is left as it was");
    }
  }

  // An empty field reads as 0 without a warning, so missing trailing fields are never reported.
  // Text that is not a number is reported and also reads as 0.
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

  // The warning and the value are decided separately: HexValue applies `fallback` itself to text
  // IsHexText rejects. The `outcome` text given must therefore describe that same fallback.
  uint32_t Hex(const std::string& field, uint32_t fallback, const char* what, const std::string& outcome) {
    if (!IsHexText(field)) Malformed(std::string(what) + " " + Quoted(field) + " is not hexadecimal; " + outcome);
    return HexValue(field, fallback);
  }

  void Ignored(std::string text) { report_.warnings.push_back({line_, std::move(text)}); }

  // Only the first malformed line is kept for the log line. Every one goes to the report, mixed in
  // file order with ignored lines.
  void Malformed(std::string text) {
    if (malformedCount_++ == 0) firstMalformed_ = {line_, text};
    report_.warnings.push_back({line_, std::move(text)});
  }

  TStation& s_;
  TLoadReport& report_;
  int line_ = 0;
  int malformedCount_ = 0;
  TLoadWarning firstMalformed_;
  bool labelSet_ = false;
};

// Reads the file for a load. Missing: nothing happens. Unreadable: the user
// is told, and nothing changes either, so that an unreadable file never costs
// the program in memory.
std::optional<std::vector<TFileLine>> ReadForLoad(TStation& station, const std::string& fileName) {
  // The report is reset first, so a missing or unreadable file leaves a report of just that
  // outcome and no warnings from an earlier load.
  station.LastLoad = TLoadReport{};
  station.LastLoad.fileName = fileName;
  if (!ProjectFileExists(fileName)) {
    station.LastLoad.status = TLoadReport::Status::kMissing;
    return std::nullopt;
  }
  TReadResult read = ReadWholeFile(fileName);
  if (!read.ok) {
    station.LastLoad.status = TLoadReport::Status::kUnreadable;
    station.LastLoad.error = read.error;
    station.Host().ShowMessage("Error", "Unable to read " + PathText(fileName) + ": " + read.error);
    return std::nullopt;
  }
  station.LastLoad.status = TLoadReport::Status::kLoaded;
  return SplitLines(read.bytes);
}

}  // namespace

void TStation::LoadProject(const std::string& fileName) {
  // The file is read before anything changes, so a missing or unreadable file leaves the running
  // program and its steps untouched.
  auto lines = ReadForLoad(*this, fileName);
  if (!lines) return;

  // The program is stopped and cleared before any line is applied. Steps are appended in file
  // order and SortSteps runs only once, after every line.
  FProgram->Stop();
  FPrevStatus = 0;
  FProgram->Clear();
  SetCaption("Tarvok - " + PathText(fileName));

  TLineApplier applier(*this, LastLoad);
  for (const TFileLine& line : *lines) applier.Apply(line, true);
  FProgram->SortSteps();
  applier.Finish(fileName);
  RequestRepaint();
}

// A settings file with even one complete step line is loaded as a whole project instead, which
// clears the program; LoadProject then reads the file a second time.
void TStation::LoadEventSettings(const std::string& fileName) {
  auto lines = ReadForLoad(*this, fileName);
  if (!lines) return;
  for (const TFileLine& line : *lines) {
    if (AddsStep(SplitFields(line.text))) {
      LoadProject(fileName);
      return;
    }
  }
  TLineApplier applier(*this, LastLoad);
  // No line reaches Step here: a full step line has already sent the file to LoadProject, and a
  // shorter one is ignored for its field count. The program is neither stopped nor cleared.
  for (const TFileLine& line : *lines) applier.Apply(line, false);
  applier.Finish(fileName);
  RequestRepaint();
}

}  // namespace tarvok
