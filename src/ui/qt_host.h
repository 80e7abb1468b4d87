#pragma once
// The station's host in the window: message boxes and file dialogs are
// modal Qt dialogs, the timer thread's hand-overs are queued calls into the
// GUI thread, the modem poll timer is a single-shot QTimer re-armed with the
// interval each tick returns, and the desktop's "open" starts copies of the
// window (or, without a display, of the headless front end).

#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "station/host.h"

class QWidget;

namespace tarvok::ui {

// The window's side of what the station tells its host.
class IHostWindow {
 public:
  virtual ~IHostWindow() = default;
  virtual void ShowCaption(const QString& caption) = 0;
  virtual void ShowLogLine(const QString& text) = 0;
  // The station's view and settings changed: show them.
  virtual void ShowView() = 0;
  virtual void CloseWindow() = 0;
};

class TQtHost final : public QObject, public IHost {
  Q_OBJECT

 public:
  // `window` is the parent of the dialogs.
  TQtHost(QWidget& window, IHostWindow& face);

  // The modem poll cycle's tick: runs it and returns the next interval.
  void SetPollTick(std::function<int()> tick) { FPollTick = std::move(tick); }
  // Milliseconds to the next poll tick's start as last set; 0 = stopped.
  int PollInterval() const { return FPollTimer.isActive() ? FPollTimer.interval() : 0; }
  // The station is going: what it handed over and was not yet run is dropped.
  void DropPosted() { FDropped = true; }
  // The station's data register address, handed to the copies it starts so
  // that they drive its port; set by the window once the station exists.
  std::function<uint16_t()> DataAddress;

  void ShowMessage(const std::string& title, const std::string& text) override;
  void CaptionChanged(const std::string& caption) override;
  void LogLineChanged(const std::string& text) override;
  bool ShellOpen(const std::string& document, const std::string& folder) override;
  void Repaint() override;
  std::optional<std::string> AskFileName(const FileDialogRequest& request) override;
  void SetPollInterval(int milliseconds) override;
  void Close() override;
  // From any thread; never waits for the GUI thread.
  void Post(std::function<void()> task) override;

 private:
  void PollTimeout();

  QWidget& FWindow;
  IHostWindow& FFace;
  QTimer FPollTimer;
  std::function<int()> FPollTick;
  bool FDropped = false;  // read and written on the GUI thread only
};

// "control program (*.rtp)|*.rtp" as a Qt name filter: "control program (*.rtp)".
QString NameFilter(const std::string& filter);

// How the window opens a program file: a copy of the window when there is a
// display to show it on, else the headless front end's unattended copy.
std::vector<std::string> ProgramCopyCommand(const std::string& path, bool display);
// DISPLAY or WAYLAND_DISPLAY is set.
bool HasDisplay();

}  // namespace tarvok::ui
