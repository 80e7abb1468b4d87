// The configuration dialog: the port base address and the modem's COM port.

#include "station/station.h"
#include "port/config_dialog.h"

namespace tarvok {

TConfigDialogState TStation::OpenPortSettings() {
  uint16_t base = port_.FBaseAddress;
  TConfigDialogState state;
  state.addressText = ConfigAddressText(base);
  state.comPort = ConfigComPortShown(Link().ComPortNumber);
  state.radio = ConfigRadioFor(base);
  SetDialogOpen(true);  // no function keys while the dialog is open
  return state;
}

void TStation::ClosePortSettings(const std::optional<TConfigDialogState>& ok) {
  if (ok) {
    port_.FBaseAddress = ConfigResultBase(ok->radio, ok->addressText);
    Link().ComPortNumber = static_cast<uint8_t>(ConfigComPortShown(ok->comPort));
  }
  // Read again in both cases, at the base address as it now stands.
  {
    std::lock_guard lock(port_.FRegisterLock);
    port_.ReadAll();
  }
  SetDialogOpen(false);
  RequestRepaint();
}

}  // namespace tarvok
