#include "modem/pdu_codec.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "engine/cp1251.h"
#include "engine/helpers.h"

namespace tarvok {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// Upper-case hex of at least `width` digits.
std::string Hex(uint32_t value, size_t width) {
  std::string out;
  do {
    out.insert(out.begin(), kHexDigits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (out.size() < width) out.insert(0, width - out.size(), '0');
  return out;
}

// Like substr, but a start past the end gives an empty text instead of throwing.
std::string_view Slice(std::string_view text, size_t start, size_t count) {
  if (start >= text.size()) return {};
  return text.substr(start, count);
}

enum class Alphabet { kGsm7, kEightBit, kUcs2 };

// The alphabet bits of a data coding scheme. Reserved codings read as the
// default alphabet, as GSM asks of a receiver. Compressed text is passed on as
// 8-bit data: we cannot decompress it, and unpacking it as septets would only
// produce noise.
Alphabet AlphabetOf(uint32_t dcs) {
  if ((dcs & 0x80) == 0) {  // general data coding and automatic deletion
    if (dcs & 0x20) return Alphabet::kEightBit;
    switch ((dcs >> 2) & 0x3) {
      case 1: return Alphabet::kEightBit;
      case 2: return Alphabet::kUcs2;
      default: return Alphabet::kGsm7;
    }
  }
  switch (dcs >> 4) {
    case 0xE: return Alphabet::kUcs2;  // message waiting, store, UCS2
    case 0xF: return (dcs & 0x04) ? Alphabet::kEightBit : Alphabet::kGsm7;
    default: return Alphabet::kGsm7;  // message waiting 7-bit, reserved groups
  }
}

// The GSM default alphabet; 0x1B is the escape to the extension table.
constexpr std::array<char16_t, 128> kGsmDefault = {
    u'@', 0x00A3, u'$', 0x00A5, 0x00E8, 0x00E9, 0x00F9, 0x00EC,
    0x00F2, 0x00C7, u'\n', 0x00D8, 0x00F8, u'\r', 0x00C5, 0x00E5,
    0x0394, u'_', 0x03A6, 0x0393, 0x039B, 0x03A9, 0x03A0, 0x03A8,
    0x03A3, 0x0398, 0x039E, 0x001B, 0x00C6, 0x00E6, 0x00DF, 0x00C9,
    u' ', u'!', u'"', u'#', 0x00A4, u'%', u'&', u'\'',
    u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
    u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    0x00A1, u'A', u'B', u'C', u'D', u'E', u'F', u'G',
    u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W',
    u'X', u'Y', u'Z', 0x00C4, 0x00D6, 0x00D1, 0x00DC, 0x00A7,
    0x00BF, u'a', u'b', u'c', u'd', u'e', u'f', u'g',
    u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w',
    u'x', u'y', u'z', 0x00E4, 0x00F6, 0x00F1, 0x00FC, 0x00E0,
};

constexpr uint32_t kEscape = 0x1B;

std::optional<char32_t> GsmExtension(uint32_t code) {
  switch (code) {
    case 0x0A: return U'\f';
    case 0x14: return U'^';
    case 0x28: return U'{';
    case 0x29: return U'}';
    case 0x2F: return U'\\';
    case 0x3C: return U'[';
    case 0x3D: return U'~';
    case 0x3E: return U']';
    case 0x40: return U'|';
    case 0x65: return U'\u20AC';
    default: return std::nullopt;
  }
}

char ToCp1251OrQuestion(char32_t c) {
  const auto b = UnicodeToCp1251(c);
  return b ? static_cast<char>(*b) : '?';
}

// Septets to text. An escape before a code the extension table lacks shows
// that code's default character, as GSM asks; a lone escape at the end, or an
// escape before another escape (a further table we do not know), is a space.
std::string GsmToCp1251(const std::string& septets) {
  std::string out;
  out.reserve(septets.size());
  for (size_t i = 0; i < septets.size(); ++i) {
    const auto code = static_cast<uint32_t>(septets[i]);
    if (code != kEscape) {
      out += ToCp1251OrQuestion(kGsmDefault[code]);
      continue;
    }
    if (i + 1 == septets.size()) {
      out += ' ';
      break;
    }
    const auto next = static_cast<uint32_t>(septets[++i]);
    if (next == kEscape) {
      out += ' ';
    } else if (const auto ext = GsmExtension(next)) {
      out += ToCp1251OrQuestion(*ext);
    } else {
      out += ToCp1251OrQuestion(kGsmDefault[next]);
    }
  }
  return out;
}

// Exactly `count` septets from the octets at the start of `hex`, least
// significant bit first; octets missing from the text read as 0.
std::string UnpackSeptets(std::string_view hex, size_t count) {
  const auto octet = [hex](size_t i) { return HexValue(Slice(hex, 2 * i, 2), 0); };
  std::string septets;
  septets.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const size_t bit = 7 * k;
    const size_t shift = bit % 8;
    uint32_t value = octet(bit / 8) >> shift;
    if (shift > 1) value |= octet(bit / 8 + 1) << (8 - shift);
    septets += static_cast<char>(value & 0x7F);
  }
  return septets;
}

std::string OctetsToBytes(std::string_view hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(HexValue(hex.substr(i, 2), 0));
  }
  return out;
}

// The PDU line of a listed entry: the line after the ",," header, up to its
// CR. A listing cut off without the CR still yields its line, to the end.
std::optional<std::string_view> PduLine(std::string_view entry) {
  const size_t commas = entry.find(",,");
  if (commas == std::string_view::npos) return std::nullopt;
  size_t start = commas + 2;
  if (const size_t lf = entry.find('\n', start); lf != std::string_view::npos) {
    start = lf + 1;
  }
  const size_t cr = entry.find('\r', start);
  return entry.substr(start, cr == std::string_view::npos ? cr : cr - start);
}

}  // namespace

