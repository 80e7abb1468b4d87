#pragma once
// The serial channel on Linux: "COM"n is the device named by the environment
// variable TARVOK_COMn, else /dev/ttyS(n-1); COM0 never opens. The device is
// opened exclusively and non-blocking and put in raw mode (a cooked tty
// echoes the modem's bytes back to it, turns CR into LF and holds the "> "
// prompt until a line ends). The speed stays as the system holds it unless
// TARVOK_BAUD names one.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "modem/serial_channel.h"

namespace tarvok {

// The device of a port name ("COM3" -> $TARVOK_COM3 or /dev/ttyS2); nullopt
// for COM0 and for a name that is not "COM" and a decimal number.
std::optional<std::string> SerialDevicePath(std::string_view portName);

class TLinuxSerialChannel final : public ISerialChannel {
 public:
  TLinuxSerialChannel() = default;
  ~TLinuxSerialChannel() override;
  TLinuxSerialChannel(const TLinuxSerialChannel&) = delete;
  TLinuxSerialChannel& operator=(const TLinuxSerialChannel&) = delete;

  bool Open(const std::string& portName) override;
  // Waits a little for room in the output queue (a modem holding the line
  // with hardware flow control), never for long: a line not written whole
  // within half a second is a failed write.
  bool Write(std::string_view bytes) override;
  std::string ReadQueued() override;
  void Close() override;

  // "/dev/ttyS2: Permission denied"
  std::string LastError() const override { return lastError_; }

 private:
  bool Fail(const std::string& what, int error);

  int fd_ = -1;
  std::string lastError_;
};

std::unique_ptr<ISerialChannel> MakeSerialChannel();

}  // namespace tarvok
