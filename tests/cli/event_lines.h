#pragma once
// The event lines of `tarvokctl run` and `serve`, read back from either form
// and held against the one list of events and fields both forms print:
//   --json:   {"t":"2026-12-12T17:55:01.123456","event":"port","register":"data","address":888,"value":176}
//   readable: 2026-12-12T17:55:01.123456 port register="data" address=0x0378 value=0xB0

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok::test {

struct EventValue {
  enum Kind { kText, kNumber, kBool };
  Kind kind = kText;
  std::string text;  // a text unquoted; a number or a truth value as printed
};

struct EventLine {
  std::string t, event;
  std::vector<std::pair<std::string, EventValue>> fields;  // in printed order, without the copy's mark
  // The mark that ends each line of a copy a station started: its program
  // file and process id; empty and 0 on the station's own lines.
  std::string copy;
  int64_t pid = 0;

  const EventValue* Find(std::string_view key) const {
    for (const auto& [k, v] : fields) {
      if (k == key) return &v;
    }
    return nullptr;
  }
  std::string Text(std::string_view key) const {
    const EventValue* v = Find(key);
    return v && v->kind == EventValue::kText ? v->text : "<no text " + std::string(key) + ">";
  }
  // A number printed in decimal (JSON) or as 0x.. (readable), read as one.
  std::optional<int64_t> Int(std::string_view key) const {
    const EventValue* v = Find(key);
    if (!v || v->kind != EventValue::kNumber) return std::nullopt;
    std::string_view s = v->text;
    int base = 10;
    if (s.starts_with("0x")) {
      s.remove_prefix(2);
      base = 16;
    }
    int64_t value = 0;
    auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
  }
  std::optional<bool> Bool(std::string_view key) const {
    const EventValue* v = Find(key);
    if (!v || v->kind != EventValue::kBool) return std::nullopt;
    return v->text == "true" || v->text == "yes";
  }
};

namespace event_lines_detail {

inline void AppendUtf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A JSON string at `s[i]` (the opening quote); `i` ends past the closing one.
inline std::optional<std::string> ReadString(std::string_view s, size_t& i) {
  if (i >= s.size() || s[i] != '"') return std::nullopt;
  std::string out;
  for (++i; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      ++i;
      return out;
    }
    if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;  // must be escaped
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= s.size()) return std::nullopt;
    switch (s[i]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case '/': out += '/'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'u': {
        uint32_t code = 0;
        if (i + 4 >= s.size()) return std::nullopt;
        auto [end, error] = std::from_chars(s.data() + i + 1, s.data() + i + 5, code, 16);
        if (error != std::errc() || end != s.data() + i + 5) return std::nullopt;
        AppendUtf8(out, code);
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  return std::nullopt;
}

inline bool IsNumber(std::string_view s) {
  if (s.empty()) return false;
  double value = 0;
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  return error == std::errc() && end == s.data() + s.size() && !s.starts_with('+');
}

}  // namespace event_lines_detail

// One line of --json output: a flat JSON object whose first two members are
// "t" and "event" (texts) and whose other values are texts, numbers or
// truth values; nullopt when it is anything else.
inline std::optional<EventLine> ParseJsonEvent(std::string_view s) {
  using namespace event_lines_detail;
  std::vector<std::pair<std::string, EventValue>> members;
  size_t i = 0;
  if (s.empty() || s[i++] != '{') return std::nullopt;
  for (;;) {
    auto key = ReadString(s, i);
    if (!key || i >= s.size() || s[i++] != ':') return std::nullopt;
    EventValue value;
    if (i < s.size() && s[i] == '"') {
      auto text = ReadString(s, i);
      if (!text) return std::nullopt;
      value.text = *text;
    } else {
      size_t end = s.find_first_of(",}", i);
      if (end == std::string_view::npos) return std::nullopt;
      value.text = std::string(s.substr(i, end - i));
      i = end;
      if (value.text == "true" || value.text == "false") {
        value.kind = EventValue::kBool;
      } else if (IsNumber(value.text)) {
        value.kind = EventValue::kNumber;
      } else {
        return std::nullopt;
      }
    }
    members.emplace_back(std::move(*key), std::move(value));
    if (i >= s.size()) return std::nullopt;
    if (s[i] == '}') break;
    if (s[i++] != ',') return std::nullopt;
  }
  if (i + 1 != s.size() || members.size() < 2) return std::nullopt;
  const auto& [tKey, t] = members[0];
  const auto& [eventKey, event] = members[1];
  if (tKey != "t" || t.kind != EventValue::kText || eventKey != "event" || event.kind != EventValue::kText ||
      event.text.empty()) {
    return std::nullopt;
  }
  EventLine e;
  e.t = t.text;
  e.event = event.text;
  e.fields.assign(members.begin() + 2, members.end());
  return e;
}

// One readable line: the time, the event, then key=value pairs, a text value
// as a JSON string, a number in decimal or 0x.. hexadecimal, a truth value as
// yes or no.
inline std::optional<EventLine> ParseTextEvent(std::string_view s) {
  using namespace event_lines_detail;
  EventLine e;
  size_t space = s.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  e.t = std::string(s.substr(0, space));
  size_t i = space + 1;
  size_t end = s.find(' ', i);
  e.event = std::string(s.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
  if (e.event.empty()) return std::nullopt;
  i = end;
  while (i != std::string_view::npos && i < s.size()) {
    if (s[i++] != ' ') return std::nullopt;
    size_t equals = s.find('=', i);
    if (equals == std::string_view::npos || equals == i) return std::nullopt;
    std::string key(s.substr(i, equals - i));
    i = equals + 1;
    EventValue value;
    if (i < s.size() && s[i] == '"') {
      auto text = ReadString(s, i);
      if (!text) return std::nullopt;
      value.text = *text;
    } else {
      size_t stop = s.find(' ', i);
      value.text = std::string(s.substr(i, stop == std::string_view::npos ? std::string_view::npos : stop - i));
      i = stop;
      std::string_view v = value.text;
      if (v == "yes" || v == "no") {
        value.kind = EventValue::kBool;
      } else if (IsNumber(v) || (v.starts_with("0x") && v.size() > 2 &&
                                 v.find_first_not_of("0123456789ABCDEF", 2) == std::string_view::npos)) {
        value.kind = EventValue::kNumber;
      } else {
        return std::nullopt;
      }
    }
    e.fields.emplace_back(std::move(key), std::move(value));
  }
  return e;
}

// Every event and its fields in printed order, with their kinds.
inline const std::map<std::string, std::vector<std::pair<std::string, EventValue::Kind>>>& EventFieldTable() {
  using K = EventValue::Kind;
  static const std::map<std::string, std::vector<std::pair<std::string, K>>> table = {
      {"step",
       {{"number", K::kNumber}, {"register", K::kText}, {"pattern", K::kNumber}, {"due", K::kText},
        {"latency_us", K::kNumber}}},
      {"port", {{"register", K::kText}, {"address", K::kNumber}, {"value", K::kNumber}}},
      {"caption", {{"text", K::kText}}},
      {"log", {{"text", K::kText}}},
      {"message", {{"title", K::kText}, {"text", K::kText}}},
      {"input", {{"on", K::kNumber}, {"off", K::kNumber}}},
      {"modem-send", {{"text", K::kText}}},
      {"modem-read", {{"text", K::kText}}},
      {"open", {{"file", K::kText}, {"folder", K::kText}, {"started", K::kBool}}},
      {"mqtt-command", {{"topic", K::kText}, {"payload", K::kText}}},
      {"exit", {{"status", K::kNumber}}},
      {"dropped", {{"steps", K::kNumber}}},
  };
  return table;
}

// "2026-12-12T17:55:01.123456" read as seconds since the epoch, taking the
// fields as they stand (no zone applied); nullopt when not in that form.
inline std::optional<double> IsoSeconds(std::string_view t) {
  if (t.size() != 26) return std::nullopt;
  for (size_t i = 0; i < t.size(); ++i) {
    char want = i == 4 || i == 7 ? '-' : i == 10 ? 'T' : i == 13 || i == 16 ? ':' : i == 19 ? '.' : '#';
    if (want == '#' ? !(t[i] >= '0' && t[i] <= '9') : t[i] != want) return std::nullopt;
  }
  auto n = [&](size_t at, size_t length) {
    int value = 0;
    std::from_chars(t.data() + at, t.data() + at + length, value);
    return value;
  };
  std::tm parts{};
  parts.tm_year = n(0, 4) - 1900;
  parts.tm_mon = n(5, 2) - 1;
  parts.tm_mday = n(8, 2);
  parts.tm_hour = n(11, 2);
  parts.tm_min = n(14, 2);
  parts.tm_sec = n(17, 2);
  if (parts.tm_mon > 11 || parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_hour > 23 || parts.tm_min > 59 ||
      parts.tm_sec > 60) {
    return std::nullopt;
  }
  return static_cast<double>(timegm(&parts)) + n(20, 6) / 1e6;
}

// Reads one printed line in the given form and holds it against the table:
// a known event, exactly its fields in order and of their kinds (then, on a
// copy's line, "copy" and "pid"), an ISO local time with microseconds. Fails
// the test and returns nullopt when it is not.
inline std::optional<EventLine> ReadEvent(const std::string& line, bool json) {
  std::optional<EventLine> e = json ? ParseJsonEvent(line) : ParseTextEvent(line);
  if (!e) {
    ADD_FAILURE() << "not an event line: " << line;
    return std::nullopt;
  }
  size_t n = e->fields.size();
  if (n >= 2 && e->fields[n - 2].first == "copy" && e->fields[n - 2].second.kind == EventValue::kText &&
      e->fields[n - 1].first == "pid" && e->Int("pid") > 0) {
    e->copy = e->fields[n - 2].second.text;
    e->pid = *e->Int("pid");
    e->fields.resize(n - 2);
  }
  if (!IsoSeconds(e->t)) ADD_FAILURE() << "\"t\" is not ISO local time with microseconds: " << line;
  auto known = EventFieldTable().find(e->event);
  if (known == EventFieldTable().end()) {
    ADD_FAILURE() << "unknown event: " << line;
    return std::nullopt;
  }
  bool fits = e->fields.size() == known->second.size();
  for (size_t i = 0; fits && i < e->fields.size(); ++i) {
    fits = e->fields[i].first == known->second[i].first && e->fields[i].second.kind == known->second[i].second;
  }
  if (!fits) ADD_FAILURE() << "fields do not fit the \"" << e->event << "\" event: " << line;
  if (e->event == "step" && !IsoSeconds(e->Text("due"))) ADD_FAILURE() << "due is not ISO local time: " << line;
  return fits ? e : std::nullopt;
}

// All the lines as events; a line that is none fails the test and is left out.
inline std::vector<EventLine> ReadEvents(const std::vector<std::string>& lines, bool json) {
  std::vector<EventLine> events;
  for (const std::string& line : lines) {
    if (auto e = ReadEvent(line, json)) events.push_back(*e);
  }
  return events;
}

inline std::vector<EventLine> OfKind(const std::vector<EventLine>& events, std::string_view kind) {
  std::vector<EventLine> found;
  for (const EventLine& e : events) {
    if (e.event == kind) found.push_back(e);
  }
  return found;
}

}  // namespace tarvok::test