std::string SwapSemiOctets(std::string_view digits) {
  std::string out;
  out.reserve(digits.size() + 1);
  size_t i = 0;
  for (; i + 1 < digits.size(); i += 2) {
    out += digits[i + 1];
    out += digits[i];
  }
  if (i < digits.size()) {
    out += 'F';
    out += digits[i];
  }
  return out;
}

std::string EncodeUcs2(std::string_view text) {
  std::string out = Hex(static_cast<uint32_t>(2 * text.size()), 2);
  out.reserve(out.size() + 4 * text.size());
  for (char ch : text) out += Hex(Cp1251ToUnicode(static_cast<unsigned char>(ch)), 4);
  return out;
}

std::string DecodeUcs2(std::string_view hex) {
  // No group of four digits reaches this, so it marks a non-hex character.
  constexpr uint32_t kNotHex = 0xFFFFFFFF;
  std::string out;
  for (size_t i = 0; i + 4 <= hex.size(); i += 4) {
    const uint32_t unit = HexValue(hex.substr(i, 4), kNotHex);
    if (unit == kNotHex) break;
    out += unit == 0 ? '?' : ToCp1251OrQuestion(unit);
  }
  return out;
}

int TpduLength(std::string_view text, std::string_view defaultPhone) {
  return static_cast<int>(8 + (defaultPhone.size() + 1) / 2 + 2 * text.size());
}

namespace {

bool IsDigits(std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; }

// SMS-SUBMIT with a relative validity period, message reference left to the
// modem, international destination, UCS2, validity A8 (two days); `header`
// is the user-data header of a part, empty for a whole message.
std::string SubmitUnit(std::string_view text, std::string_view smscNumber, std::string_view phone,
                       const std::string& header) {
  std::string pdu;
  if (smscNumber.empty()) {
    pdu = "00";  // the modem takes the centre stored on the SIM
  } else {
    pdu = Hex(static_cast<uint32_t>(1 + (smscNumber.size() + 1) / 2), 2) + "91" + SwapSemiOctets(smscNumber);
  }
  pdu += header.empty() ? "11" : "51";  // 0x40: the user data starts with a header
  pdu += "00";
  pdu += Hex(static_cast<uint32_t>(phone.size()), 2);
  pdu += "91";
  pdu += SwapSemiOctets(phone);
  pdu += "0008A8";
  const std::string units = EncodeUcs2(text).substr(2);
  pdu += Hex(static_cast<uint32_t>(header.size() / 2 + units.size() / 2), 2);
  pdu += header;
  pdu += units;
  return pdu;
}

// The concatenation element of a user-data header (8- or 16-bit reference).
std::optional<TConcatenation> ConcatenationOf(std::string_view header) {
  size_t at = 0;
  const auto octet = [header](size_t i) { return static_cast<int>(HexValue(Slice(header, 2 * i, 2), 0)); };
  const size_t octets = header.size() / 2;
  while (at + 2 <= octets) {
    const int id = octet(at), length = octet(at + 1);
    const size_t data = at + 2;
    if (data + static_cast<size_t>(length) > octets) break;
    if (id == 0x00 && length == 3) return TConcatenation{octet(data), octet(data + 1), octet(data + 2)};
    if (id == 0x08 && length == 4) {
      return TConcatenation{octet(data) * 256 + octet(data + 1), octet(data + 2), octet(data + 3)};
    }
    at = data + static_cast<size_t>(length);
  }
  return std::nullopt;
}

}  // namespace

