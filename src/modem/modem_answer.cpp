#include "modem/modem_answer.h"

#include <array>

namespace tarvok {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string_view TrimRight(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  return line;
}

bool IsFinalResult(std::string_view line) {
  static constexpr std::array<std::string_view, 6> kWords = {
      "OK", "ERROR", "NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"};
  line = TrimRight(line);
  for (auto word : kWords) {
    if (line == word) return true;
  }
  return StartsWith(line, "+CMS ERROR:") || StartsWith(line, "+CME ERROR:");
}

bool IsUnsolicited(std::string_view line) {
  return TrimRight(line) == "RING" || StartsWith(line, "+CRING:") || StartsWith(line, "+CLIP:") ||
         StartsWith(line, "+CMTI:");
}

// The modem's request for a message body: ">" and a blank at a line start.
bool IsPrompt(std::string_view line) { return StartsWith(line, "> "); }

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

AnswerKind ClassifyAnswer(std::string_view answer) {
  if (answer.empty()) return AnswerKind::None;
  if (answer.find("ERROR") != std::string_view::npos) return AnswerKind::Error;
  if (answer.find("OK") != std::string_view::npos) return AnswerKind::Ok;
  return AnswerKind::Data;
}

size_t CompleteAnswerLength(std::string_view gathered, bool listening) {
  bool complete = false;
  size_t end = 0;  // just past the line ends consumed so far
  size_t pos = 0;
  while (pos < gathered.size()) {
    if (IsLineEnd(gathered[pos])) {
      end = ++pos;
      continue;
    }
    const size_t lineEnd = gathered.find_first_of("\r\n", pos);
    const std::string_view line = gathered.substr(pos, lineEnd - pos);
    if (lineEnd == std::string_view::npos) {
      // The prompt is the one thing a modem sends without a line end.
      if (IsPrompt(line)) return gathered.size();
      break;
    }
    if (IsFinalResult(line) || IsPrompt(line) || (listening && IsUnsolicited(line))) complete = true;
    pos = lineEnd;
  }
  return complete ? end : 0;
}

}  // namespace tarvok
