#pragma once
// The tagged-line text of ".rtp" and ".gsm" files: lines, fields and the
// encodings of field values. Pure functions; numbers are read and written the
// same whatever the process locale says.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

// Tags of the seven line types.
inline constexpr std::string_view kTagStep = "SH00f#|";
inline constexpr std::string_view kTagLoop = "Lf0f0#|";
inline constexpr std::string_view kTagBase = "P00ff#|";
inline constexpr std::string_view kTagMask = "MsKf0#|";
inline constexpr std::string_view kTagComPort = "Cfabf#|";
inline constexpr std::string_view kTagAction = "Smcf#|";
inline constexpr std::string_view kTagDefault = "defd#|";

// The reader's limits: at most this many fields of a line, each cut to this
// many characters.
inline constexpr size_t kMaxFields = 8;
inline constexpr size_t kMaxFieldLength = 255;

struct TFileLine {
  int number = 0;  // 1-based, as an editor counts lines
  std::string text;
};

// CR LF, a lone LF and a lone CR each end a line; a NUL byte ends the text.
// A final line end does not open another line.
std::vector<TFileLine> SplitLines(std::string_view bytes);

struct TLineFields {
  std::array<std::string, kMaxFields> field;  // missing fields are empty
  size_t count = 0;                           // fields found, the tag included, at most kMaxFields
  const std::string& Tag() const { return field[0]; }
  const std::string& operator[](size_t index) const { return field[index]; }
};

// Splits at spaces (0x20 only; runs count as one); fields beyond the eighth
// are dropped and longer fields are cut.
TLineFields SplitFields(std::string_view line);

// ---- Readers; nullopt when the text is not in the encoding ----

// Decimal floating point with "." as separator, optional sign and exponent;
// nullopt also for a number beyond the range of a double ("1e999").
std::optional<double> ReadReal(std::string_view text);
// Whether `text` is written as ReadReal reads numbers, whatever its size.
bool IsRealText(std::string_view text);
// Signed 32-bit decimal; "$", "0x" or "0X" after the sign selects hexadecimal
// digits (up to 32 bits, taken as two's complement).
std::optional<int32_t> ReadInt(std::string_view text);
// True when every character is a hexadecimal digit (an empty text too), i.e.
// when HexValue does not fall back.
bool IsHexText(std::string_view text);

struct TPhoneRead {
  bool valid = false;   // the characters were entirely one number
  int64_t number = 0;   // as far as the characters form one; 0 when they do not begin with one
  std::string text;     // decimal text of `number` when valid, else empty
};
// The first `firstChars` characters of `text` read as a signed 64-bit
// integer: leading spaces, one sign, decimal digits or the "$"/"0x" forms.
TPhoneRead ReadPhone(std::string_view text, size_t firstChars);

// ---- Writers ----
std::string WriteReal(double value);     // "%.9f"
std::string WriteHex(uint32_t value);    // "%x", upper-case digits
std::string WriteInt(int64_t value);     // "%d"
// Every line followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace tarvok
