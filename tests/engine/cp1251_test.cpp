/*
 * Checks the CP1251 code page conversions in both directions. It covers single bytes to and from
 * Unicode code points, and whole strings to and from UTF-8. Conversion from UTF-8 yields
 * std::nullopt for input that is malformed or holds a character the page lacks.
 */
#include "engine/cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvok {
namespace {

// Every byte value from 0 through 255 once and in order, NUL included, so one string conversion
// covers the whole page.
std::string AllBytes() {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  return all;
}

TEST(Cp1251Test, EveryByteRoundTripsThroughUnicodeAndUtf8) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    // The byte mapping must be one-to-one over all 256 values, or some byte would come back as
    // another byte or as nullopt.
    EXPECT_EQ(UnicodeToCp1251(Cp1251ToUnicode(byte)), byte) << "byte " << b;
  }
  const std::string all = AllBytes();
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

// Byte 0x98 has no assigned character, yet it still round-trips: it maps to U+0098, which UTF-8
// writes as the two bytes C2 98.
TEST(Cp1251Test, UndefinedByteKeepsItsOwnCodePoint) {
  EXPECT_EQ(Cp1251ToUnicode(0x98), U'\u0098');
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xC2\x98");
}

TEST(Cp1251Test, NamedCharacters) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
    const char* utf8;
  };
  const Case cases[] = {
      {'A', U'A', "A"},
      {0x80, U'\u0402', "Ђ"}, {0x88, U'\u20AC', "€"}, {0x96, U'\u2013', "–"},
      {0x99, U'\u2122', "™"}, {0xA0, U'\u00A0', "\u00A0"},
      {0xA1, U'\u040E', "Ў"}, {0xA5, U'\u0490', "Ґ"}, {0xA8, U'\u0401', "Ё"},
      {0xAB, U'\u00AB', "«"}, {0xB2, U'\u0406', "І"}, {0xB8, U'\u0451', "ё"},
      {0xB9, U'\u2116', "№"}, {0xBB, U'\u00BB', "»"}, {0xBF, U'\u0457', "ї"},
      {0xC0, U'\u0410', "А"}, {0xDF, U'\u042F', "Я"}, {0xE0, U'\u0430', "а"},
      {0xEF, U'\u043F', "п"}, {0xFF, U'\u044F', "я"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Cp1251ToUnicode(c.byte), c.unicode);
    // Each case is checked as a code point, as UTF-8 output and as UTF-8 input, so a wrong table
    // entry shows in whichever direction it breaks.
    const std::string byte(1, static_cast<char>(c.byte));
    EXPECT_EQ(Cp1251ToUtf8(byte), c.utf8);
    EXPECT_EQ(Utf8ToCp1251(c.utf8), byte);
  }
  EXPECT_EQ(Utf8ToCp1251("Привет, №5 — €"),
            "\xCF\xF0\xE8\xE2\xE5\xF2, \xB9" "5 \x97 \x88");
}

TEST(Cp1251Test, RejectsMalformedUtf8) {
  const char* cases[] = {
      "\x80",              // continuation byte without a lead
      "a\xC3",             // truncated two-byte sequence
      "\xE2\x82",          // truncated three-byte sequence
      "\xC3(",             // lead followed by a non-continuation
      "\xC0\x80",          // overlong NUL
      "\xE0\x81\x81",      // overlong 'A'
      "\xED\xA0\x80",      // surrogate half
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xFF",
  };
  for (const char* text : cases) {
    EXPECT_EQ(Utf8ToCp1251(text), std::nullopt) << testing::PrintToString(text);
  }
}

TEST(Cp1251Test, RejectsCharactersOutsideTheCodePage) {
  for (char32_t c : {U'\u00E8', U'\u00A3', U'\u0394', U'\u4E2D', U'\uFFFD', U'\U0001F600'}) {
    EXPECT_EQ(UnicodeToCp1251(c), std::nullopt) << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(UnicodeToCp1251(0x110000), std::nullopt);
  EXPECT_EQ(Utf8ToCp1251("caf\u00E9"), std::nullopt);
  EXPECT_EQ(Utf8ToCp1251("\u4E2D"), std::nullopt);
  EXPECT_EQ(Utf8ToCp1251("\U0001F600"), std::nullopt);
  // Empty input is valid UTF-8 and yields an empty string, not nullopt.
  EXPECT_EQ(Utf8ToCp1251(""), "");
}

}  // namespace
}  // namespace tarvok
