/*
 * Turns a windowless station's notifications into printed events. Step, port and input
 * notifications print at once and then call OnShown, as a repaint does without printing. Caption
 * and log-line changes are only stored; a single posted Flush prints each one that differs from
 * what it last printed. The poll timer's tick calls whatever SetPollTick bound, and ShellOpen
 * hands the data address to started copies through CopyEnvironment when DataAddress is set.
 */
#include "cli/headless_host.h"

#include "cli/diagnostics.h"
#include "cli/shell_open.h"
#include "engine/cp1251.h"
#include "station/desktop_open.h"

namespace tarvok::cli {

HeadlessHost::HeadlessHost(EventLoop& loop, EventPrinter& printer) : loop_(loop), printer_(printer) {
  // Made here so SetPollInterval has a timer; pollTick_ is read on each tick, so binding it later
  // works.
  pollTimer_ = loop_.AddTimer([this] {
    if (pollTick_) pollTick_();
  });
}

void HeadlessHost::SetPollTick(std::function<void()> tick) { pollTick_ = std::move(tick); }

void HeadlessHost::ShowMessage(const std::string& title, const std::string& text) {
  printer_.Print("message", EventFields().Text("title", title).Text("text", text));
  // What would be a box on a screen also goes where an operator looks first.
  PrintStationMessage(Cp1251ToUtf8(title), Cp1251ToUtf8(text));
}

void HeadlessHost::CaptionChanged(const std::string& caption) { Show(caption_, caption); }

void HeadlessHost::LogLineChanged(const std::string& text) { Show(logLine_, text); }

void HeadlessHost::Show(ShownText& shown, const std::string& text) {
  shown.pending = text;
  // A flush already queued will print the newest pending text, so one is posted until it runs.
  if (flushPosted_) return;
  flushPosted_ = true;
  loop_.Post([this] { Flush(); });
}

void HeadlessHost::Flush() {
  // Cleared before printing, so a change after this posts a fresh flush.
  flushPosted_ = false;
  Flush(caption_);
  Flush(logLine_);
}

void HeadlessHost::Flush(ShownText& shown) {
  if (!shown.pending) return;
  // With "A" last printed, setting "B" then "A" in one pass prints nothing.
  if (shown.pending != shown.printed) printer_.Print(shown.event, EventFields().Text("text", *shown.pending));
  // The pending text counts as printed even when skipped, and pending is emptied.
  shown.printed = std::move(shown.pending);
  shown.pending.reset();
}

bool HeadlessHost::ShellOpen(const std::string& document, const std::string& folder) {
  // A copy drives the station's port unless its file names another.
  std::vector<std::string> environment;
  // Without DataAddress the environment stays empty.
  if (DataAddress) environment = CopyEnvironment(DataAddress());
  bool opened = ShellOpenDocument(document, folder, printer_.Json(), environment);
  printer_.Print("open", EventFields().Text("file", document).Text("folder", folder).Bool("started", opened));
  return opened;
}

void HeadlessHost::SetPollInterval(int milliseconds) {
  // Like an interface timer: it keeps ticking at the interval until changed.
  loop_.SetTimer(pollTimer_, milliseconds, true);
}

void HeadlessHost::Close() { loop_.Quit(0); }

void HeadlessHost::StepFired(const StepFiredEvent& event) {
  // The printed number is the event's plus one; target 0 names the data register, any other value
  // control.
  printer_.Print("step", EventFields()
                             .Int("number", event.number + 1)
                             .Text("register", event.target == 0 ? "data" : "control")
                             .Hex("pattern", event.pattern, 8)
                             .Text("due", IsoLocalTime(event.due))
                             .Real("latency_us", event.latencyMicroseconds, 1));
  Shown();
}

void HeadlessHost::StepsDropped(uint64_t count) {
  printer_.Print("dropped", EventFields().Int("steps", static_cast<int64_t>(count)));
}

void HeadlessHost::PortWritten(uint16_t port, uint8_t value) {
  const char* name = "register";
  if (DataAddress) {
    // With data at 0x378, a write to 0x378 is "data", to 0x37A "control", and to 0x379 stays
    // "register".
    uint16_t data = DataAddress();
    if (port == data) name = "data";
    // The cast wraps the sum: with data at 0xFFFF, 0x0001 is named control.
    if (port == static_cast<uint16_t>(data + 2)) name = "control";
  }
  printer_.Print("port", EventFields().Text("register", name).Hex("address", port, 4).Hex("value", value, 2));
  Shown();
}

void HeadlessHost::InputEvent(uint32_t on, uint32_t off) {
  printer_.Print("input", EventFields().Hex("on", on, 2).Hex("off", off, 2));
  Shown();
}

void HeadlessHost::ModemSent(const std::string& line) {
  // Modem traffic prints without calling OnShown.
  printer_.Print("modem-send", EventFields().Text("text", line));
}

void HeadlessHost::ModemRead(const std::string& answer) {
  printer_.Print("modem-read", EventFields().Text("text", answer));
}

}  // namespace tarvok::cli
