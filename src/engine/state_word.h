#pragma once
// How a step's state word changes a register: the lines of its low half go
// on, those of its high half keep their level, all others go off. The one
// arithmetic of ApplyState, shared by the station and the dry run.

#include <cstdint>

namespace tarvok {

struct TStateWordEffect {
  uint32_t on;   // the low half
  uint32_t off;  // 255 - high - low, wrapping in 32 bits, as the words expect
};

constexpr TStateWordEffect StateWordEffect(uint32_t word) {
  uint32_t lo = word & 0xFFFFu;
  uint32_t hi = word >> 16;
  return {lo, 255u - hi - lo};
}

// The register's value after the word.
constexpr uint32_t ApplyStateWord(uint32_t value, uint32_t word) {
  TStateWordEffect effect = StateWordEffect(word);
  return (value | effect.on) & ~effect.off;
}

}  // namespace tarvok
