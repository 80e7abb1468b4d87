#pragma once
// One line per event on standard output, readable or as JSON objects:
//   {"t":"2026-12-12T17:55:01.123456","event":"step",...}
// Texts are given in Windows-1251, as the core keeps them, and printed UTF-8.

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_text.h"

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
    std::string key;
    Json json;
    std::string text;  // the readable form
  };
  std::vector<Field> fields_;
};

class EventPrinter {
 public:
  EventPrinter(bool json, FILE* out) : json_(json), out_(out) {}
  void Print(std::string_view event, const EventFields& fields = {});
  bool Json() const { return json_; }
  // Every line from now on ends with "copy" (the program file) and "pid", so
  // that the lines of a copy a station started can be told from its own.
  void MarkAsCopy(std::string_view file, pid_t pid);
  // Gets every event as the JSON line --json prints (without the newline),
  // whichever form standard output has; for the MQTT bridge's event topic.
  std::function<void(const std::string& jsonLine)> OnJsonLine;

 private:
  bool json_;
  FILE* out_;
  EventFields mark_;
};

// Local time as ISO 8601 with microseconds: 2026-12-12T17:55:01.123456.
std::string IsoLocalTime(double tdatetime);

}  // namespace tarvok::cli
