/*
 * Builds what a save writes: ProgramLines turns the port's base, the mask, the loop flag and each
 * step into text lines, the two event names share one suffix, and PasswordAccepted and
 * SingleLineText both use BreaksLine to keep a settings text from splitting into lines when read
 * back.
 */
#include "project/project_writer.h"

#include "project/project_format.h"

namespace tarvok {
namespace {

bool BreaksLine(char c) { return c == '\r' || c == '\n' || c == '\0'; }

std::string EventSuffix(uint32_t lines, bool cameOn) { return std::to_string(lines) + (cameOn ? "1" : "0"); }

}  // namespace

std::vector<std::string> ProgramLines(uint16_t base, int32_t mask, bool loop, const TrtProgram& program) {
  std::vector<std::string> lines;
  auto signedBase = static_cast<int16_t>(base);
  // The base is sign-extended through int32_t before widening: 0x0378 is written as 0x378, but
  // 0x8000 becomes -32768 and is written as 0xFFFF8000.
  lines.push_back(std::string(kTagBase) + " " + WriteHex(static_cast<uint32_t>(static_cast<int32_t>(signedBase))));
  lines.push_back(std::string(kTagMask) + " " + WriteHex(static_cast<uint32_t>(mask)));
  lines.push_back(std::string(kTagLoop) + (loop ? " 1" : " 0"));
  for (int32_t i = 0; i < program.Count(); ++i) {
    const TrtStep& step = program.Step(i);
    lines.push_back(std::string(kTagStep) + " " + WriteReal(step.StartTime) + " " + WriteReal(step.Interval) + " " +
                    WriteHex(step.Pattern) + " " + WriteInt(step.Limit) + " " + WriteInt(step.Target));
  }
  return lines;
}

std::string EventProgramName(uint32_t lines, bool cameOn) { return "Hex" + EventSuffix(lines, cameOn) + ".rtp"; }

std::string EventSettingsName(uint32_t lines, bool cameOn) { return "Dfl" + EventSuffix(lines, cameOn) + ".gsm"; }

bool PasswordAccepted(const std::string& password) {
  if (password.size() < 6 || password == kPasswordPrompt) return false;
  for (char c : password) {
    if (c == ' ' || BreaksLine(c)) return false;
  }
  return true;
}

std::string SingleLineText(std::string text) {
  for (char& c : text) {
    if (BreaksLine(c)) c = ' ';
  }
  return text;
}

}  // namespace tarvok
