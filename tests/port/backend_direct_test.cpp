#include "port/backend_direct.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tarvok {
namespace {

// Stands for the kernel: grants the addresses in `allowed` to whichever
// thread asks, and records every call with the thread it came from.
class FakeKernel {
 public:
  explicit FakeKernel(std::set<uint16_t> allowed) : allowed_(std::move(allowed)) {}

  struct Call {
    std::thread::id thread;
    unsigned long from;
    unsigned long count;
    int turnOn;
    bool operator==(const Call&) const = default;
  };

  PortIo Io() {
    PortIo io;
    io.ioperm = [this](unsigned long from, unsigned long count, int turnOn) {
      std::lock_guard lock(mutex_);
      asked_.push_back({std::this_thread::get_id(), from, count, turnOn});
      return allowed_.count(static_cast<uint16_t>(from)) ? 0 : -1;
    };
    io.inb = [this](uint16_t port) {
      std::lock_guard lock(mutex_);
      read_.push_back(port);
      return uint8_t{0x5A};
    };
    io.outb = [this](uint8_t value, uint16_t port) {
      std::lock_guard lock(mutex_);
      written_.emplace_back(port, value);
    };
    return io;
  }

  std::vector<Call> Asked() {
    std::lock_guard lock(mutex_);
    return asked_;
  }
  std::vector<uint16_t> Read() {
    std::lock_guard lock(mutex_);
    return read_;
  }
  std::vector<std::pair<uint16_t, uint8_t>> Written() {
    std::lock_guard lock(mutex_);
    return written_;
  }

 private:
  std::set<uint16_t> allowed_;
  std::mutex mutex_;
  std::vector<Call> asked_;
  std::vector<uint16_t> read_;
  std::vector<std::pair<uint16_t, uint8_t>> written_;
};

TEST(DirectBackend, CannotBeHadWhenTheProbeIsRefused) {
  FakeKernel kernel({});
  DirectBackend port(kernel.Io());
  EXPECT_FALSE(port.Opened());
  EXPECT_EQ(kernel.Asked(), (std::vector<FakeKernel::Call>{
                                {std::this_thread::get_id(), DirectBackend::kProbePort, 1, 1}}));
  EXPECT_EQ(port.Inp32(0x378), 0);
  port.Out32(0x378, 1);
  EXPECT_TRUE(kernel.Read().empty());
  EXPECT_TRUE(kernel.Written().empty());
}

// The timer thread exists before the port is opened, so it has none of the
// opening thread's permission: it must ask for itself before its first access.
TEST(DirectBackend, EachThreadAsksOnceForEachAddressBeforeItsFirstAccess) {
  FakeKernel kernel({DirectBackend::kProbePort, 0x378, 0x37A});
  std::mutex mutex;
  std::condition_variable opened;
  DirectBackend* port = nullptr;
  std::thread::id timerId;
  std::thread timer([&] {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return port != nullptr; });
    timerId = std::this_thread::get_id();
    port->Out32(0x378, static_cast<int16_t>(0xFF81));
    port->Out32(0x378, 0x01);
    port->Out32(0x37A, 0x0B);
  });
  DirectBackend backend(kernel.Io());
  ASSERT_TRUE(backend.Opened());
  {
    std::lock_guard lock(mutex);
    port = &backend;
  }
  opened.notify_one();
  timer.join();
  EXPECT_EQ(backend.Inp32(0x378), 0x5A);
  EXPECT_EQ(backend.Inp32(0x378), 0x5A);
  EXPECT_EQ(backend.Inp32(DirectBackend::kProbePort), 0x5A);  // granted by the probe

  std::thread::id mainId = std::this_thread::get_id();
  std::vector<FakeKernel::Call> asked = {
      {mainId, DirectBackend::kProbePort, 1, 1},
      {timerId, 0x378, 1, 1},
      {timerId, 0x37A, 1, 1},
      {mainId, 0x378, 1, 1},
  };
  EXPECT_EQ(kernel.Asked(), asked);
  std::vector<std::pair<uint16_t, uint8_t>> written = {{0x378, 0x81}, {0x378, 0x01}, {0x37A, 0x0B}};
  EXPECT_EQ(kernel.Written(), written);
  EXPECT_EQ(kernel.Read(), (std::vector<uint16_t>{0x378, 0x378, DirectBackend::kProbePort}));
}

TEST(DirectBackend, ARefusedAddressIsNeitherTouchedNorRemembered) {
  FakeKernel kernel({DirectBackend::kProbePort});
  DirectBackend port(kernel.Io());
  ASSERT_TRUE(port.Opened());
  EXPECT_EQ(port.Inp32(0x3BC), 0);
  port.Out32(0x3BC, 1);
  EXPECT_TRUE(kernel.Read().empty());
  EXPECT_TRUE(kernel.Written().empty());
  EXPECT_EQ(kernel.Asked().size(), 3u);  // the probe, then 0x3BC at each access
}

// The same on the real system, where an access without a grant kills the
// process. Runs in a child so that no grant of this process is inherited by
// the early thread; reads only the probe port. Exit 77: no port I/O here.
void ReadFromAThreadStartedBeforeTheOpening() {
  std::mutex mutex;
  std::condition_variable opened;
  DirectBackend* port = nullptr;
  bool refused = false;
  std::thread early([&] {
    std::unique_lock lock(mutex);
    opened.wait(lock, [&] { return port != nullptr || refused; });
    if (port) port->Inp32(DirectBackend::kProbePort);
  });
  DirectBackend backend;
  {
    std::lock_guard lock(mutex);
    refused = !backend.Opened();
    if (!refused) port = &backend;
  }
  opened.notify_one();
  early.join();
  std::_Exit(refused ? 77 : 0);
}

TEST(DirectBackend, SystemPortIoWorksOnAThreadStartedBeforeTheOpening) {
  int status = -1;
  EXPECT_EXIT(ReadFromAThreadStartedBeforeTheOpening(),
              [&](int exitStatus) {
                status = exitStatus;
                return true;
              },
              "");
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    GTEST_SKIP() << "no port I/O permission here (needs root, x86 and ioperm)";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
}

}  // namespace
}  // namespace tarvok
