/*
 * Maps a "COM"n name to a Linux serial device and drives it without blocking. Open takes the
 * device exclusively, with an advisory lock and TIOCEXCL, and sets raw mode with reads that return
 * at once. Write pushes a whole line within a half-second budget, ReadQueued takes only what the
 * driver reports queued, and Close gives the lock and exclusivity back. Fail stores the error text
 * and closes the descriptor, so a failed Open leaves the channel closed.
 */
#include "modem/serial_channel_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tarvok {
namespace {

constexpr int kWriteWaitMilliseconds = 500;

// Only an exact decimal rate from the table is accepted: "115200" gives B115200, while "14400" or
// "9600 " give none.
std::optional<speed_t> SpeedOf(std::string_view text) {
  struct Entry {
    unsigned long baud;
    speed_t speed;
  };
  static constexpr Entry kSpeeds[] = {
      {1200, B1200},       {2400, B2400},       {4800, B4800},       {9600, B9600},
      {19200, B19200},     {38400, B38400},     {57600, B57600},     {115200, B115200},
      {230400, B230400},   {460800, B460800},   {500000, B500000},   {576000, B576000},
      {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
      {2000000, B2000000}, {3000000, B3000000}, {4000000, B4000000},
  };
  unsigned long baud = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), baud);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  for (const Entry& e : kSpeeds) {
    if (e.baud == baud) return e.speed;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> SerialDevicePath(std::string_view portName) {
  if (portName.substr(0, 3) != "COM") return std::nullopt;
  std::string_view digits = portName.substr(3);
  unsigned number = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Rejecting an empty, signed or trailing-text number and COM0 keeps number - 1 from wrapping;
  // "COM3" maps to /dev/ttyS2 unless TARVOK_COM3 is set and non-empty.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || number == 0) {
    return std::nullopt;
  }
  std::string variable = "TARVOK_COM" + std::to_string(number);
  if (const char* device = std::getenv(variable.c_str()); device && *device) return std::string(device);
  return "/dev/ttyS" + std::to_string(number - 1);
}

TLinuxSerialChannel::~TLinuxSerialChannel() { Close(); }

bool TLinuxSerialChannel::Fail(const std::string& what, int error) {
  lastError_ = what + ": " + std::strerror(error);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  return false;
}

bool TLinuxSerialChannel::Open(const std::string& portName) {
  // Closing first lets Open run again on an open channel without keeping the old descriptor or its
  // lock.
  Close();
  lastError_.clear();
  const auto device = SerialDevicePath(portName);
  if (!device) {
    lastError_ = portName + ": no such port";
    return false;
  }
  // O_NONBLOCK makes the open and every later read and write return at once; O_NOCTTY keeps the
  // port from becoming the controlling terminal.
  fd_ = ::open(device->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return Fail(*device, errno);
  // TIOCEXCL keeps other users out but not root; the lock keeps out every
  // other copy of this program, root or not.
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return Fail(*device, errno == EWOULDBLOCK ? EBUSY : errno);
  termios settings{};
  if (::tcgetattr(fd_, &settings) != 0) return Fail(*device, errno);
  if (::ioctl(fd_, TIOCEXCL) != 0) return Fail(*device, errno);
  const speed_t input = ::cfgetispeed(&settings);
  const speed_t output = ::cfgetospeed(&settings);
  ::cfmakeraw(&settings);
  // The modem's carrier line must not hang the port up after a call.
  settings.c_cflag |= CLOCAL | CREAD;
  // With VMIN and VTIME both 0 a read returns what is there, possibly nothing, without waiting.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  ::cfsetispeed(&settings, input);
  ::cfsetospeed(&settings, output);
  if (const char* baud = std::getenv("TARVOK_BAUD"); baud && *baud) {
    const auto speed = SpeedOf(baud);
    // A rate not in the table fails the whole open, with the variable's text in the error.
    if (!speed) return Fail(*device + ": TARVOK_BAUD=" + baud, EINVAL);
    ::cfsetispeed(&settings, *speed);
    ::cfsetospeed(&settings, *speed);
  }
  if (::tcsetattr(fd_, TCSANOW, &settings) != 0) return Fail(*device, errno);
  return true;
}

bool TLinuxSerialChannel::Write(std::string_view bytes) {
  if (fd_ < 0) {
    lastError_ = "port not open";
    return false;
  }
  // The half second covers the whole line, however many partial writes and waits it takes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitMilliseconds);
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // EAGAIN means the output queue is full; that case and a write of 0 bytes fall through to
    // waiting for room until the deadline.
    if (written < 0 && errno != EAGAIN) {
      lastError_ = std::string("write: ") + std::strerror(errno);
      return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      lastError_ = "write: the output queue stayed full";
      return false;
    }
    pollfd waitFor{fd_, POLLOUT, 0};
    ::poll(&waitFor, 1, static_cast<int>(left.count()));
  }
  return true;
}

std::string TLinuxSerialChannel::ReadQueued() {
  std::string bytes;
  if (fd_ < 0) return bytes;
  int queued = 0;
  // FIONREAD gives the byte count queued now; a failed ioctl or an empty queue gives an empty
  // string.
  if (::ioctl(fd_, FIONREAD, &queued) != 0 || queued <= 0) return bytes;
  bytes.resize(static_cast<size_t>(queued));
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd_, bytes.data() + got, bytes.size() - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // A read of 0 or EAGAIN ends the loop, and the string shrinks to the bytes actually got.
      break;
    }
  }
  bytes.resize(got);
  return bytes;
}

void TLinuxSerialChannel::Close() {
  if (fd_ < 0) return;
  ::ioctl(fd_, TIOCNXCL);
  ::close(fd_);  // also drops the lock
  // -1 marks the channel closed, so a second Close, from the destructor or Open, does nothing.
  fd_ = -1;
}

std::unique_ptr<ISerialChannel> MakeSerialChannel() { return std::make_unique<TLinuxSerialChannel>(); }

}  // namespace tarvok
