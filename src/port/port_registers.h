#pragma once
// The parallel port as the rest of the system sees it: the base address, the
// shadows of the three registers and the control inversion mask, the flag
// words whose changes are written to the port, and the one write path.
//
// Register layout: data at base, status at base + 1, control at base + 2
// (16-bit addresses). The control register receives the user's value XOR the
// mask.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "port/flag_display.h"
#include "port/port_backend.h"

namespace tarvok {

// The base address of a station whose files and configuration name none: the
// first LPT's. (Address 0, the old default, is never a parallel port's.)
inline constexpr uint16_t kDefaultBaseAddress = 0x378;

class TPortRegisters {
 public:
  TPortRegisters();

  // Adopts the backend opened at start-up; null means no port access: reads
  // are skipped, shadows keep their values and nothing is written.
  void SetBackend(std::unique_ptr<IPortBackend> backend);
  bool HasPort() const { return FBackend != nullptr; }
  IPortBackend* Backend() const { return FBackend.get(); }

  uint16_t DataAddress() const { return FBaseAddress.load(); }
  uint16_t StatusAddress() const { return static_cast<uint16_t>(FBaseAddress.load() + 1); }
  uint16_t ControlAddress() const { return static_cast<uint16_t>(FBaseAddress.load() + 2); }

  // The byte at `port` widened with its sign, as the port library returns it
  // (0 for the refused address 0, whatever the backend).
  int32_t Read(uint16_t port) const;
  // Unless "Disable" is set or `port` is the refused address 0: writes the
  // low byte (the high byte of the 16-bit value set to 0xFF, as the library
  // expects).
  void WritePort(int32_t value, uint16_t port);

  // Change handlers of the three output flag words.
  void DataDisplayChange();
  void ControlDisplayChange();
  void MaskDisplayChange();

  // Start-up, once the backend is set: read the registers and write data and
  // control back through their flag words.
  void StartUp();
  // Reads all three registers into the shadows without touching the words.
  void ReadAll();

  std::atomic<uint16_t> FBaseAddress{kDefaultBaseAddress};
  std::atomic<int32_t> FDataValue{0};
  std::atomic<int32_t> FStatusValue{0};
  std::atomic<int32_t> FControlValue{0};
  std::atomic<int32_t> FMask{0};
  std::atomic<bool> Disable{false};  // the "Disable" box: no port writes

  TFlagDisplay FDataDisplay{false};
  TFlagDisplay FControlDisplay{false};
  TFlagDisplay FMaskDisplay{false};

  // Held around every assignment of the data and control words, so that a
  // refresh that read the data register before a step changed it cannot write
  // the older value back after the step.
  std::mutex FRegisterLock;

  // Called after each write (on the writing thread, after the write).
  std::function<void(uint16_t port, uint8_t value)> OnWritten;

 private:
  std::unique_ptr<IPortBackend> FBackend;
};

}  // namespace tarvok
