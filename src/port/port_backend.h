#pragma once
// Access to the parallel port's registers, with the two operations of a
// classic port-I/O library: read a byte from an I/O address, write one.
// Backends: ppdev (/dev/parportN), direct (ioperm + inb/outb), sim (registers
// in a shared file, for trying Tarvok without hardware and for tests), and a
// user-supplied shared library exporting Inp32/Out32.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvok {

// I/O address 0 belongs to the PC's first DMA controller, never to a parallel
// port: every backend refuses it, reading 0 and writing nothing.
inline constexpr uint16_t kRefusedAddress = 0;

class IPortBackend {
 public:
  virtual ~IPortBackend() = default;
  // The byte at `port`, as the library gives it: 0..255 in a 16-bit result.
  virtual int16_t Inp32(uint16_t port) = 0;
  // Writes the low byte of `value` to `port`.
  virtual void Out32(uint16_t port, int16_t value) = 0;
  // Sets the byte an input register reads; only a simulated port can. False
  // (and nothing changed) on real hardware.
  virtual bool SetInput(uint16_t port, uint8_t value) {
    (void)port;
    (void)value;
    return false;
  }
  // "ppdev", "direct", "sim", or the library's path.
  virtual std::string Name() const = 0;
  // Why `port` can be neither read nor written (reads give 0, writes are
  // lost); empty when it can. A backend that cannot tell says empty for
  // every address but the refused one.
  virtual std::string WhyUnreachable(uint16_t port);
  // What serves the registers at `base`: the backend and, where it has one,
  // the device or file ("ppdev /dev/parport0"), for the user to see why a
  // port does or does not answer.
  virtual std::string Describe(uint16_t base) const {
    (void)base;
    return Name();
  }
};

// The text WhyUnreachable gives for kRefusedAddress.
std::string RefusedAddressText();

struct PortOpenResult {
  PortOpenResult() = default;
  PortOpenResult(std::unique_ptr<IPortBackend> opened, std::string triedText, std::string why = {})
      : backend(std::move(opened)), tried(std::move(triedText)), reason(std::move(why)) {}

  std::unique_ptr<IPortBackend> backend;  // null when no port access could be had
  std::string tried;                      // what was tried, for the failure message
  std::string reason;                     // why it could not be had; empty when it could
};

// Opens the backend named by `selection` (the value of TARVOK_PORT: "ppdev",
// "direct", "sim", "sim:DIR", or a path to a shared library). An empty
// selection tries ppdev, then direct.
PortOpenResult OpenPortBackend(const std::string& selection);

// The same, with the selection read from the environment.
PortOpenResult OpenPortBackendFromEnvironment();

// The backend's Describe, or what a station without port access has.
std::string PortAccessText(const IPortBackend* backend, uint16_t base);

// The text of the message shown when no port access could be had.
std::string PortFailureMessage(const std::string& tried);

}  // namespace tarvok
