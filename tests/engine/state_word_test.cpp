#include "engine/state_word.h"

#include <gtest/gtest.h>

namespace tarvok {
namespace {

TEST(StateWord, LinesGoOnStayOrGoOff) {
  struct Case {
    uint32_t value, word, on, off, after;
  };
  const Case cases[] = {
      // Lines 1 and 3 on, 5 to 8 kept: 2 and 4 go off.
      {0x3C, 0x00F00005, 0x05, 0x0A, 0x35},
      {0xA5, 0x00FF0000, 0x00, 0x00, 0xA5},  // every line kept
      {0xFF, 0x00000000, 0x00, 0xFF, 0x00},  // every line off
      {0x00, 0x000000FF, 0xFF, 0x00, 0xFF},
      // Lines both on and kept (never made by the editor): the wrapped
      // arithmetic switches line 1 off and the others on.
      {0x00, 0x00FF00FF, 0xFF, 0xFFFFFF01, 0xFE},
      {0x100, 0x00010001, 0x01, 0xFD, 0x100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    TStateWordEffect effect = StateWordEffect(c.word);
    EXPECT_EQ(effect.on, c.on);
    EXPECT_EQ(effect.off, c.off);
    EXPECT_EQ(ApplyStateWord(c.value, c.word), c.after);
  }
}

}  // namespace
}  // namespace tarvok
