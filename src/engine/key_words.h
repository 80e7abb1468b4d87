#pragma once
// The state words the function keys F1..F8 (one line each) and F9 (all lines)
// apply to the register of the step fired last.

#include <cstdint>

namespace tarvok {

enum class KeyAction { HoldDown, HoldUp, ToggleDown };

// `key` 1..9 for F1..F9; 0 for any other number.
uint32_t KeyWord(int key, KeyAction action);

}  // namespace tarvok
