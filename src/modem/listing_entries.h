#pragma once
// A message listing ("AT+CMGL=4" answer) entry by entry, with what the poll
// cycle does not need: the sender and the service centre's time stamp of a
// received message. For tools that show a listing and say what they could
// not read (`tarvokctl pdu decode-listing`).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

struct TListingEntry {
  std::string_view text;      // from its "+CMGL: " header up to the next one
  std::optional<int> place;   // nullopt when the header cannot be read
  std::optional<int> status;
  std::string_view pdu;       // the hex line after the header; empty when cut
};

// The entries in listing order; nothing before the first header.
std::vector<TListingEntry> SplitListing(std::string_view answer);

struct TDeliverHeader {
  std::string sender;  // "+" and digits for an international number, the name of an alphanumeric one
  std::string sentAt;  // the service centre's time stamp: "2023-01-09T14:32:09+03:00"
};

// The header of an SMS-DELIVER PDU line (with its service-centre part);
// nullopt when the line is too short to hold one.
std::optional<TDeliverHeader> ReadDeliverHeader(std::string_view pdu);

}  // namespace tarvok
