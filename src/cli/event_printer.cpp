/*
 * Collects an event's fields in two forms, a JSON value and readable text, and prints each event
 * as one line: a JSON object, or the time, the event name and key=value pairs. Each EventFields
 * adder appends a field and returns the object, so calls chain. Print writes the event's own
 * fields, then those of the copy mark. The JSON line is built when json output is on or OnJsonLine
 * is set.
 */
#include "cli/event_printer.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "engine/cp1251.h"
#include "engine/datetime.h"

namespace tarvok::cli {

EventFields& EventFields::Text(std::string_view key, std::string_view cp1251) {
  // The JSON value takes the UTF-8 text itself, while the readable form is JsonQuoted's result for
  // it.
  std::string utf8 = Cp1251ToUtf8(cp1251);
  std::string quoted = JsonQuoted(utf8);
  fields_.push_back({std::string(key), std::move(utf8), std::move(quoted)});
  return *this;
}

EventFields& EventFields::Int(std::string_view key, int64_t value) {
  fields_.push_back({std::string(key), value, std::to_string(value)});
  return *this;
}

EventFields& EventFields::Real(std::string_view key, double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  // The JSON number is the printed one, so that both forms agree.
  double shown = value;
  // If parsing fails, shown keeps value; 12.345 with 1 decimal prints "12.3" and stores 12.3.
  std::from_chars(text, text + std::strlen(text), shown);
  fields_.push_back({std::string(key), shown, text});
  return *this;
}

EventFields& EventFields::Hex(std::string_view key, uint32_t value, int digits) {
  char text[16];
  // Pads to `digits`: 0x378 with 4 prints "0x0378", while the JSON keeps the number.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  fields_.push_back({std::string(key), value, text});
  return *this;
}

EventFields& EventFields::Bool(std::string_view key, bool value) {
  fields_.push_back({std::string(key), value, value ? "yes" : "no"});
  return *this;
}

void EventPrinter::MarkAsCopy(std::string_view file, pid_t pid) {
  // Replaces any earlier mark, so only the last call's file and pid appear.
  mark_ = EventFields().Text("copy", file).Int("pid", pid);
}

void EventPrinter::Print(std::string_view event, const EventFields& fields) {
  std::string t = IsoLocalTime(Now());
  const std::vector<EventFields::Field>* lists[] = {&fields.fields_, &mark_.fields_};
  std::string jsonLine;
  if (json_ || OnJsonLine) {
    cli::Json object;
    object["t"] = t;
    object["event"] = event;
    for (const auto* list : lists) {
      for (const auto& f : *list) object[f.key] = f.json;
    }
    jsonLine = JsonLine(object);
  }
  std::string line;
  if (json_) {
    line = jsonLine;
  } else {
    line = t + " " + std::string(event);
    for (const auto* list : lists) {
      for (const auto& f : *list) line += " " + f.key + "=" + f.text;
    }
  }
  line += "\n";
  std::fputs(line.c_str(), out_);
  std::fflush(out_);
  // Called after the line is flushed, with the JSON line even when standard output is readable
  // text.
  if (OnJsonLine) OnJsonLine(jsonLine);
}

std::string IsoLocalTime(double tdatetime) {
  DateTimeParts p = DecodeDateTime(tdatetime);
  char text[40];
  // %06d keeps six digits: 1230 microseconds prints ".001230".
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06d", p.year, p.month, p.day, p.hour,
                p.minute, p.second, p.microsecond);
  return text;
}

}  // namespace tarvok::cli
