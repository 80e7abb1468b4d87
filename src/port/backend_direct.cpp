#include "port/backend_direct.h"

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define TARVOK_HAS_PORT_IO 1
#else
#define TARVOK_HAS_PORT_IO 0
#endif

namespace tarvok {
namespace {

// The addresses the calling thread has been granted. Per thread because the
// kernel's grants are; shared by all backends because a grant outlives the
// backend that asked for it. What injected calls granted is never trusted by
// the system's calls, nor the other way round; an emptied table only costs a
// repeated ioperm.
struct GrantTable {
  bool systemIo = true;
  std::bitset<65536> granted;
};
thread_local GrantTable tGrants;

GrantTable& GrantsFor(bool systemIo) {
  GrantTable& table = tGrants;
  if (table.systemIo != systemIo) {
    table.granted.reset();
    table.systemIo = systemIo;
  }
  return table;
}

}  // namespace

DirectBackend::DirectBackend() {
#if TARVOK_HAS_PORT_IO
  io_.ioperm = [](unsigned long from, unsigned long count, int turnOn) { return ioperm(from, count, turnOn); };
  io_.inb = [](uint16_t port) { return static_cast<uint8_t>(inb(port)); };
  io_.outb = [](uint8_t value, uint16_t port) { outb(value, port); };
  systemIo_ = true;
  opened_ = Granted(kProbePort);
  if (!opened_) failure_ = std::string("ioperm: ") + std::strerror(errno);
#else
  failure_ = "this processor has no port I/O";
#endif
}

DirectBackend::DirectBackend(PortIo io) : io_(std::move(io)) {
  // Injected calls grant only what they say: what an earlier set of them
  // granted this thread is forgotten.
  GrantsFor(false).granted.reset();
  opened_ = io_.ioperm && io_.inb && io_.outb && Granted(kProbePort);
  if (!opened_) failure_ = "ioperm refused the probe";
}

bool DirectBackend::Granted(uint16_t port) {
  GrantTable& table = GrantsFor(systemIo_);
  if (table.granted.test(port)) return true;
  // A refusal is not remembered: it costs a system call per access, but only
  // on an address that does nothing anyway.
  if (io_.ioperm(port, 1, 1) != 0) return false;
  table.granted.set(port);
  return true;
}

std::string DirectBackend::WhyUnreachable(uint16_t port) {
  if (port == kRefusedAddress) return RefusedAddressText();
  if (!opened_) return failure_;
  if (Granted(port)) return {};
  char text[64];
  std::snprintf(text, sizeof text, "ioperm refused address 0x%04X", unsigned{port});
  return text;
}

int16_t DirectBackend::Inp32(uint16_t port) {
  if (port != kRefusedAddress && opened_ && Granted(port)) return io_.inb(port);
  return 0;
}

void DirectBackend::Out32(uint16_t port, int16_t value) {
  if (port != kRefusedAddress && opened_ && Granted(port)) io_.outb(static_cast<uint8_t>(value & 0xFF), port);
}

}  // namespace tarvok
