#pragma once

#include <optional>
#include <string>
#include <string_view>

// All text inside the system is Windows-1251 bytes held in std::string. These
// helpers convert at the edges: terminal output, JSON and the modem's UCS2.
namespace tarvok {

// The Unicode character of a Windows-1251 byte. Byte 0x98 has no character in
// the code page; it maps to U+0098 so every byte keeps a distinct character
// and survives a round trip.
char32_t Cp1251ToUnicode(unsigned char b);

// The byte that holds c, or nullopt when the code page has no such character.
// U+0098 gives 0x98, the reverse of the mapping above.
std::optional<unsigned char> UnicodeToCp1251(char32_t c);

std::string Cp1251ToUtf8(std::string_view text);

// nullopt on malformed UTF-8 (truncated or overlong sequences, surrogates,
// values above U+10FFFF) or on a character the code page cannot hold.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

}  // namespace tarvok
