/*
 * Turns file bytes into numbered lines and space-separated fields, and reads and writes field
 * values by hand or with <charconv>, so no locale can change a number. SplitLines and SplitFields
 * feed both loaders. ScanInteger does the integer reading behind ReadInt (32-bit) and ReadPhone
 * (64-bit). ReadReal checks its own grammar with IsRealText before it converts anything.
 */
#include "project/project_format.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <type_traits>

namespace tarvok {

std::vector<TFileLine> SplitLines(std::string_view bytes) {
  // Everything from the first NUL byte on is dropped, so a file holding a NUL reads as only the
  // text before it.
  if (auto nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  std::vector<TFileLine> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < bytes.size()) {
    char c = bytes[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    lines.push_back({static_cast<int>(lines.size()) + 1, std::string(bytes.substr(start, i - start))});
    // CR LF counts as one line end, but LF CR or CR CR count as two with an empty line between
    // them. For example "a\r\n\nb" gives the three lines "a", "" and "b".
    i += (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
    start = i;
  }
  // Text after the last line end becomes the last line. A trailing line end adds nothing, and
  // empty input gives no lines.
  if (start < bytes.size()) {
    lines.push_back({static_cast<int>(lines.size()) + 1, std::string(bytes.substr(start))});
  }
  return lines;
}

TLineFields SplitFields(std::string_view line) {
  TLineFields fields;
  size_t i = 0;
  // Once eight fields are taken, the rest of the line is never looked at.
  while (i < line.size() && fields.count < kMaxFields) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    size_t end = line.find(' ', i);
    if (end == std::string_view::npos) end = line.size();
    // A field longer than 255 characters keeps its first 255, but `i` still moves to the field's
    // real end, so the cut-off part never becomes a field of its own.
    fields.field[fields.count++] = std::string(line.substr(i, std::min(end - i, kMaxFieldLength)));
    i = end;
  }
  return fields;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

template <typename T>
struct IntegerScan {
  bool valid = false;
  T value = 0;  // as far as the characters formed a number
};

// Leading spaces, one sign, then decimal digits or "$"/"0x"/"0X" and
// hexadecimal digits. Decimal must fit T; hexadecimal may use every bit of T
// (two's complement). Reading stops at the first character that does not
// continue the number, or before a digit that would overflow.
template <typename T>
IntegerScan<T> ScanInteger(std::string_view text) {
  using U = std::make_unsigned_t<T>;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  bool hex = false;
  if (i < text.size() && text[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Decimal may reach T's maximum, or one more when negative so the minimum fits: for int32_t
  // "-2147483648" reads and "2147483648" does not. Hexadecimal may fill every bit of U, so
  // "$FFFFFFFF" reads as -1.
  const U limit = hex ? std::numeric_limits<U>::max()
                      : static_cast<U>(std::numeric_limits<T>::max()) + (negative ? 1u : 0u);
  const U base = hex ? 16 : 10;
  U magnitude = 0;
  bool anyDigit = false;
  bool stopped = false;
  for (; i < text.size(); ++i) {
    int digit = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
    // The test runs before multiplying, so magnitude * base + digit never passes `limit`. Stopping
    // here marks the scan invalid but keeps the value read so far, which ReadPhone passes on.
    if (digit < 0 || magnitude > (limit - static_cast<U>(digit)) / base) {
      stopped = true;
      break;
    }
    magnitude = magnitude * base + static_cast<U>(digit);
    anyDigit = true;
  }
  // Negation is done in the unsigned type, which wraps instead of overflowing; "-$1" gives every
  // bit set, so it reads as -1.
  U bits = negative ? static_cast<U>(U{0} - magnitude) : magnitude;
  // A sign or prefix with no digits, trailing text such as "12a" or a trailing space, and a text
  // of only spaces are all invalid.
  return {anyDigit && !stopped, static_cast<T>(bits)};
}

}  // namespace

bool IsRealText(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t mantissaDigits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++mantissaDigits;
  }
  // Digits are needed on at least one side of the point: "5." and ".5" pass, a lone "." does not.
  if (mantissaDigits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  // Any character left over, a space included, means the text is not a number.
  return i == text.size();
}

std::optional<double> ReadReal(std::string_view text) {
  // The grammar is checked first: from_chars would also take "inf", "nan"
  // and a prefix of the text.
  if (!IsRealText(text)) return std::nullopt;
  std::string_view number = text;
  // from_chars takes no leading plus sign, so it is removed only after the grammar check has
  // accepted it.
  if (number.front() == '+') number.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  // A text that passes the grammar but lies outside a double's range fails here. The project
  // reader's start-time check relies on exactly that difference between IsRealText and ReadReal.
  if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
  return value;
}

std::optional<int32_t> ReadInt(std::string_view text) {
  auto scan = ScanInteger<int32_t>(text);
  if (!scan.valid) return std::nullopt;
  return scan.value;
}

bool IsHexText(std::string_view text) {
  for (char c : text) {
    if (HexDigit(c) < 0) return false;
  }
  return true;
}

TPhoneRead ReadPhone(std::string_view text, size_t firstChars) {
  // The text is cut before scanning, so characters past `firstChars` can never make it invalid.
  auto scan = ScanInteger<int64_t>(text.substr(0, std::min(firstChars, text.size())));
  TPhoneRead phone;
  phone.valid = scan.valid;
  phone.number = scan.value;
  if (scan.valid) phone.text = WriteInt(scan.value);
  return phone;
}

std::string WriteReal(double value) {
  // Enough for the widest double in fixed notation with nine decimals.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 9);
  if (error != std::errc()) return "0.000000000";
  return std::string(buffer, end);
}

std::string WriteHex(uint32_t value) {
  char buffer[16];
  // A 32-bit value has at most eight hexadecimal digits, so the 16-byte buffer always suffices and
  // the error can be ignored.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  (void)error;
  std::string text(buffer, end);
  for (char& c : text) {
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string WriteInt(int64_t value) {
  char buffer[24];
  // A 64-bit value with its sign needs at most 20 characters, which the 24-byte buffer holds.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace tarvok
