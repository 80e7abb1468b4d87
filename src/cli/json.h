#pragma once
// A small writer for one-line JSON objects, enough for the tool's output.
// Strings given to it are UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvok::cli {

std::string JsonString(std::string_view utf8);
// Shortest text that reads back as the same double; integers without ".0".
std::string JsonNumber(double value);

class JsonObject {
 public:
  JsonObject& Add(std::string_view key, std::string_view utf8);
  JsonObject& Add(std::string_view key, const char* utf8) { return Add(key, std::string_view(utf8)); }
  JsonObject& Add(std::string_view key, int64_t value);
  JsonObject& Add(std::string_view key, int value) { return Add(key, int64_t{value}); }
  JsonObject& Add(std::string_view key, uint32_t value) { return Add(key, int64_t{value}); }
  JsonObject& AddNumber(std::string_view key, double value);
  JsonObject& Add(std::string_view key, bool value);
  // `json` is already JSON text (an array or a nested object).
  JsonObject& AddRaw(std::string_view key, std::string_view json);
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

}  // namespace tarvok::cli
