/*
 * Keeps the register shadows and turns changes of the three flag words into port writes: data goes
 * out as its word, control as its word XOR the mask, and a mask change sends control again.
 */
#include "port/port_registers.h"

namespace tarvok {

TPortRegisters::TPortRegisters() {
  FDataDisplay.OnChange = [this] { DataDisplayChange(); };
  FControlDisplay.OnChange = [this] { ControlDisplayChange(); };
  FMaskDisplay.OnChange = [this] { MaskDisplayChange(); };
}

void TPortRegisters::SetBackend(std::unique_ptr<IPortBackend> backend) {
  FBackend = std::move(backend);
}

int32_t TPortRegisters::Read(uint16_t port) const {
  // Answered without calling the backend; any other address needs a backend set, which StartUp and
  // ReadAll check first.
  if (port == kRefusedAddress) return 0;
  return static_cast<int32_t>(FBackend->Inp32(port));
}

void TPortRegisters::WritePort(int32_t value, uint16_t port) {
  if (!FBackend || Disable.load() || port == kRefusedAddress) return;
  // For value 0x1A5 the word is 0xFFA5, a negative int16_t; OnWritten still gets only the low
  // byte, 0xA5.
  auto word = static_cast<int16_t>(static_cast<uint16_t>(0xFF00u | (static_cast<uint32_t>(value) & 0xFFu)));
  FBackend->Out32(port, word);
  if (OnWritten) OnWritten(port, static_cast<uint8_t>(value));
}

void TPortRegisters::DataDisplayChange() {
  FDataValue = static_cast<int32_t>(FDataDisplay.State());
  WritePort(FDataValue, DataAddress());
}

void TPortRegisters::ControlDisplayChange() {
  FControlValue = static_cast<int32_t>(FControlDisplay.State()) ^ FMask.load();
  WritePort(FControlValue, ControlAddress());
}

void TPortRegisters::MaskDisplayChange() {
  uint32_t state = FMaskDisplay.State();
  // A word with its upper half all ones (a fresh word's FFFF0000 included)
  // turns into its lower half.
  if (state > 255) state += 0x10000u;
  FMask = static_cast<int32_t>(state);
  ControlDisplayChange();
}

void TPortRegisters::StartUp() {
  if (!FBackend) return;
  std::lock_guard lock(FRegisterLock);
  FDataValue = Read(DataAddress());
  FStatusValue = Read(StatusAddress());
  FControlValue = Read(ControlAddress());
  FDataDisplay.SetState(static_cast<uint32_t>(FDataValue.load()));
  // The word gets mask XOR the control byte read, so when that differs from its State, its change
  // handler XORs the mask back out and writes the byte just read.
  FControlDisplay.SetState(static_cast<uint32_t>(FMask.load() ^ FControlValue.load()));
}

void TPortRegisters::ReadAll() {
  if (!FBackend) return;
  FDataValue = Read(DataAddress());
  FStatusValue = Read(StatusAddress());
  FControlValue = Read(ControlAddress());
}

}  // namespace tarvok
