/*
 * Parses a modem's listing of stored messages and the head of one message's hex PDU. SplitListing
 * cuts the answer at each "+CMGL: " header. It reads the place and status numbers from the header
 * line, and keeps the following line as the PDU only when that line is all hex digits.
 * ReadDeliverHeader takes such a PDU and returns its sender and its service-centre stamp, written
 * as date, time and zone offset.
 */
#include "modem/listing_entries.h"

#include <cctype>
#include <charconv>
#include <cstdio>

#include "engine/helpers.h"

namespace tarvok {
namespace {

constexpr std::string_view kHeader = "+CMGL: ";

// Only a non-empty field that is a number to its last character passes: " 3" or "3 " gives
// nullopt, so a malformed header leaves place or status unset rather than wrong.
std::optional<int> Number(std::string_view digits) {
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

bool IsHex(std::string_view text) {
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  // Empty text counts as not hex, so a blank line gives no PDU.
  return !text.empty();
}

// Two semi-octets, low digit first: "21" is 12.
int SwappedDecimal(std::string_view pair) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : 0; };
  // A non-digit, such as a filler nibble, counts as 0.
  return digit(pair[1]) * 10 + digit(pair[0]);
}

// The GSM default alphabet where it agrees with ASCII; "?" elsewhere.
char GsmAsAscii(unsigned septet) {
  if (septet == 0x20 || septet == 0x21 || septet == 0x22 || septet == 0x23) return static_cast<char>(septet);
  if ((septet >= 0x25 && septet <= 0x3F) || (septet >= 0x41 && septet <= 0x5A) || (septet >= 0x61 && septet <= 0x7A)) {
    return static_cast<char>(septet);
  }
  return '?';
}

}  // namespace

std::vector<TListingEntry> SplitListing(std::string_view answer) {
  std::vector<TListingEntry> entries;
  for (size_t pos = answer.find(kHeader); pos != std::string_view::npos;) {
    const size_t next = answer.find(kHeader, pos + kHeader.size());
    TListingEntry entry;
    // An entry runs from its header to the next header or to the end of the answer, so whatever
    // follows the last message stays in the last entry's text.
    entry.text = answer.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    pos = next;
    const size_t headerEnd = entry.text.find_first_of("\r\n");
    std::string_view fields = entry.text.substr(kHeader.size(), headerEnd == std::string_view::npos
                                                                     ? std::string_view::npos
                                                                     : headerEnd - kHeader.size());
    const size_t first = fields.find(',');
    if (first != std::string_view::npos) {
      // For a header line "3,1,,24", place is 3 and status is 1.
      entry.place = Number(fields.substr(0, first));
      const size_t second = fields.find(',', first + 1);
      if (second != std::string_view::npos) entry.status = Number(fields.substr(first + 1, second - first - 1));
    }
    if (headerEnd != std::string_view::npos) {
      const size_t lineStart = entry.text.find_first_not_of("\r\n", headerEnd);
      // Blank lines after the header are skipped, and a PDU line must end in a line break to be
      // kept.
      const size_t lineEnd =
          lineStart == std::string_view::npos ? lineStart : entry.text.find_first_of("\r\n", lineStart);
      if (lineEnd != std::string_view::npos && IsHex(entry.text.substr(lineStart, lineEnd - lineStart))) {
        entry.pdu = entry.text.substr(lineStart, lineEnd - lineStart);
      }
    }
    // An entry is kept even when no field could be read.
    entries.push_back(entry);
  }
  return entries;
}

std::optional<TDeliverHeader> ReadDeliverHeader(std::string_view pdu) {
  // Octet i of the line; the lengths below are checked before any is read.
  auto octet = [pdu](size_t i) { return static_cast<unsigned>(HexValue(pdu.substr(2 * i, 2), 0)); };
  if (pdu.size() < 2) return std::nullopt;
  const size_t smscOctets = octet(0);
  // `at` is the octet that gives the sender's length in digits.
  size_t at = 1 + smscOctets + 1;  // past the service centre and the first TPDU octet
  // The sender's length and type octets must both be present before they are read.
  if (pdu.size() < 2 * (at + 2)) return std::nullopt;
  const size_t senderDigits = octet(at);
  const unsigned senderType = octet(at + 1);
  const size_t senderOctets = (senderDigits + 1) / 2;
  // Example: a 7-octet centre gives at = 9, and 11 sender digits take 6 octets, so the stamp
  // starts at octet 9 + 2 + 6 + 2 = 19.
  const size_t stampAt = at + 2 + senderOctets + 2;  // past protocol identifier and coding scheme
  if (pdu.size() < 2 * (stampAt + 7)) return std::nullopt;

  TDeliverHeader header;
  const std::string_view address = pdu.substr(2 * (at + 2), 2 * senderOctets);
  if ((senderType & 0x70) == 0x50) {
    // Alphanumeric: GSM septets packed into the octets; the length counts
    // semi-octets, so it gives the septets as 4 * digits / 7.
    const size_t septets = senderDigits * 4 / 7;
    for (size_t i = 0; i < septets; ++i) {
      const size_t bit = i * 7;
      unsigned value = octet(at + 2 + bit / 8) >> (bit % 8);
      // Septet i starts at bit 7i. When it starts above bit 1 of an octet, it spills into the next
      // octet, whose low bits are shifted up to fill it. Example: septet 1 is octet 0 shifted
      // right by 7, joined with octet 1 shifted left by 1.
      if (bit % 8 > 1 && bit / 8 + 1 < senderOctets) value |= octet(at + 2 + bit / 8 + 1) << (8 - bit % 8);
      header.sender += GsmAsAscii(value & 0x7F);
    }
  } else {
    if ((senderType & 0x70) == 0x10) header.sender = "+";
    for (size_t i = 0; i < senderDigits; ++i) {
      // The digits are swapped within each octet, and a filler that is not a digit is dropped.
      const char c = address[i % 2 == 0 ? i + 1 : i - 1];
      if (std::isdigit(static_cast<unsigned char>(c))) header.sender += c;
    }
  }

  const std::string_view stamp = pdu.substr(2 * stampAt, 14);
  // The zone in quarter hours; bit 3 of its first (swapped) digit is the sign.
  const unsigned zoneOctet = octet(stampAt + 6);
  const bool west = (zoneOctet & 0x08) != 0;
  // Example: the zone text "80" is octet 0x80, which gives 0 * 10 + 8 = 8 quarters and prints
  // "+02:00".
  const int quarters = static_cast<int>((zoneOctet & 0x07) * 10 + (zoneOctet >> 4));
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", 2000 + SwappedDecimal(stamp.substr(0, 2)),
                SwappedDecimal(stamp.substr(2, 2)), SwappedDecimal(stamp.substr(4, 2)),
                SwappedDecimal(stamp.substr(6, 2)), SwappedDecimal(stamp.substr(8, 2)),
                SwappedDecimal(stamp.substr(10, 2)), west ? '-' : '+', quarters / 4, quarters % 4 * 15);
  header.sentAt = text;
  return header;
}

}  // namespace tarvok
