#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// SMS in PDU mode: building the outgoing message and reading the ones the modem
// lists. Pure text processing; text is Windows-1251 bytes, telephone numbers
// are plain digit strings without "+", and hex is written upper case.
namespace tarvok {

// Digits in pairs, each pair second digit first; an odd last digit d becomes
// "F" then d. "12345678901" -> "2143658709F1".
std::string SwapSemiOctets(std::string_view digits);

// User-data length (2 per character, hex, at least two digits) followed by one
// UCS2 unit per byte of text. "Ab" -> "0400410062".
std::string EncodeUcs2(std::string_view text);

// Four hex digits per character back to Windows-1251; "?" for a character the
// code page cannot hold and for U+0000. Decoding stops at a non-hex character;
// an incomplete last group is dropped.
std::string DecodeUcs2(std::string_view hex);

// The octet count the modem expects in "AT+CMGS=<n>": the PDU without the
// service-centre part.
int TpduLength(std::string_view text, std::string_view defaultPhone);

// An SMS-SUBMIT of text in UCS2 to defaultPhone (international number). An
// empty smscNumber leaves the choice of service centre to the SIM. One unit as
// it is, unchecked: BuildSubmitMessage checks and splits.
std::string BuildSubmitPdu(std::string_view text, std::string_view smscNumber,
                           std::string_view defaultPhone);

// What one message can hold in UCS2: whole, and per part of a concatenated
// message (its 6-octet header takes three characters' room).
inline constexpr size_t kUcs2MessageChars = 70;
inline constexpr size_t kUcs2PartChars = 67;
inline constexpr size_t kMaxMessageParts = 6;
inline constexpr size_t kMaxAddressDigits = 20;

struct TSubmitPart {
  std::string pdu;     // the hex line, service-centre part included
  int tpduLength = 0;  // the n of "AT+CMGS=n" for this line
};

struct TSubmitMessage {
  std::vector<TSubmitPart> parts;  // empty when the text cannot be sent
  std::string error;               // why not, when parts is empty
  size_t droppedChars = 0;         // characters past the last part, left out
};

// The units that carry `text` to `phone`: one SMS-SUBMIT when it fits, else
// a concatenated message (user-data header, 8-bit `reference`) of up to
// kMaxMessageParts parts, the rest of a longer text cut off. Refuses an empty
// text, an empty destination, and numbers that are not 1 to 20 digits.
TSubmitMessage BuildSubmitMessage(std::string_view text, std::string_view smscNumber,
                                  std::string_view phone, uint8_t reference);

// A received SMS-DELIVER read from one listing entry: its text (a user-data
// header skipped), the sender's address field as it stands in the unit, and,
// for a part of a concatenated message, which part of which.
struct TConcatenation {
  int reference = 0;
  int total = 0;
  int sequence = 0;
  bool operator==(const TConcatenation&) const = default;
};
struct TDeliverMessage {
  std::string text;
  std::string sender;
  std::optional<TConcatenation> part;
};
TDeliverMessage DecodeDeliverEntry(std::string_view entry);

// The text of one message from the "AT+CMGL=4" answer, starting at its
// "+CMGL: " header; empty when the entry has no PDU or no user data.
// 8-bit data messages come back as their octets, unchanged; a user-data
// header is skipped.
std::string DecodeListedMessage(std::string_view entry);

}  // namespace tarvok
