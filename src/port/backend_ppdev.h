#pragma once
// Port access through the kernel's parport driver: /dev/parportN and its
// ioctls. An I/O address is turned into a port and a register by the base
// addresses the kernel lists under /proc/sys/dev/parport.
//
// The port is claimed only around each access, so that a second process (the
// unattended copy the window starts) can drive the same port. The kernel then
// restores, at every claim, the control register this process left at its
// last release: with two processes writing control lines, one's claim can
// undo the other's last control write.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "port/port_backend.h"

namespace tarvok {

// A port the kernel lists: parport`number` with its first base address.
struct ParportBase {
  int number = 0;
  uint16_t base = 0;
  bool operator==(const ParportBase&) const = default;
};

// The register an I/O address names: 0 data, 1 status, 2 control.
struct ParportRoute {
  int number = 0;
  int offset = 0;
  bool operator==(const ParportRoute&) const = default;
};

// The ports under `procRoot` (parportN/base-addr, whose first number is the
// base), in the order of N. Entries without a readable 16-bit base are left out.
std::vector<ParportBase> ReadParportBases(const std::string& procRoot);

// The port whose base is `address`, `address` − 1 or `address` − 2; none when
// no port has that address.
std::optional<ParportRoute> RouteAddress(const std::vector<ParportBase>& ports, uint16_t address);

class PpdevBackend final : public IPortBackend {
 public:
  explicit PpdevBackend(const std::string& procRoot = "/proc/sys/dev/parport",
                        const std::string& devRoot = "/dev");
  ~PpdevBackend() override;

  PpdevBackend(const PpdevBackend&) = delete;
  PpdevBackend& operator=(const PpdevBackend&) = delete;

  // False when no parport device under the device root opens; Failure says why.
  bool Opened() const { return !devices_.empty(); }
  const std::string& Failure() const { return failure_; }

  // An address no opened port has (address 0 included) reads as 0 and is not
  // written; so does the whole port while it cannot be claimed. A write to
  // the status register does nothing.
  int16_t Inp32(uint16_t port) override;
  void Out32(uint16_t port, int16_t value) override;
  std::string Name() const override { return "ppdev"; }
  std::string WhyUnreachable(uint16_t port) override;
  std::string Describe(uint16_t base) const override;

  struct Target {
    std::string device;
    int offset = 0;
    bool operator==(const Target&) const = default;
  };
  // The device file and register `address` goes to; none when no opened
  // port has it.
  std::optional<Target> Route(uint16_t address) const;

 private:
  struct Device {
    int number = 0;
    std::string path;
    int fd = -1;
  };

  const Device* Find(int number) const;
  bool Claim(int fd);

  std::vector<Device> devices_;
  std::vector<ParportBase> bases_;
  std::string failure_;
  // One claim per open file at a time: the main thread reads while the timer
  // thread writes.
  std::mutex accessMutex_;
};

}  // namespace tarvok
