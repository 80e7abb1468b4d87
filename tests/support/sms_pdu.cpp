/*
 * Builds and reads short-message units as upper-case hex, two digits per octet, without the codec
 * under test. The builders join a service-centre part, a sender address, fixed protocol octets and
 * user data. The user data is either septets from GsmSeptets packed 7 bits each, or big-endian
 * UCS2 units converted from Windows-1251. ParseSubmitPdu walks the same layout octet by octet
 * through Octet, failing with a reason at the first field that is missing or does not add up.
 * TpduOctets, ListingEntry and Listing wrap built units into the modem's listing reply.
 */
#include "support/sms_pdu.h"

#include <cstdint>
#include <vector>

#include "engine/cp1251.h"

namespace tarvok::test {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Only the low eight bits are written: 0x1F4 gives "F4".
std::string Hex2(unsigned value) { return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]}; }

// Phone digits as semi-octets, each pair reversed and an odd count padded with F: "12345" gives
// "2143F5".
std::string Swap(std::string_view digits) {
  std::string out;
  for (size_t i = 0; i < digits.size(); i += 2) {
    out += i + 1 < digits.size() ? digits[i + 1] : 'F';
    out += digits[i];
  }
  return out;
}

// Reverses Swap and then cuts to `digits`, which drops the F pad: ("2143F5", 5) gives "12345F",
// then "12345". A trailing unpaired digit is ignored.
std::string Unswap(std::string_view semiOctets, size_t digits) {
  std::string out;
  for (size_t i = 0; i + 1 < semiOctets.size(); i += 2) {
    out += semiOctets[i + 1];
    out += semiOctets[i];
  }
  out.resize(std::min(out.size(), digits));
  return out;
}

// The length octet counts digits, not octets: 11 digits give "0B91" followed by 12 semi-octets.
std::string Address(std::string_view digits) { return Hex2(static_cast<unsigned>(digits.size())) + "91" + Swap(digits); }

// Here the length counts octets, the 91 type octet included: 11 digits fill 6 octets, so "07". An
// empty centre gives the bare "00" form.
std::string CentrePart(std::string_view smsc) {
  if (smsc.empty()) return "00";
  return Hex2(static_cast<unsigned>(1 + (smsc.size() + 1) / 2)) + "91" + Swap(smsc);
}

// The GSM default alphabet for the characters of ASCII; the escape table for
// the few that need it.
std::vector<uint8_t> GsmSeptets(std::string_view text) {
  std::vector<uint8_t> out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '@': out.push_back(0x00); break;
      case '$': out.push_back(0x02); break;
      case '_': out.push_back(0x11); break;
      case '[': out.insert(out.end(), {0x1B, 0x3C}); break;
      case '\\': out.insert(out.end(), {0x1B, 0x2F}); break;
      case ']': out.insert(out.end(), {0x1B, 0x3E}); break;
      case '^': out.insert(out.end(), {0x1B, 0x14}); break;
      case '{': out.insert(out.end(), {0x1B, 0x28}); break;
      case '|': out.insert(out.end(), {0x1B, 0x40}); break;
      case '}': out.insert(out.end(), {0x1B, 0x29}); break;
      case '~': out.insert(out.end(), {0x1B, 0x3D}); break;
      default:
        // Other characters keep their ASCII code, except the backquote and everything above 'z',
        // which become '?'. Escaped characters take two septets, so the count can exceed the
        // text's length.
        if (c == '\n' || c == '\r' || (c >= 0x20 && c <= 0x7A && c != '`')) {
          out.push_back(c);
        } else {
          out.push_back('?');
        }
    }
  }
  return out;
}

