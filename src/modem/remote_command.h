#pragma once
// The command a short message carries: the access prefix "Qel", "+", then
// "d" with three characters (data lines), "c" with three characters (control
// lines) and "R" with four characters (a program file to open) in any order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

inline constexpr std::string_view kAccessPrefix = "Qel";

struct TRemoteCommand {
  std::optional<uint32_t> data;     // new state of the data flag word
  std::optional<uint32_t> control;  // new state of the control flag word
  std::string programFile;          // "R0001.rtp"; empty = none
  bool operator==(const TRemoteCommand&) const = default;
};

// nullopt when the text before its first "+" is not exactly the prefix.
// A field that is not a valid integer (see ParseInteger) leaves its word out;
// a missing "d" or "c" reads the first three characters after the "+".
std::optional<TRemoteCommand> ParseRemoteCommand(std::string_view text);

// Optional leading blanks, an optional sign, then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X"; nullopt for anything
// else, an empty text included, and for decimal values outside 32 bits.
std::optional<int32_t> ParseInteger(std::string_view text);

}  // namespace tarvok
