#pragma once

#include <string>
#include <string_view>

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
// empty smscNumber leaves the choice of service centre to the SIM.
std::string BuildSubmitPdu(std::string_view text, std::string_view smscNumber,
                           std::string_view defaultPhone);

// The text of one message from the "AT+CMGL=4" answer, starting at its
// "+CMGL: " header; empty when the entry has no PDU or no user data.
// 8-bit data messages come back as their octets, unchanged.
std::string DecodeListedMessage(std::string_view entry);

}  // namespace tarvok
