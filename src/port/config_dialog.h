#pragma once
// The configuration dialog's arithmetic: how a base address is shown and
// chosen, and what OK makes of the fields.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvok {

enum ConfigRadio { kRadioLpt1 = 0, kRadioLpt2 = 1, kRadioLpt3 = 2, kRadioCustom = 3 };

// At least four upper-case hex digits of the address taken as a signed 16-bit
// value: "0378"; 0x8000 and above show as "FFFF8000".
std::string ConfigAddressText(uint16_t base);
ConfigRadio ConfigRadioFor(uint16_t base);
// The base address OK gives: the button's address, or the custom text read as
// hex with fallback 0x378, low 16 bits.
uint16_t ConfigResultBase(int radio, std::string_view customText);
// The spin box holds 1..6: a value outside shows as the nearest bound.
int ConfigComPortShown(int comPortNumber);

}  // namespace tarvok
