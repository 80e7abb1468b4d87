// The text conversions fed any bytes: Windows-1251 and UTF-8 both ways, UCS2
// both ways, hexadecimal words, and the readers of the file format's numbers
// and phones. Each conversion that succeeds gives back what it was given.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/cp1251.h"
#include "engine/helpers.h"
#include "fuzz/fuzz_check.h"
#include "modem/pdu_codec.h"
#include "project/project_format.h"

namespace {

using namespace tarvok;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Every Windows-1251 byte survives UTF-8; UTF-8 that converts converts back.
  auto back = Utf8ToCp1251(Cp1251ToUtf8(bytes));
  FUZZ_CHECK(back && *back == bytes);
  if (auto cp1251 = Utf8ToCp1251(bytes)) FUZZ_CHECK(Cp1251ToUtf8(*cp1251) == bytes);

  // UCS2: the length, then four digits a character; U+0000 reads back as "?".
  const std::string ucs2 = EncodeUcs2(bytes);
  FUZZ_CHECK(ucs2.size() >= 4 * size + 2);
  std::string shown(bytes);
  for (char& c : shown) {
    if (c == '\0') c = '?';
  }
  FUZZ_CHECK(DecodeUcs2(std::string_view(ucs2).substr(ucs2.size() - 4 * size)) == shown);

  // Hexadecimal words: any other character gives the fallback.
  constexpr uint32_t kFallback = 0xDEADBEEF;
  if (IsHexText(bytes)) {
    uint32_t value = 0;
    for (char c : bytes) value = value * 16 + static_cast<uint32_t>(HexDigit(c));
    FUZZ_CHECK(HexValue(bytes, kFallback) == value);
  } else {
    FUZZ_CHECK(HexValue(bytes, kFallback) == kFallback);
  }

  // Numbers as the files hold them: written and read again, the same.
  if (auto value = ReadInt(bytes)) FUZZ_CHECK(ReadInt(WriteInt(*value)) == value);
  if (auto value = ReadReal(bytes)) {
    FUZZ_CHECK(std::isfinite(*value));
    const std::string written = WriteReal(*value);
    auto read = ReadReal(written);
    FUZZ_CHECK(read);
    FUZZ_CHECK(std::fabs(*read - *value) <= 5e-10 + std::fabs(*value) * 1e-15);
    FUZZ_CHECK(WriteReal(*read) == written);
  }
  for (size_t first : {size_t{16}, size_t{36}}) {
    TPhoneRead phone = ReadPhone(bytes, first);
    if (phone.valid) FUZZ_CHECK(phone.text == std::to_string(phone.number));
  }

  // Digits in swapped pairs, swapped again: the digits (an even count).
  std::string digits;
  for (size_t i = 0; i + 1 < size && digits.size() < 40; i += 2) {
    digits += static_cast<char>('0' + data[i] % 10);
    digits += static_cast<char>('0' + data[i + 1] % 10);
  }
  FUZZ_CHECK(SwapSemiOctets(SwapSemiOctets(digits)) == digits);
  if (size >= 4) {
    const uint32_t word = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24;
    FUZZ_CHECK(BitsToText(word, true).size() == 8);
  }
  return 0;
}
