// The Linux serial channel against a pseudo-terminal.

#include "modem/serial_channel_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/station_harness.h"

namespace tarvok {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // Remembers any earlier value first, so the destructor can put it back; the overwrite flag 1
  // replaces a value that is already set.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  // Restores the earlier value, or removes the variable when it was unset before this object
  // existed.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the caller's pointer is kept, not a copy, so the name must outlive the object; the tests
  // pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The modem's end of a pseudo-terminal; the channel opens the other end.
class Pty {
 public:
  // If opening, granting or unlocking fails, slave_ stays empty, which the tests check through
  // Slave().empty().
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) == 0) slave_ = name;
  }
  // Only the master end is closed here; the slave end belongs to the channel that opened it.
  ~Pty() {
    if (master_ >= 0) close(master_);
  }
  const std::string& Slave() const { return slave_; }
  void Send(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
  // What arrives within `wait`.
  std::string Receive(std::chrono::milliseconds wait = std::chrono::milliseconds(500)) {
    // The first poll waits the full `wait` for data. After data arrives, each later poll waits
    // only 50 ms, so the call returns shortly after a burst ends rather than after another full
    // wait.
    std::string got;
    pollfd in{master_, POLLIN, 0};
    while (poll(&in, 1, static_cast<int>(wait.count())) > 0 && (in.revents & POLLIN)) {
      char buffer[256];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      // End of file or a read error ends the collection with what has arrived so far.
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
      wait = std::chrono::milliseconds(50);
    }
    return got;
  }
  termios LineSettings() const {
    termios t{};
    tcgetattr(master_, &t);  // a master reports its slave's settings
    return t;
  }
  // Sets both directions through the master, so a test can see whether Open leaves the line speed
  // alone.
  void SetSpeed(speed_t speed) {
    termios t = LineSettings();
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    tcsetattr(master_, TCSANOW, &t);
  }

 private:
  int master_ = -1;
  std::string slave_;
};

