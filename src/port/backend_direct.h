#pragma once
// Direct port I/O: ioperm for permission, then inb/outb on the address itself.
// Needs root (CAP_SYS_RAWIO), an x86 processor and a kernel that has ioperm;
// elsewhere it cannot be had.
//
// The kernel grants I/O permission to the calling thread only, and a thread
// created before the grant does not have it: the program reads the port on
// its main thread and writes it from its timer thread, which already exists
// when the port is opened. So each thread asks for an address on its first
// access to it, and remembers the answer in a per-thread table.

#include <cstdint>
#include <functional>
#include <string>

#include "port/port_backend.h"

namespace tarvok {

// The three system calls the backend makes; tests replace them all.
struct PortIo {
  // ioperm(2): 0 when the calling thread may now use [from, from + count).
  std::function<int(unsigned long from, unsigned long count, int turnOn)> ioperm;
  std::function<uint8_t(uint16_t port)> inb;
  std::function<void(uint8_t value, uint16_t port)> outb;
};

class DirectBackend final : public IPortBackend {
 public:
  // The address asked for to learn whether port I/O can be had at all: the
  // POST diagnostic port, present on every PC and harmless to read.
  static constexpr uint16_t kProbePort = 0x80;

  // The system's calls; on a processor without port I/O the backend cannot
  // be had.
  DirectBackend();
  // Injected calls, for tests. What they grant is remembered per thread as
  // the system's grants are, starting afresh on the constructing thread.
  explicit DirectBackend(PortIo io);

  // False when the probe was refused; Failure says why.
  bool Opened() const { return opened_; }
  const std::string& Failure() const { return failure_; }

  // An address the thread cannot get permission for, and address 0, reads
  // as 0 and is not written.
  int16_t Inp32(uint16_t port) override;
  void Out32(uint16_t port, int16_t value) override;
  std::string Name() const override { return "direct"; }
  std::string WhyUnreachable(uint16_t port) override;
  std::string Describe(uint16_t) const override { return "direct (inb/outb)"; }

 private:
  bool Granted(uint16_t port);

  PortIo io_;
  bool systemIo_ = false;
  bool opened_ = false;
  std::string failure_;
};

}  // namespace tarvok
