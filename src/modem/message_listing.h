#pragma once
// The messages of a listing answered to "AT+CMGL=4", as the poll cycle reads
// them (and `tarvokctl pdu decode-listing` shows them).

#include <string>
#include <string_view>
#include <vector>

namespace tarvok {

struct TListedMessage {
  int place = 0;   // storage place, the n of "AT+CMGD=n"
  int status = 0;  // 0 received unread, 1 received read
  std::string text;  // Windows-1251
  bool operator==(const TListedMessage&) const = default;
};

// Every received message (status 0 or 1) in listing order, whatever its
// place. Stored outgoing messages (status 2, 3) are left out, and so is an
// entry whose PDU line has not arrived whole: a listing cut short yields only
// the messages before the cut.
std::vector<TListedMessage> ReadMessageListing(std::string_view answer);

}  // namespace tarvok
