/*
 * Converts between a base address and the dialog's fields: the shown hex text, the chosen radio
 * button and the address OK yields.
 */
#include "port/config_dialog.h"

#include <algorithm>
#include <cstdio>

#include "engine/helpers.h"

namespace tarvok {

std::string ConfigAddressText(uint16_t base) {
  // Sign-extending through int16_t makes 0xFFFF print as FFFFFFFF, while 0x3BC stays 03BC.
  auto widened = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(base)));
  char text[16];
  std::snprintf(text, sizeof text, "%04X", widened);
  return text;
}

ConfigRadio ConfigRadioFor(uint16_t base) {
  switch (base) {
    case 0x378: return kRadioLpt1;
    case 0x278: return kRadioLpt2;
    case 0x3BC: return kRadioLpt3;
    default: return kRadioCustom;
  }
}

uint16_t ConfigResultBase(int radio, std::string_view customText) {
  switch (radio) {
    case kRadioLpt1: return 0x378;
    case kRadioLpt2: return 0x278;
    case kRadioLpt3: return 0x3BC;
    // Any radio index other than the three LPT buttons, out-of-range ones included, reads the
    // custom text.
    default: return static_cast<uint16_t>(HexValue(customText, 0x378) & 0xFFFFu);
  }
}

int ConfigComPortShown(int comPortNumber) { return std::clamp(comPortNumber, 1, 6); }

}  // namespace tarvok
