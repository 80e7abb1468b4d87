#pragma once
// Short messages as a phone network would carry them, built and read here
// apart from the codec under test: SMS-DELIVER units for the fake modem's
// store, and a strict reader of the SMS-SUBMIT units the station sends.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvok::test {

// An SMS-DELIVER line with its service-centre part, `text` (Windows-1251) in
// the GSM 7-bit default alphabet (characters it lacks become "?") or in UCS2.
std::string BuildDeliverPdu(std::string_view text, std::string_view sender, bool ucs2,
                            std::string_view smsc = "79169989100");

// The parts of a concatenated SMS-DELIVER (8-bit reference): `partChars`
// characters each, with a user-data header.
std::vector<std::string> BuildConcatenatedDeliverPdus(std::string_view text, std::string_view sender, bool ucs2,
                                                      int reference, size_t partChars);

// The octets after the service-centre part, as "+CMGL" and "AT+CMGS" count them.
size_t TpduOctets(std::string_view pduHex);

struct SubmitPdu {
  std::string smsc;         // digits; empty for the "00" form
  std::string destination;  // digits
  int dataCoding = 0;
  std::string text;         // Windows-1251
  size_t tpduLength = 0;    // octets after the service-centre part
  // A part of a concatenated message: its 8-bit reference, parts in all, and
  // which part; 0 when the unit has no user-data header.
  int reference = 0, total = 0, sequence = 0;
};

// Reads an SMS-SUBMIT line; nullopt, with the reason in `error`, when it is
// not one or its lengths do not add up.
std::optional<SubmitPdu> ParseSubmitPdu(std::string_view hex, std::string* error = nullptr);

// One received message as "AT+CMGL=4" lists it in PDU mode, and a whole
// listing with its final "OK".
std::string ListingEntry(int place, int status, const std::string& text, bool ucs2 = false);
std::string Listing(const std::vector<std::string>& entries);

}  // namespace tarvok::test