// Septets are laid into a running word low bits first, and each full octet is written out. "hi"
// (0x68, 0x69) gives E8, then the six bits left give 34, so "E834".
std::string PackSeptets(const std::vector<uint8_t>& septets) {
  std::string hex;
  uint32_t bits = 0;
  int held = 0;
  for (uint8_t s : septets) {
    bits |= static_cast<uint32_t>(s) << held;
    held += 7;
    while (held >= 8) {
      hex += Hex2(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) hex += Hex2(bits & 0xFF);
  return hex;
}

std::optional<unsigned> Octet(std::string_view hex, size_t index) {
  // The index counts octets, so octet 1 is hex digits 2 and 3; input that is too short gives
  // nullopt.
  if (2 * index + 2 > hex.size()) return std::nullopt;
  unsigned value = 0;
  for (size_t i = 2 * index; i < 2 * index + 2; ++i) {
    const char c = hex[i];
    value *= 16;
    if (c >= '0' && c <= '9') {
      value += static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      value += static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;  // upper-case hex only, as the station writes it
    }
  }
  return value;
}

// Septets packed after `headerOctets` octets of user-data header, from the
// next septet boundary (the fill bits are 0).
std::string PackAfterHeader(const std::vector<uint8_t>& header, const std::vector<uint8_t>& septets) {
  std::vector<uint8_t> stream;
  std::string hex;
  uint64_t bits = 0;
  int held = 0;
  for (uint8_t octet : header) {
    bits |= static_cast<uint64_t>(octet) << held;
    held += 8;
  }
  const int headerBits = static_cast<int>(header.size()) * 8;
  // Six header octets are 48 bits, rounded up here to 49, so one zero fill bit precedes the first
  // septet. The header bits already in `bits` stay below that offset.
  held = (headerBits + 6) / 7 * 7;  // fill bits up to a septet
  for (uint8_t s : septets) {
    bits |= static_cast<uint64_t>(s) << held;
    held += 7;
    // Flushing only while 16 bits are held keeps a partial octet in the word; the loop below
    // writes out whatever remains.
    while (held >= 16) {
      hex += Hex2(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  }
  while (held > 0) {
    hex += Hex2(bits & 0xFF);
    bits >>= 8;
    held -= 8;
  }
  return hex;
}

}  // namespace

std::vector<std::string> BuildConcatenatedDeliverPdus(std::string_view text, std::string_view sender, bool ucs2,
                                                      int reference, size_t partChars) {
  std::vector<std::string> pdus;
  // Rounds up: 10 characters with partChars 4 give 3 parts of 4, 4 and 2.
  const size_t total = (text.size() + partChars - 1) / partChars;
  for (size_t i = 0; i < total; ++i) {
    const std::string_view piece = text.substr(i * partChars, partChars);
    // Header length 5, then element 00 of 3 octets: reference, parts in all, and this part's
    // 1-based number, the same fields ParseSubmitPdu reads back.
    const std::vector<uint8_t> header = {0x05, 0x00, 0x03, static_cast<uint8_t>(reference),
                                         static_cast<uint8_t>(total), static_cast<uint8_t>(i + 1)};
    // The first octet differs from the single unit's by 0x40, the bit ParseSubmitPdu reads as a
    // user-data header being present.
    std::string pdu = CentrePart("79169989100") + "44" + Address(sender) + "00" + (ucs2 ? "08" : "00") +
                      "32109041239000";
    if (ucs2) {
      std::string data;
      for (uint8_t octet : header) data += Hex2(octet);
      for (char c : piece) {
        const char32_t unit = Cp1251ToUnicode(static_cast<unsigned char>(c));
        data += Hex2((unit >> 8) & 0xFF) + Hex2(unit & 0xFF);
      }
      // The length octet counts octets, the six of the header included.
      pdu += Hex2(static_cast<unsigned>(data.size() / 2)) + data;
    } else {
      const auto septets = GsmSeptets(piece);
      // In 7-bit coding the length counts septets, and the header with its fill bit takes 49 bits,
      // which is 7 septets.
      pdu += Hex2(static_cast<unsigned>(7 + septets.size())) + PackAfterHeader(header, septets);
    }
    pdus.push_back(pdu);
  }
  return pdus;
}

std::string BuildDeliverPdu(std::string_view text, std::string_view sender, bool ucs2, std::string_view smsc) {
  std::string pdu = CentrePart(smsc) + "04" + Address(sender) + "00" + (ucs2 ? "08" : "00") + "32109041239000";
  if (ucs2) {
    std::string data;
    for (char c : text) {
      const char32_t unit = Cp1251ToUnicode(static_cast<unsigned char>(c));
      data += Hex2((unit >> 8) & 0xFF) + Hex2(unit & 0xFF);
    }
    pdu += Hex2(static_cast<unsigned>(data.size() / 2)) + data;
  } else {
    const auto septets = GsmSeptets(text);
    pdu += Hex2(static_cast<unsigned>(septets.size())) + PackSeptets(septets);
  }
  return pdu;
}

size_t TpduOctets(std::string_view pduHex) {
  const auto centre = Octet(pduHex, 0);
  // The first octet is the centre part's length in octets, and the rest of the string is the unit:
  // a "07" centre in a 30-octet string leaves 22. Unreadable or too short input gives 0.
  if (!centre || pduHex.size() / 2 < 1 + *centre) return 0;
  return pduHex.size() / 2 - 1 - *centre;
}

std::optional<SubmitPdu> ParseSubmitPdu(std::string_view hex, std::string* error) {
  const auto fail = [error](const std::string& why) -> std::optional<SubmitPdu> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (hex.size() % 2 != 0) return fail("odd number of hex digits");
  size_t at = 0;
  const auto next = [&]() { return Octet(hex, at++); };
  SubmitPdu pdu;
  const auto centre = next();
  if (!centre) return fail("no service-centre length");
  if (*centre > 0) {
    const auto type = next();
    if (!type || *type != 0x91) return fail("service-centre type is not 91");
    // The centre length counts the type octet, so the digits take centre minus 1 octets; a
    // trailing F pad is dropped next.
    pdu.smsc = Unswap(hex.substr(2 * at, 2 * (*centre - 1)), 2 * (*centre - 1));
    if (!pdu.smsc.empty() && pdu.smsc.back() == 'F') pdu.smsc.pop_back();
    at += *centre - 1;
  }
  const size_t tpduStart = at;
  const auto first = next();
  if (!first || (*first & 0x03) != 0x01) return fail("not an SMS-SUBMIT");
  // Bits 3 and 4 of the first octet choose the validity field skipped below: 2 takes one octet, 0
  // takes none, and any other value takes seven.
  const unsigned validityFormat = (*first >> 3) & 0x03;
  if (!next()) return fail("no message reference");
  const auto digits = next();
  const auto type = next();
  if (!digits || !type) return fail("no destination");
  if (*type != 0x91) return fail("destination is not international");
  // The digit count rounds up to whole octets: 11 digits take 6.
  pdu.destination = Unswap(hex.substr(2 * at, 2 * ((*digits + 1) / 2)), *digits);
  at += (*digits + 1) / 2;
  if (!next()) return fail("no protocol identifier");
  const auto coding = next();
  if (!coding) return fail("no data coding scheme");
  pdu.dataCoding = static_cast<int>(*coding);
  at += validityFormat == 2 ? 1 : validityFormat == 0 ? 0 : 7;
  const auto length = next();
  if (!length) return fail("no user-data length");
  if (*coding != 0x08) return fail("user data is not UCS2");
  // After the length octet exactly `length` octets must remain, since UCS2 lengths count octets.
  if (hex.size() != 2 * (at + *length)) {
    return fail("user data of " + std::to_string(hex.size() / 2 - std::min(hex.size() / 2, at)) +
                " octets, length octet says " + std::to_string(*length));
  }
  if (*length > 140) return fail("user data of " + std::to_string(*length) + " octets: more than one message holds");
  size_t textOctets = *length;
  if (*first & 0x40) {  // a user-data header first
    const auto headerLength = next();
    if (!headerLength || *headerLength + 1 > *length) return fail("bad user-data header");
    const size_t end = at + *headerLength;
    // Elements are read while an identifier and a size still fit before the header's end. A
    // concatenation element (00, size 3) fills the three fields and other elements are skipped;
    // `at` is then set to the end regardless.
    while (at + 2 <= end) {
      const auto id = next(), size = next();
      if (!id || !size || at + *size > end) return fail("bad user-data header element");
      if (*id == 0x00 && *size == 3) {
        pdu.reference = static_cast<int>(*next());
        pdu.total = static_cast<int>(*next());
        pdu.sequence = static_cast<int>(*next());
      } else {
        at += *size;
      }
    }
    at = end;
    // The header and its own length octet are removed from the text's octet count.
    textOctets -= *headerLength + 1;
  }
  // Each two octets make one UCS2 unit, high octet first, converted back to Windows-1251; units it
  // lacks become '?'. An odd trailing octet is left unread.
  for (size_t i = 0; i < textOctets / 2; ++i) {
    const auto hi = next();
    const auto lo = next();
    if (!hi || !lo) return fail("bad user data");
    const auto byte = UnicodeToCp1251(static_cast<char32_t>((*hi << 8) | *lo));
    pdu.text += byte ? static_cast<char>(*byte) : '?';
  }
  // Counted from the first octet after the centre part, so it matches TpduOctets.
  pdu.tpduLength = hex.size() / 2 - tpduStart;
  return pdu;
}

std::string ListingEntry(int place, int status, const std::string& text, bool ucs2) {
  const std::string pdu = BuildDeliverPdu(text, "79161234567", ucs2);
  // After place and status comes an empty field, then TpduOctets of the built unit on the header
  // line, with the unit itself on the next line.
  return "\r\n+CMGL: " + std::to_string(place) + "," + std::to_string(status) + ",," +
         std::to_string(TpduOctets(pdu)) + "\r\n" + pdu;
}

std::string Listing(const std::vector<std::string>& entries) {
  std::string listing;
  for (const auto& e : entries) listing += e;
  // Entries are joined as they are, each starting with its own CRLF, and the listing ends with a
  // blank line and OK.
  return listing + "\r\n\r\nOK\r\n";
}

}  // namespace tarvok::test
