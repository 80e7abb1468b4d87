// A listing entry by entry, and the sender and time stamp of a received
// message, read from PDUs built apart from the code under test.

#include <gtest/gtest.h>

#include <string>

#include "modem/listing_entries.h"
#include "support/sms_pdu.h"

namespace tarvok {
namespace {

TEST(ListingEntriesTest, SplitsAtEachHeaderAndReadsItsNumbers) {
  const std::string pdu = test::BuildDeliverPdu("hi", "79161234567", false);
  const std::string answer = "AT+CMGL=4\r\r\n+CMGL: 1,0,,20\r\n" + pdu + "\r\n+CMGL: x,1,,20\r\n" + pdu +
                             "\r\n+CMGL: 7,3,,20\r\n" + pdu.substr(0, 10);
  const auto entries = SplitListing(answer);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].place, 1);
  EXPECT_EQ(entries[0].status, 0);
  EXPECT_EQ(entries[0].pdu, pdu);
  EXPECT_TRUE(entries[0].text.starts_with("+CMGL: 1,0,,20\r\n"));
  EXPECT_EQ(entries[1].place, std::nullopt);
  EXPECT_EQ(entries[1].status, 1);
  EXPECT_EQ(entries[2].place, 7);
  EXPECT_EQ(entries[2].status, 3);
  EXPECT_EQ(entries[2].pdu, "");  // cut: no line end after it
  EXPECT_TRUE(SplitListing("\r\nOK\r\n").empty());
}

TEST(ListingEntriesTest, ReadsTheSenderAndTheTimeStamp) {
  // The test PDUs carry 2023-01-09 14:32:09 in zone 0.
  auto international = ReadDeliverHeader(test::BuildDeliverPdu("x", "79161234567", true));
  ASSERT_TRUE(international);
  EXPECT_EQ(international->sender, "+79161234567");
  EXPECT_EQ(international->sentAt, "2023-01-09T14:32:09+00:00");

  // Hand-made: no service centre, a national number of four digits (type 81),
  // 2026-12-06 13:00:05 at UTC-03:30 (14 quarters west: "41" with the sign bit,
  // "49"), and an alphanumeric sender "Tarvok" (type D0, 11 semi-octets).
  auto national = ReadDeliverHeader("00" "04" "04" "81" "2143" "00" "00" "62216031005049" "00");
  ASSERT_TRUE(national);
  EXPECT_EQ(national->sender, "1234");
  EXPECT_EQ(national->sentAt, "2026-12-06T13:00:05-03:30");
  auto named = ReadDeliverHeader("00" "04" "0B" "D0" "D4B0DCFE5E03" "00" "00" "62216031005000" "00");
  ASSERT_TRUE(named);
  EXPECT_EQ(named->sender, "Tarvok");

  EXPECT_FALSE(ReadDeliverHeader(""));
  EXPECT_FALSE(ReadDeliverHeader("0004"));
  EXPECT_FALSE(ReadDeliverHeader("00040B91"));
}

}  // namespace
}  // namespace tarvok
