/*
 * Converts between Windows-1251 bytes and Unicode, singly and as whole strings to and from UTF-8.
 * Bytes below 0x80 map to themselves, 0xC0..0xFF map to the contiguous run from U+0410, and
 * 0x80..0xBF go through kHighHalf. The reverse mapping searches the same table, so each byte
 * round-trips. Utf8ToCp1251 decodes with NextUtf8 and fails as a whole on the first malformed
 * sequence or unmappable character.
 */
#include "engine/cp1251.h"

#include <array>
#include <cstdint>

namespace tarvok {
namespace {

// Bytes 0x80..0xBF; 0x00..0x7F are ASCII and 0xC0..0xFF are U+0410..U+044F.
constexpr std::array<char16_t, 64> kHighHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char32_t kCyrillicA = 0x0410;  // byte 0xC0

// Its inputs come from Cp1251ToUnicode, so three UTF-8 bytes are the most ever needed.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Example: U+0410 gives 0x410 >> 6 = 0x10, which becomes 0xD0, and 0x410 & 0x3F = 0x10, which
    // becomes 0x90.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // The code page holds nothing above the Basic Multilingual Plane.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Reads one character at text[pos], advancing pos; nullopt on malformed input.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& pos) {
  // The caller must ensure pos < text.size(); the loop in Utf8ToCp1251 does so.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) return lead;
  size_t extra = 0;
  char32_t c = 0;
  char32_t least = 0;  // smallest value allowed for this length (no overlongs)
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;  // continuation byte or 0xF8..0xFF as a lead
  }
  // A sequence cut short by the end of the text fails here instead of reading past it.
  if (text.size() - pos < extra) return std::nullopt;
  for (size_t i = 0; i < extra; ++i) {
    const auto b = static_cast<unsigned char>(text[pos++]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  // Example: 0xC0 0x80 decodes to 0, which is below least (0x80), so this overlong form is
  // refused.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return c;
}

}  // namespace

char32_t Cp1251ToUnicode(unsigned char b) {
  if (b < 0x80) return b;
  // Example: byte 0xE0 gives 0x410 + 0x20 = U+0430.
  if (b >= 0xC0) return kCyrillicA + (b - 0xC0);
  return kHighHalf[b - 0x80];
}

std::optional<unsigned char> UnicodeToCp1251(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= kCyrillicA && c < kCyrillicA + 64) {
    return static_cast<unsigned char>(0xC0 + (c - kCyrillicA));
  }
  // A linear search over the 64 table entries; a character outside all three ranges ends as
  // nullopt.
  for (size_t i = 0; i < kHighHalf.size(); ++i) {
    if (kHighHalf[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return std::nullopt;
}

std::string Cp1251ToUtf8(std::string_view text) {
  std::string out;
  // Bytes of 0x80 and above take two or three UTF-8 bytes each, so doubling the size is a guess,
  // not a bound.
  out.reserve(text.size() * 2);
  for (char ch : text) AppendUtf8(out, Cp1251ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

std::optional<std::string> Utf8ToCp1251(std::string_view text) {
  std::string out;
  // Each decoded character yields exactly one byte, so the output is never longer than the input.
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const auto c = NextUtf8(text, pos);
    if (!c) return std::nullopt;
    const auto b = UnicodeToCp1251(*c);
    if (!b) return std::nullopt;
    out += static_cast<char>(*b);
  }
  return out;
}

}  // namespace tarvok
