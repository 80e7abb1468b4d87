/*
 * Splits a message listing into entries at each "+CMGL: " header, reads the place and status from
 * the header and takes the next non-empty line as the PDU. Entries with a readable header, a
 * received status and a hex PDU line are rebuilt as a plain header and decoded by
 * DecodeDeliverEntry; all others are skipped.
 */
#include "modem/message_listing.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "modem/pdu_codec.h"

namespace tarvok {
namespace {

constexpr std::string_view kHeader = "+CMGL: ";

// A decimal number up to the next comma; the text is advanced past the comma.
std::optional<int> TakeNumber(std::string_view& text) {
  // For "4,1,,23" the first call gives 4 and leaves "1,,23", the second gives 1 and leaves ",23";
  // empty or non-digit text before the comma fails without advancing.
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string_view digits = text.substr(0, comma);
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  text.remove_prefix(comma + 1);
  return value;
}

bool IsHexLine(std::string_view line) {
  if (line.empty()) return false;
  for (char c : line) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

std::vector<TListedMessage> ReadMessageListing(std::string_view answer) {
  std::vector<TListedMessage> messages;
  // Each entry runs from its header to the next header, or to the end; pos moves on before any
  // continue, so the loop always advances.
  for (size_t pos = answer.find(kHeader); pos != std::string_view::npos;) {
    const size_t next = answer.find(kHeader, pos + kHeader.size());
    const std::string_view entry =
        answer.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    pos = next;

    const size_t headerEnd = entry.find_first_of("\r\n");
    if (headerEnd == std::string_view::npos) break;  // cut in its header
    std::string_view fields = entry.substr(kHeader.size(), headerEnd - kHeader.size());
    const auto place = TakeNumber(fields);
    const auto status = TakeNumber(fields);
    const size_t lineStart = entry.find_first_not_of("\r\n", headerEnd);
    const size_t lineEnd =
        lineStart == std::string_view::npos ? lineStart : entry.find_first_of("\r\n", lineStart);
    // A PDU line with no line end after it is complete only if another header follows; in the last
    // entry it means the listing was cut.
    if (lineEnd == std::string_view::npos) {
      if (next == std::string_view::npos) break;  // cut in its PDU line
      continue;
    }
    const std::string_view pdu = entry.substr(lineStart, lineEnd - lineStart);
    if (!place || !status || (*status != 0 && *status != 1) || !IsHexLine(pdu)) continue;
    // The header rebuilt without the optional alpha field, which some modems
    // fill with "" and the decoder does not expect.
    const std::string canonical =
        std::string(kHeader) + std::to_string(*place) + "," + std::to_string(*status) + ",,\r\n" +
        std::string(pdu) + "\r\n";
    // The decoder finds the PDU line by looking for ",," and then the line end, which is why the
    // rebuilt header keeps the empty alpha field.
    TDeliverMessage decoded = DecodeDeliverEntry(canonical);
    messages.push_back({*place, *status, std::move(decoded.text), std::string(pdu), std::move(decoded.sender),
                        decoded.part});
  }
  return messages;
}

}  // namespace tarvok
