#pragma once
// One line per event on standard output, readable or as JSON objects:
//   {"t":"2026-12-12T17:55:01.123456","event":"step",...}
// Texts are given in Windows-1251, as the core keeps them, and printed UTF-8.

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/json.h"

namespace tarvok::cli {

class EventFields {
 public:
  EventFields& Text(std::string_view key, std::string_view cp1251);
  EventFields& Int(std::string_view key, int64_t value);
  EventFields& Real(std::string_view key, double value, int decimals);
  EventFields& Hex(std::string_view key, uint32_t value, int digits);
  EventFields& Bool(std::string_view key, bool value);

 private:
  friend class EventPrinter;
  struct Field {
    std::string key, json, text;  // the JSON value, and the readable form
  };
  std::vector<Field> fields_;
};

class EventPrinter {
 public:
  EventPrinter(bool json, FILE* out) : json_(json), out_(out) {}
  void Print(std::string_view event, const EventFields& fields = {});
  bool Json() const { return json_; }

 private:
  bool json_;
  FILE* out_;
};

// Local time as ISO 8601 with microseconds: 2026-12-12T17:55:01.123456.
std::string IsoLocalTime(double tdatetime);

}  // namespace tarvok::cli
