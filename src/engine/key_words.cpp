#include "engine/key_words.h"

namespace tarvok {

uint32_t KeyWord(int key, KeyAction action) {
  if (key < 1 || key > 9) return 0;
  if (key == 9) {
    switch (action) {
      case KeyAction::HoldDown: return 0xFF0000FFu;
      case KeyAction::HoldUp: return 0xFF000000u;
      case KeyAction::ToggleDown: return 0xFFFF00FFu;
    }
  }
  uint32_t line = 1u << (key - 1);
  // Hold: every other line kept, the key's line on (down) or off (up).
  uint32_t keepOthers = (0xFFu & ~line) << 16 | 0xFF000000u;
  switch (action) {
    case KeyAction::HoldDown: return keepOthers | line;
    case KeyAction::HoldUp: return keepOthers;
    case KeyAction::ToggleDown: return 0xFFFF0000u | line;
  }
  return 0;
}

}  // namespace tarvok
