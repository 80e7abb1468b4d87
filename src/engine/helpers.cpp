/*
 * BitsToText renders bits 0..7 of a word as a list of line numbers or as eight digits. HexValue
 * reads hexadecimal text into 32 bits, giving the fallback on any other character.
 */
#include "engine/helpers.h"

namespace tarvok {

std::string BitsToText(uint32_t value, bool digitForm) {
  std::string text;
  if (digitForm) {
    for (int line = 8; line >= 1; --line) text += (value >> (line - 1)) & 1u ? '1' : '0';
    return text;
  }
  for (int line = 1; line <= 8; ++line) {
    if ((value >> (line - 1)) & 1u) {
      text += static_cast<char>('0' + line);
      text += ',';
    }
  }
  return text.empty() ? "noy" : text;
}

uint32_t HexValue(std::string_view text, uint32_t fallback) {
  uint32_t value = 0;
  for (char c : text) {
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else {
      return fallback;
    }
    // Overflow wraps modulo 2^32, so the nine digits "100000000" read as 0.
    value = value * 16u + digit;
  }
  return value;
}

}  // namespace tarvok
