/*
 * Writes JSON text by hand: JsonString quotes and escapes a string, JsonNumber prints a double,
 * and JsonObject appends pairs to its text, each adder writing the key through Key and then the
 * value. Bytes other than quotes, backslashes and control characters pass through unchanged, so
 * UTF-8 is copied as is.
 */
#include "cli/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvok::cli {

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string JsonNumber(double value) {
  // NaN and infinities have no JSON form, so they print as null.
  if (!std::isfinite(value)) return "null";
  char buffer[64];
  // to_chars writes the shortest text that reads back to the same double: 0.1 prints "0.1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)ec;
  return std::string(buffer, end);
}

void JsonObject::Key(std::string_view key) {
  // Text beyond one character means a pair came before, so a comma separates them.
  if (text_.size() > 1) text_ += ',';
  text_ += JsonString(key);
  text_ += ':';
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view utf8) {
  Key(key);
  text_ += JsonString(utf8);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, int64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonObject& JsonObject::AddNumber(std::string_view key, double value) {
  Key(key);
  text_ += JsonNumber(value);
  return *this;
}

JsonObject& JsonObject::Add(std::string_view key, bool value) {
  Key(key);
  text_ += value ? "true" : "false";
  return *this;
}

JsonObject& JsonObject::AddRaw(std::string_view key, std::string_view json) {
  Key(key);
  // The value is appended as given, unchecked.
  text_ += json;
  return *this;
}

}  // namespace tarvok::cli
