#pragma once
// The messages of a listing answered to "AT+CMGL=4", as the poll cycle reads
// them (and `tarvokctl pdu decode-listing` shows them).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modem/pdu_codec.h"

namespace tarvok {

struct TListedMessage {
  int place = 0;   // storage place, the n of "AT+CMGD=n"
  int status = 0;  // 0 received unread, 1 received read
  std::string text;  // Windows-1251
  std::string pdu;   // the PDU line as listed: with the place, what tells one message from another
  std::string sender;  // the sender's address field, hex as in the unit
  std::optional<TConcatenation> part;  // set for a part of a concatenated message
  bool operator==(const TListedMessage&) const = default;
};

// Every received message (status 0 or 1) in listing order, whatever its
// place. Stored outgoing messages (status 2, 3) are left out, and so is an
// entry whose PDU line has not arrived whole: a listing cut short yields only
// the messages before the cut.
std::vector<TListedMessage> ReadMessageListing(std::string_view answer);

}  // namespace tarvok
