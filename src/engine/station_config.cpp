// The configuration dialog: the port base address and the modem's COM port.

#include "engine/station.h"
#include "port/config_dialog.h"

namespace tarvok {

TConfigDialogState TStation::Parallelportsettings1Open() {
  uint16_t base = FPort.FBaseAddress;
  TConfigDialogState state;
  state.addressText = ConfigAddressText(base);
  state.comPort = ConfigComPortShown(FLink.ComPortNumber);
  state.radio = ConfigRadioFor(base);
  FKeysOff = true;  // no function keys while the dialog is open
  return state;
}

void TStation::Parallelportsettings1Close(const std::optional<TConfigDialogState>& ok) {
  if (ok) {
    FPort.FBaseAddress = ConfigResultBase(ok->radio, ok->addressText);
    FLink.ComPortNumber = static_cast<uint8_t>(ConfigComPortShown(ok->comPort));
  }
  // Read again in both cases, at the base address as it now stands.
  {
    std::lock_guard lock(FPort.FRegisterLock);
    FPort.ReadAll();
  }
  FKeysOff = InputMode == kInputOff;
  RequestRepaint();
}

}  // namespace tarvok
