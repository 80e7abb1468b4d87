#pragma once
// Small text helpers shared by the whole core.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvok {

// Lines 1..8 = bits 0..7 of `value`.
// List form: "1,3," for lines 1 and 3, "noy" when no line is set.
// Digit form: eight characters "0"/"1", line 8 first ("00000101").
std::string BitsToText(uint32_t value, bool digitForm = false);

// Hexadecimal digits accumulated in 32 bits (wrapping). Any other character
// makes the whole text read as `fallback`; an empty text reads as 0.
uint32_t HexValue(std::string_view text, uint32_t fallback);

}  // namespace tarvok
