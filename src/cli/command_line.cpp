/*
 * Turns option text into checked values for tarvokctl's commands and reports usage errors against
 * the full command path. ParseUnsigned accepts a whole string or nothing. ParseByte and ParseBase
 * build on it, each with its own base and range. The three validators wrap ParseByte, ParseBase
 * and a digit check, so CLI11 rejects bad text with a message, and UsageError prints its message
 * with the path CommandPath builds.
 */
#include "cli/command_line.h"

#include <charconv>
#include <cstdio>

namespace tarvok::cli {
namespace {

std::optional<unsigned> ParseUnsigned(std::string_view text, int base) {
  unsigned value = 0;
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(text.data(), last, value, base);
  // Rejects empty text, a value beyond unsigned, and trailing characters: in "12x" parsing stops
  // at 'x', so end differs from last.
  if (text.empty() || ec != std::errc() || end != last) return std::nullopt;
  return value;
}

bool HasHexPrefix(std::string_view text) { return text.starts_with("0x") || text.starts_with("0X"); }

}  // namespace

std::string CommandPath(const CLI::App& command) {
  std::string path = command.get_name();
  // Walks up to the root, putting each parent's name in front: "write" under "port" under
  // "tarvokctl" gives "tarvokctl port write".
  for (const CLI::App* parent = command.get_parent(); parent; parent = parent->get_parent()) {
    path = parent->get_name() + " " + path;
  }
  return path;
}

int UsageError(const CLI::App& command, const std::string& message) {
  std::fprintf(stderr, "tarvokctl: %s\nTry '%s --help' for more information.\n", message.c_str(),
               CommandPath(command).c_str());
  return kExitUsage;
}

std::optional<uint8_t> ParseByte(std::string_view text) {
  // Hexadecimal needs 0x: "0x1F" gives 31, "1F" fails in base 10 at 'F', "255" passes, "256" fails
  // the range check below.
  auto value = HasHexPrefix(text) ? ParseUnsigned(text.substr(2), 16) : ParseUnsigned(text, 10);
  if (!value || *value > 0xFF) return std::nullopt;
  return static_cast<uint8_t>(*value);
}

std::optional<uint16_t> ParseBase(std::string_view text) {
  // Unlike ParseByte, the text is always hexadecimal: "378" and "0x378" both give 0x378.
  if (HasHexPrefix(text)) text.remove_prefix(2);
  auto value = ParseUnsigned(text, 16);
  if (!value || *value > 0xFFFF) return std::nullopt;
  return static_cast<uint16_t>(*value);
}

CLI::Validator ByteValue() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseByte(text) ? "" : "bad value '" + text + "': 0..255, decimal or hexadecimal with 0x";
      },
      "", "byte");
}

CLI::Validator BaseAddress() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        return ParseBase(text) ? "" : "bad address '" + text + "': hexadecimal 0..FFFF";
      },
      "", "base address");
}

CLI::Validator Digits() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        // Empty text passes, having no character outside the digits; "+49" or a space fails.
        return text.find_first_not_of("0123456789") == std::string::npos
                   ? ""
                   : "telephone numbers are decimal digits without \"+\": '" + text + "'";
      },
      "", "digits");
}

}  // namespace tarvok::cli
