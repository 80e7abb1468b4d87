#pragma once
// JSON as tarvokctl writes it: nlohmann's objects with their members in the
// order they were added, one object per line.

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace tarvok::cli {

using Json = nlohmann::ordered_json;

// One line without a newline; bytes that are not UTF-8 become U+FFFD.
std::string JsonLine(const Json& value);
// A JSON string of `utf8`, quotes included.
std::string JsonQuoted(std::string_view utf8);
// A real as the files hold it (nine decimals), as a JSON number: an integer
// when whole (-10), else the nine-decimal value (46362.541666667); null when
// not finite.
Json FileReal(double value);

}  // namespace tarvok::cli
