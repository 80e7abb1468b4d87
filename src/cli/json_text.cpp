/*
 * Serializes values as tarvokctl's one-line JSON, and turns a real into the JSON number that its
 * nine-decimal file text reads back as.
 */
#include "cli/json_text.h"

#include <charconv>

#include "cli/step_text.h"

namespace tarvok::cli {

std::string JsonLine(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string JsonQuoted(std::string_view utf8) { return JsonLine(Json(std::string(utf8))); }

Json FileReal(double value) {
  std::string text = NineDecimals(value);
  if (text == "null") return nullptr;
  if (text.find('.') == std::string::npos) {
    int64_t whole = 0;
    std::from_chars(text.data(), text.data() + text.size(), whole);
    return whole;
  }
  double rounded = 0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  return rounded;
}

}  // namespace tarvok::cli