std::string BuildSubmitPdu(std::string_view text, std::string_view smscNumber,
                           std::string_view defaultPhone) {
  return SubmitUnit(text, smscNumber, defaultPhone, {});
}

TSubmitMessage BuildSubmitMessage(std::string_view text, std::string_view smscNumber, std::string_view phone,
                                  uint8_t reference) {
  TSubmitMessage message;
  if (phone.empty()) {
    message.error = "no destination number";
  } else if (!IsDigits(phone) || phone.size() > kMaxAddressDigits) {
    message.error = "the destination number is not 1 to 20 digits";
  } else if (!IsDigits(smscNumber) || smscNumber.size() > kMaxAddressDigits) {
    message.error = "the service-centre number is not up to 20 digits";
  } else if (text.empty()) {
    message.error = "the text is empty";
  }
  if (!message.error.empty()) return message;

  const auto part = [&](std::string_view piece, const std::string& header) {
    TSubmitPart made;
    made.pdu = SubmitUnit(piece, smscNumber, phone, header);
    made.tpduLength = static_cast<int>(made.pdu.size() / 2 - 1 - HexValue(made.pdu.substr(0, 2), 0));
    return made;
  };
  if (text.size() <= kUcs2MessageChars) {
    message.parts.push_back(part(text, {}));
    return message;
  }
  const size_t kept = std::min(text.size(), kUcs2PartChars * kMaxMessageParts);
  message.droppedChars = text.size() - kept;
  const size_t total = (kept + kUcs2PartChars - 1) / kUcs2PartChars;
  for (size_t i = 0; i < total; ++i) {
    const std::string header = "050003" + Hex(reference, 2) + Hex(static_cast<uint32_t>(total), 2) +
                               Hex(static_cast<uint32_t>(i + 1), 2);
    message.parts.push_back(part(text.substr(i * kUcs2PartChars, kUcs2PartChars), header));
  }
  return message;
}

std::string DecodeListedMessage(std::string_view entry) { return DecodeDeliverEntry(entry).text; }

TDeliverMessage DecodeDeliverEntry(std::string_view entry) {
  TDeliverMessage message;
  const auto line = PduLine(entry);
  if (!line) return message;
  // 1-based positions, as the fields are laid out in the PDU; a pair missing
  // from the line reads as 0.
  const auto field = [line](size_t pos) { return HexValue(Slice(*line, pos - 1, 2), 0); };

  // Service centre, then the first TPDU octet, the sender (its length counts
  // digits), protocol identifier, coding scheme and the 7-octet time stamp.
  const size_t smscLength = field(1);
  const bool hasHeader = (field(2 * smscLength + 3) & 0x40) != 0;
  const size_t senderDigits = field(2 * smscLength + 5);
  const size_t p = 2 * smscLength + 9 + 2 * ((senderDigits + 1) / 2);
  message.sender = std::string(Slice(*line, 2 * smscLength + 4, p - 1 - (2 * smscLength + 4)));
  const uint32_t dcs = field(p + 2);
  const size_t udl = field(p + 18);
  if (udl == 0) return message;
  const size_t dataStart = p + 19;  // 0-based index of position p+20
  // The header's octets, its length octet included.
  const size_t headerOctets = hasHeader ? 1 + field(p + 20) : 0;
  if (hasHeader) message.part = ConcatenationOf(Slice(*line, dataStart + 2, 2 * (headerOctets - 1)));

  switch (AlphabetOf(dcs)) {
    case Alphabet::kUcs2:
    case Alphabet::kEightBit: {
      if (headerOctets >= udl) return message;
      const std::string_view data = Slice(*line, dataStart + 2 * headerOctets, 2 * (udl - headerOctets));
      message.text = AlphabetOf(dcs) == Alphabet::kUcs2 ? DecodeUcs2(data) : OctetsToBytes(data);
      return message;
    }
    case Alphabet::kGsm7:
      break;
  }
  // The header fills whole septets (with fill bits); the text follows them.
  const size_t headerSeptets = (headerOctets * 8 + 6) / 7;
  if (headerSeptets >= udl) return message;
  const size_t octets = (udl * 7 + 7) / 8;
  const std::string septets = UnpackSeptets(Slice(*line, dataStart, 2 * octets), udl);
  message.text = GsmToCp1251(septets.substr(headerSeptets));
  return message;
}

}  // namespace tarvok
