/*
 * Table-driven checks of two text helpers: BitsToText turns the low eight bits of a value into a
 * list of line numbers or into eight binary digits, and HexValue parses hexadecimal text.
 */
#include "engine/helpers.h"

#include <gtest/gtest.h>

namespace tarvok {
namespace {

TEST(BitsToText, ListAndDigitForms) {
  struct Case {
    uint32_t value;
    const char* list;
    const char* digits;
  };
  const Case cases[] = {
      {0x05, "1,3,", "00000101"},       {0x00, "noy", "00000000"},
      {0xFF, "1,2,3,4,5,6,7,8,", "11111111"}, {0x80, "8,", "10000000"},
      {0x10A, "2,4,", "00001010"},  // bits above line 8 are not lines
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BitsToText(c.value), c.list) << c.value;
    EXPECT_EQ(BitsToText(c.value, true), c.digits) << c.value;
  }
}

TEST(HexValue, DigitsFallbackAndWrap) {
  struct Case {
    const char* text;
    uint32_t fallback;
    uint32_t expected;
  };
  // Any character that is not a hex digit gives the fallback, yet empty text gives 0.
  const Case cases[] = {
      {"1A", 0, 26},          {"ff", 0, 255},          {"1G", 5, 5},
      {"", 7, 0},             {"0378", 0, 0x378},      {"12378", 0, 0x12378},
      {"0x2BC", 0x378, 0x378}, {"2BC ", 0x378, 0x378}, {"$FF", 1, 1},
      {"123456789", 0, 0x23456789},  // 32-bit wrap drops the first digit
      {"FFFF8000", 0, 0xFFFF8000},
  };
  for (const Case& c : cases) EXPECT_EQ(HexValue(c.text, c.fallback), c.expected) << c.text;
}

}  // namespace
}  // namespace tarvok
