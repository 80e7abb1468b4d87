#pragma once
// What the modem dialogue needs from the station it serves: the texts it
// shows, the outputs a remote command sets, the files an event or a command
// names, and the poll timer that drives it. The station implements it; tests
// may script it.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvok {

class IModemStation {
 public:
  virtual ~IModemStation() = default;

  // The message pane, where the dialogue logs what it sends and reads.
  virtual const std::string& LogLine() const = 0;
  virtual void SetLogLine(const std::string& text) = 0;
  virtual void SetCaption(const std::string& text) = 0;
  // A message box (modal in the window; the poll timer keeps ticking inside it).
  virtual void ShowMessage(const std::string& title, const std::string& text) = 0;

  // The poll timer: the next tick in `milliseconds`; 0 stops it.
  virtual int PollInterval() const = 0;
  virtual void SetPollInterval(int milliseconds) = 0;

  // The text of a message read from the modem, shown in the message box.
  virtual void ShowReceivedText(const std::string& text) = 0;
  // A remote command's new output words; nullopt leaves a register alone.
  virtual void SetOutputs(std::optional<uint32_t> data, std::optional<uint32_t> control) = 0;
  // Has the desktop open `file` in the station's home folder (a ".rtp"
  // program starts an unattended copy).
  virtual void OpenDocument(const std::string& file) = 0;
  // Loads an event's settings file (a path).
  virtual void LoadEventSettings(const std::string& file) = 0;

  // Notifications of the bytes written to and the answers read from the modem.
  virtual void ModemSent(const std::string& bytes) = 0;
  virtual void ModemRead(const std::string& answer) = 0;
};

}  // namespace tarvok
