#pragma once
// What the core station needs from a front end (the Qt window, the headless
// loop, a test's recorder). Every call comes on the main thread except Post.
// Texts are Windows-1251 bytes, as everywhere in the core; a front end
// converts them where it shows them.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/datetime.h"

namespace tarvok {

struct FileDialogRequest {
  bool save = false;              // a save dialog, else an open dialog
  std::string defaultExtension;   // "rtp"
  std::string filter;             // "control program (*.rtp)|*.rtp"
};

// A step fired by the timer thread, reported after its port write.
struct StepFiredEvent {
  int32_t number = 0;      // position of the step in the array
  int32_t target = 0;      // 0 data register, else control register
  uint32_t pattern = 0;
  TDateTime due = 0;
  double latencyMicroseconds = 0;  // from the due time to the port write
};

class IHost {
 public:
  virtual ~IHost() = default;

  // A message box: modal in the window, a line on stderr headless.
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;
  virtual void CaptionChanged(const std::string& caption) = 0;
  // The message pane (the modem log line).
  virtual void LogLineChanged(const std::string& text) = 0;
  // Has the desktop open a document with working folder `folder`; false when
  // that failed.
  virtual bool ShellOpen(const std::string& document, const std::string& folder) = 0;
  // Station state that the front end shows has changed.
  virtual void Repaint() = 0;
  // A file dialog; nullopt when the user cancelled.
  virtual std::optional<std::string> AskFileName(const FileDialogRequest& request) = 0;
  // The modem poll timer: next tick in `milliseconds`; 0 stops it.
  virtual void SetPollInterval(int milliseconds) = 0;
  // Close the main window, which ends the application.
  virtual void Close() = 0;
  // From any thread: run `task` on the main thread soon, in posting order.
  // Tasks still queued when the station is destroyed must be dropped. The
  // timer thread has at most one task waiting here at any time.
  virtual void Post(std::function<void()> task) = 0;

  // Notifications for front ends that log what happens; no-ops by default.
  // Steps fired by the timer thread arrive in a delivery that may hold
  // several; when they came faster than the front end took them, those that
  // did not fit the station's fixed buffer are only counted (StepsDropped,
  // in firing order among the others). Port writes made by steps arrive as
  // the value written last to each register.
  virtual void StepFired(const StepFiredEvent&) {}
  virtual void StepsDropped(uint64_t count) { (void)count; }
  virtual void PortWritten(uint16_t port, uint8_t value) { (void)port, (void)value; }
  virtual void InputEvent(uint32_t on, uint32_t off) { (void)on, (void)off; }
  virtual void ModemSent(const std::string& line) { (void)line; }
  virtual void ModemRead(const std::string& answer) { (void)answer; }
};

}  // namespace tarvok
