#pragma once
// For stations that only load and look at a file (tarvokctl check, and the
// judgement of a file for an unattended run): a host that shows nothing and
// a timer that never fires.

#include "cli/diagnostics.h"
#include "engine/cp1251.h"
#include "station/host.h"
#include "engine/timer.h"

namespace tarvok {

class QuietHost final : public IHost {
 public:
  // Messages go to stderr while this is set; otherwise they are dropped.
  bool report = false;
  void ShowMessage(const std::string& title, const std::string& text) override {
    if (report) PrintStationMessage(Cp1251ToUtf8(title), Cp1251ToUtf8(text));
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

class InertTimer final : public ITimer {
 public:
  void SetEnabled(bool) override {}
  void SetInterval(double) override {}
  void SetDueTime(TDateTime) override {}
  void SetOnTimer(std::function<void()>) override {}
};

}  // namespace tarvok
