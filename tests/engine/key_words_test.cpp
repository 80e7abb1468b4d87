/*
 * Checks KeyWord against a table of expected 32-bit words for keys F1 to F9 with three actions
 * each, and checks that a key outside that range gives zero.
 */
#include "engine/key_words.h"

#include <gtest/gtest.h>

namespace tarvok {
namespace {

TEST(KeyWords, TableOfTheNineKeys) {
  struct Row {
    uint32_t holdDown, holdUp, toggleDown;
  };
  const Row rows[] = {
      {0xFFFE0001, 0xFFFE0000, 0xFFFF0001}, {0xFFFD0002, 0xFFFD0000, 0xFFFF0002},
      {0xFFFB0004, 0xFFFB0000, 0xFFFF0004}, {0xFFF70008, 0xFFF70000, 0xFFFF0008},
      {0xFFEF0010, 0xFFEF0000, 0xFFFF0010}, {0xFFDF0020, 0xFFDF0000, 0xFFFF0020},
      {0xFFBF0040, 0xFFBF0000, 0xFFFF0040}, {0xFF7F0080, 0xFF7F0000, 0xFFFF0080},
      {0xFF0000FF, 0xFF000000, 0xFFFF00FF},
  };
  // Keys count from 1 while rows counts from 0, so key k reads rows[k - 1]; the streamed F number
  // names the failing key.
  for (int key = 1; key <= 9; ++key) {
    const Row& r = rows[key - 1];
    EXPECT_EQ(KeyWord(key, KeyAction::HoldDown), r.holdDown) << "F" << key;
    EXPECT_EQ(KeyWord(key, KeyAction::HoldUp), r.holdUp) << "F" << key;
    EXPECT_EQ(KeyWord(key, KeyAction::ToggleDown), r.toggleDown) << "F" << key;
  }
  EXPECT_EQ(KeyWord(10, KeyAction::HoldDown), 0u);
}

}  // namespace
}  // namespace tarvok
