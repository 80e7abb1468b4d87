#pragma once
// The host of a station without a window: every event becomes a line on
// standard output, file dialogs are cancelled, the interface timers run on the
// event loop, and the desktop's "open" starts unattended copies.

#include "cli/event_loop.h"
#include "cli/event_printer.h"
#include "station/host.h"

namespace tarvok::cli {

class HeadlessHost final : public IHost {
 public:
  HeadlessHost(EventLoop& loop, EventPrinter& printer);

  // The modem poll timer's tick; bound by the front end once the station exists.
  void SetPollTick(std::function<void()> tick);

  void ShowMessage(const std::string& title, const std::string& text) override;
  void CaptionChanged(const std::string& caption) override;
  void LogLineChanged(const std::string& text) override;
  bool ShellOpen(const std::string& document, const std::string& folder) override;
  void Repaint() override { Shown(); }
  std::optional<std::string> AskFileName(const FileDialogRequest&) override { return std::nullopt; }
  void SetPollInterval(int milliseconds) override;
  void Close() override;
  void Post(std::function<void()> task) override { loop_.Post(std::move(task)); }

  void StepFired(const StepFiredEvent& event) override;
  void StepsDropped(uint64_t count) override;
  void PortWritten(uint16_t port, uint8_t value) override;
  void InputEvent(uint32_t on, uint32_t off) override;
  void ModemSent(const std::string& line) override;
  void ModemRead(const std::string& answer) override;

  // Set by the front end: which address is the data register, for the
  // register's name in "port" events.
  std::function<uint16_t()> DataAddress;
  // Called after every notification of what the station shows (a repaint, a
  // port write, an input event, a step), on the main thread, once the
  // station's state shows it: the station may hand several over as one, so
  // a listener reads the latest state rather than counting the calls.
  std::function<void()> OnShown;

  // Prints the caption and log line still waiting (see CaptionChanged).
  void Flush();

 private:
  // A window shows a text as it stands when the handler returns, so a text
  // set twice in one tick, or set again unchanged, is printed once.
  struct ShownText {
    const char* event;
    std::optional<std::string> pending;
    std::optional<std::string> printed;
  };
  void Show(ShownText& shown, const std::string& text);
  void Shown() {
    if (OnShown) OnShown();
  }
  void Flush(ShownText& shown);

  EventLoop& loop_;
  EventPrinter& printer_;
  int pollTimer_;
  std::function<void()> pollTick_;
  ShownText caption_{"caption", {}, {}};
  ShownText logLine_{"log", {}, {}};
  bool flushPosted_ = false;
};

}  // namespace tarvok::cli
