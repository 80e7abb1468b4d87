#include "modem/pdu_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/sms_pdu.h"

namespace tarvok {
namespace {

constexpr char kSmsc[] = "07919761989901F0";       // centre 79169989100
constexpr char kSender[] = "0B919701214365F7";     // 11 digits, international
constexpr char kTimeStamp[] = "32109041239000";    // 7 octets

// Packs septets the way a sender does: a bit accumulator, least significant
// bit first, written out as upper-case hex octets.
std::string PackSeptets(const std::vector<uint8_t>& septets) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  uint32_t bits = 0;
  int held = 0;
  const auto emit = [&](uint32_t octet) {
    hex += kDigits[(octet >> 4) & 0xF];
    hex += kDigits[octet & 0xF];
  };
  for (uint8_t s : septets) {
    bits |= static_cast<uint32_t>(s & 0x7F) << held;
    held += 7;
    while (held >= 8) {
      emit(bits & 0xFF);
      bits >>= 8;
      held -= 8;
    }
  }
  if (held > 0) emit(bits);
  return hex;
}

std::string Hex2(size_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// One message as "AT+CMGL=4" lists it. `udlAndData` is the user-data length
// followed by the user data, as hex.
std::string Entry(const std::string& dcs, const std::string& udlAndData,
                  const std::string& smsc = kSmsc, const std::string& sender = kSender) {
  const std::string tpdu = "04" + sender + "00" + dcs + kTimeStamp + udlAndData;
  return "+CMGL: 3,1,," + std::to_string(tpdu.size() / 2) + "\r\n" + smsc + tpdu + "\r\n";
}

std::string Gsm7Entry(const std::vector<uint8_t>& septets, const std::string& dcs = "00") {
  return Entry(dcs, Hex2(septets.size()) + PackSeptets(septets));
}

std::vector<uint8_t> Septets(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

TEST(PduCodecTest, SwapSemiOctets) {
  EXPECT_EQ(SwapSemiOctets("12345678901"), "2143658709F1");
  EXPECT_EQ(SwapSemiOctets("1234"), "2143");
  EXPECT_EQ(SwapSemiOctets("7"), "F7");
  EXPECT_EQ(SwapSemiOctets(""), "");
}

TEST(PduCodecTest, EncodeUcs2) {
  struct Case {
    std::string text, hex;
  };
  const Case cases[] = {
      {"Ab", "0400410062"},
      {"", "00"},
      {"\x01\x09", "0400010009"},           // control bytes keep their own code
      {"\xEF\xC0\xFF", "06043F0410044F"},  // п А я
      {"\x88\xB9", "0420AC2116"},           // € №
      {"\x96\xAB\xA1\xA8", "08201300AB040E0401"},  // – « Ў Ё
      {"\x98", "020098"},                   // undefined in the code page
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeUcs2(c.text), c.hex) << c.hex;
}

TEST(PduCodecTest, DecodeUcs2) {
  struct Case {
    std::string hex, text;
  };
  const Case cases[] = {
      {"0041043F", "A\xEF"},
      {"20AC2116", "\x88\xB9"},
      {"00ab043f", "\xAB\xEF"},  // lower case is read too
      {"00410", "A"},            // incomplete last group dropped
      {"0000", "?"},
      {"4E2D0041", "?A"},        // not in the code page
      {"D83DDE00", "??"},        // surrogate pair: one unit each
      {"00410G420042", "A"},     // a non-hex character stops the decoding
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeUcs2(c.hex), c.text) << c.hex;
}

TEST(PduCodecTest, Ucs2RoundTripsEveryByteButNul) {
  for (int b = 1; b < 256; ++b) {
    const std::string text(1, static_cast<char>(b));
    const std::string hex = EncodeUcs2(text);
    ASSERT_EQ(hex.size(), 6u);
    EXPECT_EQ(DecodeUcs2(hex.substr(2)), text) << "byte " << b;
  }
}

TEST(PduCodecTest, BuildSubmitPdu) {
  EXPECT_EQ(BuildSubmitPdu("Ab", "98765432109", "12345678901"),
            "07918967452301F9"
            "11000B912143658709F1" "0008A8" "0400410062");
  EXPECT_EQ(TpduLength("Ab", "12345678901"), 18);
  // Without a centre only its length octet, 00, is sent.
  EXPECT_EQ(BuildSubmitPdu("Ab", "", "12345678901"),
            "00" "11000B912143658709F1" "0008A8" "0400410062");
}

TEST(PduCodecTest, TpduLengthCountsTheOctetsAfterTheCentre) {
  EXPECT_EQ(TpduLength("Hello", "12345678901"), 24);
  struct Case {
    std::string text, smsc, phone;
  };
  const Case cases[] = {
      {"", "98765432109", "12345678901"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "9876543210", "1234567890"},
      {"x", "", "123"},
  };
  for (const auto& c : cases) {
    const std::string pdu = BuildSubmitPdu(c.text, c.smsc, c.phone);
    const size_t centreOctets = 1 + (c.smsc.empty() ? 0 : 1 + (c.smsc.size() + 1) / 2);
    EXPECT_EQ(static_cast<size_t>(TpduLength(c.text, c.phone)), pdu.size() / 2 - centreOctets)
        << pdu;
  }
}

TEST(PduCodecTest, DecodesSevenBitExamples) {
  EXPECT_EQ(DecodeListedMessage(Entry("00", "03F8BC1E")), "xyz");
  EXPECT_EQ(DecodeListedMessage(Entry("00", "0861F1985C369FD1")), "abcdefgh");
}

TEST(PduCodecTest, EmptyWhenThereIsNoMessage) {
  EXPECT_EQ(DecodeListedMessage(""), "");
  EXPECT_EQ(DecodeListedMessage("+CMGL: 3,1,24\r\n" + std::string(kSmsc) + "0400"), "");
  EXPECT_EQ(DecodeListedMessage("\r\nOK\r\n"), "");
  EXPECT_EQ(DecodeListedMessage(Entry("08", "00")), "");  // no user data
}

// The same user data, 00 41, under each coding scheme: UCS2 gives "A",
// 8-bit the two octets, 7-bit the septets 00 and 02 ("@$").
TEST(PduCodecTest, CodingSchemeSelectsTheAlphabet) {
  struct Case {
    std::string dcs, text;
  };
  const std::string eightBit("\0A", 2);
  const Case cases[] = {
      {"00", "@$"},      {"08", "A"},        {"04", eightBit},
      {"18", "A"},       {"14", eightBit},   {"10", "@$"},   // with a class
      {"0C", "@$"},                                           // reserved alphabet
      {"24", eightBit},  {"2C", eightBit},                    // compressed
      {"48", "A"},       {"44", eightBit},   {"40", "@$"},   // automatic deletion
      {"C0", "@$"},      {"D8", "@$"},       {"E0", "A"},    // message waiting
      {"F1", "@$"},      {"F0", "@$"},       {"F4", eightBit}, {"F6", eightBit},
      {"80", "@$"},      {"B8", "@$"},                        // reserved groups
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeListedMessage(Entry(c.dcs, "020041")), c.text) << "DCS " << c.dcs;
  }
}

TEST(PduCodecTest, EightBitOctetsPassUnchanged) {
  EXPECT_EQ(DecodeListedMessage(Entry("04", "04C0FF4198")), "\xC0\xFF" "A\x98");
}

TEST(PduCodecTest, ClassOneSevenBitMessage) {
  EXPECT_EQ(DecodeListedMessage(Gsm7Entry(Septets("Relay 3 on"), "F1")), "Relay 3 on");
}

TEST(PduCodecTest, SevenBitUsesTheGsmAlphabet) {
  // A command with "$": septet 02, not byte 02.
  EXPECT_EQ(DecodeListedMessage(Gsm7Entry({'Q', 'e', 'l', '+', 'd', 0x02, 'F', 'F'})),
            "Qel+d$FF");

  struct Case {
    std::vector<uint8_t> septets;
    std::string text;
  };
  const Case cases[] = {
      {{0x00, 0x11, 0x24, 0x5F}, "@_\xA4\xA7"},  // @ _ ¤ §
      {{0x01, 0x04, 0x10, 0x5B}, "????"},        // £ è Δ Ä: not in the code page
      {{0x0D, 0x0A}, "\r\n"},
      {{0x1B, 0x3C, 0x1B, 0x3E, 0x1B, 0x65}, "[]\x88"},  // [ ] €
      {{0x1B, 0x14, 0x1B, 0x28, 0x1B, 0x29, 0x1B, 0x2F, 0x1B, 0x3D, 0x1B, 0x40},
       "^{}\\~|"},
      {{0x1B, 0x0A}, "\f"},
      {{0x1B, 0x41, 'b'}, "Ab"},  // unknown extension: the default character
      {{0x1B, 0x1B, 'b'}, " b"},  // escape to an unknown table
      {{'a', 0x1B}, "a "},        // lone escape at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecodeListedMessage(Gsm7Entry(c.septets)), c.text)
        << testing::PrintToString(c.septets);
  }
}

// Field positions move with the centre length and the sender's digit count.
TEST(PduCodecTest, FieldsFollowTheAddressLengths) {
  const std::string smscs[] = {kSmsc, "00", "0491214365"};
  const std::string senders[] = {kSender, "0A919701214365", "05812143F5", "00D0"};
  for (const auto& smsc : smscs) {
    for (const auto& sender : senders) {
      EXPECT_EQ(DecodeListedMessage(Entry("08", "0400410062", smsc, sender)), "Ab")
          << smsc << " " << sender;
    }
  }
}

TEST(PduCodecTest, LongMessagesDecodeWhole) {
  std::string cyrillic;
  for (int i = 0; i < 70; ++i) cyrillic += static_cast<char>(0xC0 + i % 64);
  EXPECT_EQ(DecodeListedMessage(Entry("08", EncodeUcs2(cyrillic))), cyrillic);

  std::string latin;
  for (int i = 0; i < 160; ++i) latin += "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
  EXPECT_EQ(DecodeListedMessage(Gsm7Entry(Septets(latin))), latin);
}

TEST(PduCodecTest, LineEndings) {
  const std::string entry = Entry("08", "0400410062");
  // The listing cut off before the line's CR.
  EXPECT_EQ(DecodeListedMessage(entry.substr(0, entry.size() - 2)), "Ab");
  // Following entries of the listing are not read.
  EXPECT_EQ(DecodeListedMessage(entry + Entry("08", "020042") + "\r\nOK\r\n"), "Ab");
  // No LF after the header: the line starts right after ",,".
  EXPECT_EQ(DecodeListedMessage(",," + std::string(kSmsc) + "04" + kSender + "0008" +
                                kTimeStamp + "0400410062"),
            "Ab");
}

TEST(PduCodecTest, UserDataCutShort) {
  EXPECT_EQ(DecodeListedMessage(Entry("08", "0A00410042004")), "AB");
  EXPECT_EQ(DecodeListedMessage(Entry("04", "0541424")), "AB");
  // Missing 7-bit octets read as 0: "x", then septets 01 (£) and 00 (@).
  EXPECT_EQ(DecodeListedMessage(Entry("00", "03F8")), "x?@");
  EXPECT_EQ(DecodeListedMessage(Entry("00", "05")), "@@@@@");
}

// What cannot be sent is refused; what fits one message is one unit; a
// longer text is a concatenated message of up to six parts, each a unit the
// network takes (at most 140 octets of user data), the rest cut off.
TEST(PduCodecTest, SubmitMessagesAreRefusedOrSplit) {
  const std::string twenty(20, '7');
  struct Case {
    std::string text, phone, smsc;
    std::string error;
    size_t parts, dropped;
  };
  const Case cases[] = {
      {"Ab", "12345678901", "79169989100", "", 1, 0},
      {std::string(70, 'x'), "12345678901", "", "", 1, 0},
      {std::string(71, 'x'), "12345678901", "", "", 2, 0},
      {std::string(128, 'x'), twenty, "79169989100", "", 2, 0},
      {std::string(402, 'x'), "12345678901", "", "", 6, 0},
      {std::string(403, 'x'), "12345678901", "", "", 6, 1},
      {"Ab", "", "79169989100", "no destination number", 0, 0},
      {"Ab", twenty + "1", "", "the destination number is not 1 to 20 digits", 0, 0},
      {"Ab", "+12345", "", "the destination number is not 1 to 20 digits", 0, 0},
      {"Ab", "12345", twenty + "1", "the service-centre number is not up to 20 digits", 0, 0},
      {"", "12345678901", "", "the text is empty", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " characters to " + c.phone);
    const TSubmitMessage message = BuildSubmitMessage(c.text, c.smsc, c.phone, 0x2A);
    EXPECT_EQ(message.error, c.error);
    ASSERT_EQ(message.parts.size(), c.parts);
    EXPECT_EQ(message.droppedChars, c.dropped);
    std::string joined;
    for (size_t i = 0; i < message.parts.size(); ++i) {
      std::string error;
      const auto pdu = test::ParseSubmitPdu(message.parts[i].pdu, &error);
      ASSERT_TRUE(pdu) << error << " in " << message.parts[i].pdu;
      EXPECT_EQ(static_cast<size_t>(message.parts[i].tpduLength), pdu->tpduLength);
      EXPECT_EQ(pdu->destination, c.phone);
      EXPECT_EQ(pdu->smsc, c.smsc);
      if (c.parts > 1) {
        EXPECT_EQ(pdu->reference, 0x2A);
        EXPECT_EQ(pdu->total, static_cast<int>(c.parts));
        EXPECT_EQ(pdu->sequence, static_cast<int>(i + 1));
      }
      joined += pdu->text;
    }
    if (c.error.empty()) {
      EXPECT_EQ(joined, c.text.substr(0, c.text.size() - c.dropped));
    }
  }
  // One that fits is the unit BuildSubmitPdu makes.
  EXPECT_EQ(BuildSubmitMessage("Ab", "98765432109", "12345678901", 0).parts[0].pdu,
            BuildSubmitPdu("Ab", "98765432109", "12345678901"));
}

// A user-data header is skipped, and a concatenation element read (the
// 7-bit form is read by the poll cycle's tests of concatenated messages).
TEST(PduCodecTest, UserDataHeaderIsSkipped) {
  const std::string header = "050003" "2A" "03" "02";
  // UCS2: the header's octets count in the length.
  const std::string ucs2 = Entry("08", Hex2(6 + 4) + header + "00410062");
  // The first octet after the centre: SMS-DELIVER with a user-data header.
  const auto withHeader = [](std::string entry) {
    entry.replace(entry.find("\r\n") + 2 + 16, 2, "44");
    return entry;
  };
  const TDeliverMessage a = DecodeDeliverEntry(withHeader(ucs2));
  EXPECT_EQ(a.text, "Ab");
  EXPECT_EQ(a.part, (TConcatenation{0x2A, 3, 2}));
  EXPECT_EQ(a.sender, kSender);
  EXPECT_EQ(DecodeListedMessage(withHeader(ucs2)), "Ab");
  // Without the header flag the same octets are text, as before.
  EXPECT_FALSE(DecodeDeliverEntry(ucs2).part);
}

}  // namespace
}  // namespace tarvok