// Reads until `count` bytes arrived; pty bytes take a moment to cross.
std::string ReadAtLeast(ISerialChannel& channel, size_t count) {
  // Tries at most 200 times with 5 ms pauses, about one second in all. It returns whatever arrived
  // even when that is short, so the caller's comparison shows the shortfall.
  std::string got;
  for (int i = 0; i < 200 && got.size() < count; ++i) {
    got += channel.ReadQueued();
    if (got.size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

TEST(SerialChannelLinuxTest, PortNamesMapToDevices) {
  // Cleared so COM1 and COM10 fall back to the built-in mapping, COMn to /dev/ttyS(n-1), whatever
  // the environment running the test holds.
  unsetenv("TARVOK_COM1");
  unsetenv("TARVOK_COM10");
  ScopedEnv com3("TARVOK_COM3", "/dev/pts/9");
  ScopedEnv com0("TARVOK_COM0", "/dev/pts/8");
  struct Case {
    std::string name;
    std::optional<std::string> device;
  };
  const Case cases[] = {
      {"COM1", "/dev/ttyS0"}, {"COM10", "/dev/ttyS9"}, {"COM3", "/dev/pts/9"},
      {"COM0", std::nullopt}, {"COM", std::nullopt},   {"COMx", std::nullopt},
      {"COM-1", std::nullopt}, {"COM1 ", std::nullopt}, {"LPT1", std::nullopt},
      {"com1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(SerialDevicePath(c.name), c.device) << c.name;
}

TEST(SerialChannelLinuxTest, RawLineBothWays) {
  Pty pty;
  ASSERT_FALSE(pty.Slave().empty());
  ScopedEnv com("TARVOK_COM7", pty.Slave());
  TLinuxSerialChannel channel;
  ASSERT_TRUE(channel.Open("COM7")) << channel.LastError();

  // The line must be raw: no canonical editing, no echo, no CR-to-NL input translation, no
  // XON/XOFF, and modem control lines ignored through CLOCAL.
  const termios t = pty.LineSettings();
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_NE(t.c_cflag & CLOCAL, 0u);

  // CR stays CR, and the prompt arrives without a line end after it.
  pty.Send("\r\nOK\r\n\r\n> ");
  EXPECT_EQ(ReadAtLeast(channel, 10), "\r\nOK\r\n\r\n> ");
  // The first read took everything that was sent, so nothing is left queued.
  EXPECT_EQ(channel.ReadQueued(), "");
  // Nothing the modem sent is echoed back to it.
  EXPECT_EQ(pty.Receive(std::chrono::milliseconds(100)), "");

  ASSERT_TRUE(channel.Write("ATE0\r\n"));
  EXPECT_EQ(pty.Receive(), "ATE0\r\n");
  // The Ctrl-Z byte (0x1A) that ends a message body must cross unchanged.
  ASSERT_TRUE(channel.Write(std::string("0011\x1A\r\n")));
  EXPECT_EQ(pty.Receive(), std::string("0011\x1A\r\n"));
}

TEST(SerialChannelLinuxTest, OpensExclusively) {
  Pty pty;
  ScopedEnv com("TARVOK_COM7", pty.Slave());
  TLinuxSerialChannel first, second;
  ASSERT_TRUE(first.Open("COM7")) << first.LastError();
  // A second open of the same line fails while the first holds it, and the error names the device
  // path.
  EXPECT_FALSE(second.Open("COM7"));
  EXPECT_NE(second.LastError().find(pty.Slave()), std::string::npos) << second.LastError();

  // Others are kept out by the line itself too (root may still open it).
  const int other = open(pty.Slave().c_str(), O_RDWR | O_NOCTTY);
  // An exclusive line refuses other non-root opens with EBUSY. If the open succeeds anyway, the
  // line must still report its exclusive flag.
  if (other < 0) {
    EXPECT_EQ(errno, EBUSY);
  } else {
    int exclusive = 0;
    EXPECT_EQ(ioctl(other, TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1);
    close(other);
  }

  // Closing the first channel releases the line for the second.
  first.Close();
  EXPECT_TRUE(second.Open("COM7")) << second.LastError();
}

TEST(SerialChannelLinuxTest, SpeedIsKeptUnlessConfigured) {
  Pty pty;
  ScopedEnv com("TARVOK_COM7", pty.Slave());
  pty.SetSpeed(B38400);
  // With no TARVOK_BAUD set, Open must keep the 38400 set above.
  unsetenv("TARVOK_BAUD");
  {
    TLinuxSerialChannel channel;
    ASSERT_TRUE(channel.Open("COM7"));
    const termios t = pty.LineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B38400));
  }
  {
    ScopedEnv baud("TARVOK_BAUD", "9600");
    TLinuxSerialChannel channel;
    ASSERT_TRUE(channel.Open("COM7")) << channel.LastError();
    const termios t = pty.LineSettings();
    EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
  }
  {
    // A number that is not a supported speed makes Open fail, and the error names the variable.
    ScopedEnv baud("TARVOK_BAUD", "9601");
    TLinuxSerialChannel channel;
    EXPECT_FALSE(channel.Open("COM7"));
    EXPECT_NE(channel.LastError().find("TARVOK_BAUD"), std::string::npos) << channel.LastError();
  }
}

TEST(SerialChannelLinuxTest, FailuresAreReported) {
  ScopedEnv com("TARVOK_COM8", "/nonexistent/tty");
  TLinuxSerialChannel channel;
  EXPECT_FALSE(channel.Open("COM8"));
  EXPECT_NE(channel.LastError().find("/nonexistent/tty"), std::string::npos);
  // After these failed opens, Write fails and ReadQueued returns nothing.
  EXPECT_FALSE(channel.Open("COM0"));
  EXPECT_FALSE(channel.Write("AT\r\n"));
  EXPECT_EQ(channel.ReadQueued(), "");

  // A file that is no terminal.
  test::TempDir dir;
  ScopedEnv file("TARVOK_COM9", dir.Write("plain", "x"));
  EXPECT_FALSE(channel.Open("COM9"));
}

TEST(SerialChannelLinuxTest, StationUsesItByDefault) {
  test::RecordingHost host;
  test::TempDir home;
  TStationSetup setup;
  setup.exeDir = home.Dir();
  // A manual timer, so no real timer runs while the station is built.
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
    return std::make_unique<test::ManualTimer>();
  };
  TStation station(host, std::move(setup));
  // With no channel given, the station's modem uses the Linux serial channel.
  EXPECT_NE(dynamic_cast<TLinuxSerialChannel*>(station.Modem().Channel()), nullptr);
}

}  // namespace
}  // namespace tarvok
