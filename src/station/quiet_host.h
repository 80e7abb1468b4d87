#pragma once
// For stations that only load and look at a file (tarvokctl check, and the
// judgement of a file for an unattended run): a host that shows nothing and
// the engine's InertTimer, a timer that never fires.

#include <functional>
#include <string>

#include "engine/timer.h"
#include "station/host.h"

namespace tarvok {

class QuietHost final : public IHost {
 public:
  // Where messages go (core texts); unset, they are dropped.
  std::function<void(const std::string& title, const std::string& text)> onMessage;
  void ShowMessage(const std::string& title, const std::string& text) override {
    if (onMessage) onMessage(title, text);
  }
  void CaptionChanged(const std::string&) override {}
  void LogLineChanged(const std::string&) override {}
  bool ShellOpen(const std::string&, const std::string&) override { return false; }
  void Repaint() override {}
  std::optional<std::string> AskFileName(const FileDialogRequest&) override { return std::nullopt; }
  void SetPollInterval(int) override {}
  void Close() override {}
  // Nothing runs on another thread here; nothing is handed over.
  void Post(std::function<void()>) override {}
};

}  // namespace tarvok
