#pragma once
// The byte pipe to the GSM modem, as the poll cycle uses it: open the port,
// write a command line, take whatever the modem has queued, close. It never
// waits for data. An interface, so that tests can script the modem.

#include <string>
#include <string_view>

namespace tarvok {

class ISerialChannel {
 public:
  virtual ~ISerialChannel() = default;
  // Opens "COM"n (mapped to a serial device); false when it cannot be opened.
  virtual bool Open(const std::string& portName) = 0;
  // One write of `bytes`; false when the write failed.
  virtual bool Write(std::string_view bytes) = 0;
  // The bytes queued right now, in arrival order; empty when none.
  virtual std::string ReadQueued() = 0;
  virtual void Close() = 0;
  // Why the last Open or Write failed, for the log line; empty when unknown.
  virtual std::string LastError() const { return {}; }
};

}  // namespace tarvok
