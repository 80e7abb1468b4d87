/*
 * Parses the command a short message carries: ParseRemoteCommand checks the access prefix, then
 * takes the data and control words and the program file out of the body after the first "+",
 * reading each numeric field with ParseInteger.
 */
#include "modem/remote_command.h"

namespace tarvok {
namespace {

// Takes the three characters after the key's first occurrence; "Qel+c005" gives no data word (its
// field "c00" is not an integer) and a control word of 5, and a negative field wraps, "-01" giving
// 0xFFFFFFFF.
std::optional<uint32_t> Word(std::string_view body, char key) {
  const size_t at = body.find(key);
  // Without the key letter the field is read from the start of the body.
  const std::string_view field = at == std::string_view::npos ? body.substr(0, 3) : body.substr(at + 1, 3);
  const auto value = ParseInteger(field);
  if (!value) return std::nullopt;
  return static_cast<uint32_t>(*value);
}

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hex) return -1;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (text.substr(i, 2) == "0x" || text.substr(i, 2) == "0X") {
    hex = true;
    i += 2;
  } else if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  }
  // Nothing left after the blanks, sign or hex prefix, as in "-" or "0x", is no number.
  if (i == text.size()) return std::nullopt;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i], hex);
    if (digit < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    // Stopping at 32 bits also keeps the next multiply within 64 bits.
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  if (hex) {
    // Hexadecimal covers the 32 bits whole: FFFFFFFF is -1.
    const auto bits = static_cast<uint32_t>(value);
    // e.g. "-x1" gives bits 1, negated to 0xFFFFFFFF, which is -1.
    return static_cast<int32_t>(negative ? 0u - bits : bits);
  }
  if (negative) {
    // 0x80000000 passes only here, so "-2147483648" reads but "2147483648" does not.
    if (value > 0x80000000ull) return std::nullopt;
    return static_cast<int32_t>(-static_cast<int64_t>(value));
  }
  if (value > 0x7FFFFFFFull) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<TRemoteCommand> ParseRemoteCommand(std::string_view text) {
  const size_t plus = text.find('+');
  if (plus == std::string_view::npos || text.substr(0, plus) != kAccessPrefix) return std::nullopt;
  // The body is capped at 255 characters, and every field is looked for only inside it.
  const std::string_view body = text.substr(plus + 1, 255);
  TRemoteCommand command;
  command.data = Word(body, 'd');
  command.control = Word(body, 'c');
  if (const size_t r = body.find('R'); r != std::string_view::npos) {
    command.programFile = std::string(body.substr(r, 5)) + ".rtp";
  }
  return command;
}

}  // namespace tarvok
