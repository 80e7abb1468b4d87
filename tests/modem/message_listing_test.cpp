// The listing of stored messages and the command a message carries.

#include "modem/message_listing.h"

#include <gtest/gtest.h>

#include "support/sms_pdu.h"
#include "modem/remote_command.h"

namespace tarvok {
namespace {

using test::Listing;
using test::ListingEntry;

// What the tests compare: place, status and text.
struct Seen {
  int place = 0, status = 0;
  std::string text;
  // The defaulted comparison checks place, status and text in turn, so two vectors of Seen match
  // only entry by entry and in the same order.
  bool operator==(const Seen&) const = default;
  friend void PrintTo(const Seen& s, std::ostream* os) { *os << s.place << "," << s.status << ":" << s.text; }
};
// Keeps just place, status and text of each message ReadMessageListing returns, in its order, so
// fields such as the PDU, sender or part never affect these comparisons.
std::vector<Seen> Read(std::string_view listing) {
  std::vector<Seen> seen;
  for (const TListedMessage& m : ReadMessageListing(listing)) seen.push_back({m.place, m.status, m.text});
  return seen;
}

TEST(MessageListingTest, ReadsReceivedMessagesAtAnyPlace) {
  const std::string listing = Listing({ListingEntry(1, 0, "first"), ListingEntry(3, 1, "\xCF\xF0\xE8", true),
                                       ListingEntry(4, 2, "outgoing"), ListingEntry(5, 0, "Qel+d$FF")});
  // The status-2 entry at place 4 is absent: only statuses 0 and 1 come back, and the places 1, 3
  // and 5 keep their gaps. The bytes at place 3 must return unchanged.
  const std::vector<Seen> expected = {
      {1, 0, "first"}, {3, 1, "\xCF\xF0\xE8"}, {5, 0, "Qel+d$FF"}};
  EXPECT_EQ(Read(listing), expected);
}

TEST(MessageListingTest, EntriesThatDidNotArriveWholeAreLeftOut) {
  const std::string first = ListingEntry(1, 0, "one"), second = ListingEntry(2, 1, "two");
  const std::vector<Seen> one = {{1, 0, "one"}};
  struct Case {
    std::string listing;
    std::vector<Seen> messages;
  };
  // Each case follows one whole entry with a cut or absent one; the reader keeps what came whole
  // and drops the rest without failing.
  const Case cases[] = {
      {first + second.substr(0, second.size() - 4), one},  // cut in the PDU line
      {first + "\r\n+CMGL: 2,1,,2", one},                  // cut in the header
      {first + "\r\n+CMGL: 2,1,,2\r\n", one},              // no PDU line yet
      {first + "\r\n", one},
      {"\r\n+CMGL: 2,1,,2\r\nOK\r\n", {}},                 // no PDU line at all
      {"\r\nOK\r\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.listing), c.messages) << c.listing;
}

TEST(MessageListingTest, AlphaFieldAndMalformedHeaders) {
  const std::string pdu = test::BuildDeliverPdu("hi", "79161234567", false);
  const std::vector<Seen> hi = {{7, 0, "hi"}};
  // An empty quoted field before the length still reads.
  EXPECT_EQ(Read("\r\n+CMGL: 7,0,\"\",20\r\n" + pdu + "\r\n\r\nOK\r\n"), hi);
  // A header with a quoted status word and a plain text line instead of a PDU gives no message.
  EXPECT_EQ(Read("\r\n+CMGL: 7,\"REC UNREAD\",\"+7916\",,\"24/01/01\"\r\nhi\r\n\r\nOK\r\n"),
            std::vector<Seen>{});
  // A place that is not a number drops the entry here, while SplitListing keeps it with no place.
  EXPECT_EQ(Read("\r\n+CMGL: x,0,,20\r\n" + pdu + "\r\n"), std::vector<Seen>{});
}

TEST(MessageListingTest, PartsOfAConcatenatedMessage) {
  // Twelve bytes in parts of five give 5 + 5 + 2, hence three parts under reference 200.
  const auto parts = test::BuildConcatenatedDeliverPdus("\xCF\xF0\xE8\xE2\xE5\xF2 world", "79161234567", true, 200, 5);
  ASSERT_EQ(parts.size(), 3u);
  std::string listing;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Each header gives the part's TPDU octet count as its length, at places 1 to 3.
    listing += "\r\n+CMGL: " + std::to_string(i + 1) + ",0,," + std::to_string(test::TpduOctets(parts[i])) +
               "\r\n" + parts[i];
  }
  const auto messages = ReadMessageListing(listing + "\r\n\r\nOK\r\n");
  ASSERT_EQ(messages.size(), 3u);
  const std::string texts[] = {"\xCF\xF0\xE8\xE2\xE5", "\xF2 wor", "ld"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].text, texts[i]);
    EXPECT_EQ(messages[i].pdu, parts[i]);
    EXPECT_EQ(messages[i].sender, messages[0].sender);
    // Parts are not joined here: each keeps reference 200, total 3 and its own sequence i + 1.
    EXPECT_EQ(messages[i].part, (TConcatenation{200, 3, static_cast<int>(i + 1)}));
  }
}

TEST(RemoteCommandTest, Commands) {
  struct Case {
    std::string text;
    std::optional<TRemoteCommand> command;
  };
  // "Qel+" must open the text with that case; "d" and "c" may come in either order; a bare "R"
  // name gains ".rtp"; "c-1" reads as 0xFFFFFFFF; a value that is not a whole number leaves only
  // its own field empty.
  const Case cases[] = {
      {"Qel+d255c000R0001", TRemoteCommand{255u, 0u, "R0001.rtp"}},
      {"Qel+d12c3", TRemoteCommand{std::nullopt, 3u, ""}},  // "12c" is no number
      {"Qel+c0x1d$FF", TRemoteCommand{255u, 1u, ""}},
      {"Qel+dx1Fc-1", TRemoteCommand{31u, 0xFFFFFFFFu, ""}},
      {"Qel+d 7", TRemoteCommand{7u, std::nullopt, ""}},
      {"Qel+123", TRemoteCommand{123u, 123u, ""}},  // without "d" and "c": the first three
      {"Qel+R12", TRemoteCommand{std::nullopt, std::nullopt, "R12.rtp"}},
      {"Qel+", TRemoteCommand{}},
      {"Qel+d1+c2", TRemoteCommand{std::nullopt, 2u, ""}},  // "1+c" is no number
      {"qel+d255", std::nullopt},
      {"Qel d255", std::nullopt},
      {"XQel+d255", std::nullopt},
      {"Qel", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseRemoteCommand(c.text), c.command) << c.text;
}

TEST(RemoteCommandTest, ValidIntegers) {
  struct Case {
    std::string text;
    std::optional<int32_t> value;
  };
  // Leading spaces and a sign are allowed, and "$", "x", "X", "0x" or "0X" mark hexadecimal;
  // "$FFFFFFFF" wraps to -1, but more than 32 bits, decimal past the int32 range, trailing
  // characters or bare "ff" give nothing.
  const Case cases[] = {
      {"255", 255},          {"  12", 12},          {"+7", 7},           {"-1", -1},
      {"$ff", 255},          {"x1F", 31},           {"X10", 16},         {"0x1a", 26},
      {"0X1A", 26},          {"-$10", -16},         {"$FFFFFFFF", -1},   {"0", 0},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt}, {"$100000000", std::nullopt},
      {"", std::nullopt},    {" ", std::nullopt},   {"-", std::nullopt}, {"0x", std::nullopt},
      {"$", std::nullopt},   {"12c", std::nullopt}, {"1 ", std::nullopt}, {"ff", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace tarvok
