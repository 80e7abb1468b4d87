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

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The modem's request for a message body: ">" and a blank at a line start.
bool IsPrompt(std::string_view line) { return StartsWith(line, "> "); }

bool IsFinal(std::string_view line, TAwait await) {
  const std::string_view word = TrimRight(line);
  if (word == "OK" || word == "ERROR" || StartsWith(word, "+CMS ERROR:") || StartsWith(word, "+CME ERROR:")) {
    return true;
  }
  if (await == TAwait::CallResult) return IsCallEnd(word);
  if (await == TAwait::Prompt) return IsPrompt(line);
  return false;
}

bool IsUnsolicited(std::string_view line, TAwait await) {
  if (await == TAwait::Nothing) return true;
  const std::string_view word = TrimRight(line);
  if (word == "RING" || StartsWith(word, "+CRING:") || StartsWith(word, "+CLIP:") || StartsWith(word, "+CMTI:") ||
      StartsWith(word, "+CDSI:") || IsRestartNotice(word)) {
    return true;
  }
  // Outside a dial, a call's end is news of the call, not a command's result.
  return await != TAwait::CallResult && IsCallEnd(word);
}

}  // namespace

AnswerKind ClassifyAnswer(std::string_view answer) {
  if (answer.empty()) return AnswerKind::None;
  if (answer.find("ERROR") != std::string_view::npos) return AnswerKind::Error;
  if (answer.find("OK") != std::string_view::npos) return AnswerKind::Ok;
  return AnswerKind::Data;
}

bool IsRestartNotice(std::string_view line) {
  line = TrimRight(line);
  return line == "RDY" || StartsWith(line, "+CFUN:") || line == "+CPIN: READY" || line == "^SYSSTART";
}

bool IsCallEnd(std::string_view line) {
  static constexpr std::array<std::string_view, 4> kWords = {"NO CARRIER", "BUSY", "NO ANSWER", "NO DIALTONE"};
  line = TrimRight(line);
  for (auto word : kWords) {
    if (line == word) return true;
  }
  return false;
}

TAnswerScan ScanGathered(std::string& gathered, TAwait await) {
  TAnswerScan scan;
  std::string kept;  // what belongs to the answer so far
  size_t pos = 0;
  while (pos < gathered.size()) {
    if (IsLineEnd(gathered[pos])) {
      kept += gathered[pos++];
      continue;
    }
    const size_t end = gathered.find_first_of("\r\n", pos);
    const std::string_view line = std::string_view(gathered).substr(pos, end == std::string::npos ? end : end - pos);
    if (end == std::string::npos) {
      // The prompt is the one thing a modem sends without a line end.
      if (await == TAwait::Prompt && IsPrompt(line)) {
        kept += line;
        pos = gathered.size();
        scan.answer = std::move(kept);
      }
      break;
    }
    if (IsUnsolicited(line, await)) {
      scan.unsolicited.emplace_back(line);
      pos = end;
      continue;
    }
    kept += line;
    pos = end;
    if (IsFinal(line, await)) {
      while (pos < gathered.size() && IsLineEnd(gathered[pos])) kept += gathered[pos++];
      scan.answer = std::move(kept);
      break;
    }
  }
  if (scan.answer) {
    gathered.erase(0, pos);
  } else {
    // Unsolicited lines are out; the rest waits for more. While nothing is
    // awaited, line ends alone are nothing to keep.
    if (await == TAwait::Nothing && kept.find_first_not_of("\r\n") == std::string::npos) kept.clear();
    gathered = kept + gathered.substr(pos);
  }
  return scan;
}

}  // namespace tarvok
