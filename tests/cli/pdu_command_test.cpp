// tarvokctl pdu, run as a child process.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cli/tarvokctl.h"
#include "support/sms_pdu.h"

namespace tarvok {
namespace {

using PduRun = test::ChildProcess::Result;

// Runs tarvokctl with `args`, `input` on its standard input.
PduRun Pdu(const std::vector<std::string>& args, const std::string& input = "") {
  // The subcommand name goes first, so every test passes only the words after "pdu"; the child
  // gets an empty environment and `input` on its standard input.
  std::vector<std::string> all = {"pdu"};
  all.insert(all.end(), args.begin(), args.end());
  return test::RunTarvokctl(std::move(all), test::ChildEnvironment({}), input);
}

// Splits on '\n' and keeps only lines that end in one, so "a\nb" gives {"a"} and "" gives an empty
// vector; line counts in the tests therefore also check that each printed line is terminated.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each pass takes the text up to the next newline, then moves `start` just past it.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  return lines;
}

TEST(PduCommandTest, EncodeBuildsTheSubmitLineAndItsLength) {
  // The second line counts the bytes after the SMSC field: the first line's 26 bytes less the 8 of
  // "07918967452301F9" leave 18.
  const PduRun run = Pdu({"encode", "--smsc", "98765432109", "--to", "12345678901", "Ab"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Lines(run.out),
            (std::vector<std::string>{"07918967452301F911000B912143658709F10008A80400410062", "18"}));

  // An empty --smsc puts the single byte "00" in place of the SMSC field and leaves the rest
  // unchanged, so the length is still 18 (19 bytes less one).
  const PduRun simCentre = Pdu({"encode", "--smsc", "", "--to", "12345678901", "Ab"});
  EXPECT_EQ(Lines(simCentre.out), (std::vector<std::string>{"0011000B912143658709F10008A80400410062", "18"}));
}

TEST(PduCommandTest, EncodeTakesUtf8Text) {
  const PduRun run = Pdu({"encode", "--smsc", "79169989100", "--to", "79161112233", "Дверь № 5 – €"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  std::string error;
  // The parser fills `error` and returns an empty result when the line is not a valid submit PDU.
  const auto pdu = test::ParseSubmitPdu(lines[0], &error);
  ASSERT_TRUE(pdu) << error;
  // The decoded text is compared byte for byte with a fixed single-byte string, not with the UTF-8
  // given on the command line.
  EXPECT_EQ(pdu->text, "\xC4\xE2\xE5\xF0\xFC \xB9 5 \x96 \x88");
  EXPECT_EQ(pdu->destination, "79161112233");
  // The length line must agree with the length the parser works out from the PDU itself.
  EXPECT_EQ(lines[1], std::to_string(pdu->tpduLength));
}

// Each of these is a usage error: exit 2, nothing on standard output, and a message with the
// command's prefix on standard error.
TEST(PduCommandTest, EncodeRefusesWhatItCannotSend) {
  const std::vector<std::vector<std::string>> cases = {
      {"encode", "--to", "1", "\xE4\xB8\xAD"},         // a character Windows-1251 lacks
      {"encode", "--to", "1", "\xFF"},                 // not UTF-8
      {"encode", "--smsc", "1", "text"},               // no destination
      {"encode", "--to", "+79161112233", "text"},      // digits only
      {"encode", "--to", "1", "--smsc", "7a", "text"},
      {"encode", "--to", "1"},                         // no text
      {"encode", "--to", "1", "a", "b"},
      {"encode", "--bogus", "--to", "1", "a"},
      {"nonsense"},
      {},
  };
  for (const auto& args : cases) {
    const PduRun run = Pdu(args);
    EXPECT_EQ(run.status, 2) << testing::PrintToString(args);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tarvokctl: ")) << run.err;
  }
}

// Numbers past 20 digits and empty texts cannot be sent: a clear error and
// exit 1, nothing on standard output.
TEST(PduCommandTest, EncodeRefusesWhatCannotBeSent) {
  // Unlike the usage errors above, these arguments are well formed but the message cannot be
  // built, so the status is 1 and the exact message is checked.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // 21 digits is the first count past the 20-digit limit.
  const Case cases[] = {
      {{"encode", "--to", std::string(21, '1'), "text"},
       "tarvokctl: cannot be sent: the destination number is not 1 to 20 digits\n"},
      {{"encode", "--to", "12345", ""}, "tarvokctl: cannot be sent: the text is empty\n"},
  };
  for (const auto& c : cases) {
    const PduRun run = Pdu(c.args);
    EXPECT_EQ(run.status, 1) << testing::PrintToString(c.args);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
}

// A text longer than one message: the lines and lengths of its parts.
TEST(PduCommandTest, EncodeSplitsALongText) {
  // 150 characters need three parts here, so six lines are expected: a PDU and its length for each
  // part.
  const std::string text(150, 'x');
  const PduRun run = Pdu({"encode", "--smsc", "", "--to", "12345678901", text});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 6u);
  std::string joined;
  // Even lines are PDUs and the odd line after each holds its length.
  for (size_t i = 0; i < lines.size(); i += 2) {
    std::string error;
    const auto pdu = test::ParseSubmitPdu(lines[i], &error);
    ASSERT_TRUE(pdu) << error;
    EXPECT_EQ(pdu->total, 3);
    EXPECT_EQ(lines[i + 1], std::to_string(pdu->tpduLength));
    joined += pdu->text;
  }
  // The parts' texts, joined in printed order, must give back the whole text with nothing lost or
  // repeated.
  EXPECT_EQ(joined, text);
  // 410 characters exceed the six-part cap: 12 lines are still printed with status 0, and the
  // warning shows that 402 characters fit.
  const PduRun tooLong = Pdu({"encode", "--to", "12345678901", std::string(410, 'x')});
  EXPECT_EQ(tooLong.status, 0);
  EXPECT_EQ(Lines(tooLong.out).size(), 12u);
  EXPECT_EQ(tooLong.err, "tarvokctl: too long for 6 parts: the last 8 characters are left out\n");
}

TEST(PduCommandTest, EncodeAsJsonAndATextThatLooksLikeAnOption) {
  const PduRun json = Pdu({"encode", "--json", "--smsc", "98765432109", "--to", "12345678901", "Ab"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Same PDU and length as the plain form in the first test, as one JSON object per line.
  EXPECT_EQ(json.out, "{\"pdu\":\"07918967452301F911000B912143658709F10008A80400410062\",\"length\":18}\n");

  // After "--" a text of "-h" is the message, not a call for help.
  const PduRun dash = Pdu({"encode", "--to", "12345678901", "--", "-h"});
  // Status 0 here shows "-h" was not read as a request for help.
  ASSERT_EQ(dash.status, 0) << dash.err;
  const auto lines = Lines(dash.out);
  ASSERT_EQ(lines.size(), 2u);
  std::string error;
  const auto pdu = test::ParseSubmitPdu(lines[0], &error);
  ASSERT_TRUE(pdu) << error;
  EXPECT_EQ(pdu->text, "-h");
}

// The sender and time stamp the test's messages carry (see test::ListingEntry).
constexpr char kSender[] = "+79161234567";
constexpr char kSent[] = "2023-01-09T14:32:09+00:00";

// The entry at place 4 (status 3) is missing from both expected outputs, while the empty text at
// place 5 is still printed.
TEST(PduCommandTest, DecodeListingPrintsEachReceivedMessage) {
  const std::string listing =
      test::Listing({test::ListingEntry(1, 0, "Qel+d$FF"), test::ListingEntry(3, 1, "\xCF\xF0\xE8\r\n\"ok\"", true),
                     test::ListingEntry(4, 3, "sent by us"), test::ListingEntry(5, 0, "")});
  // Built once and spliced into every expected JSON line, since each entry carries the same sender
  // and time.
  const std::string from = std::string(",\"sender\":\"") + kSender + "\",\"sent\":\"" + kSent + "\",";
  const PduRun json = Pdu({"decode-listing", "--json"}, listing);
  EXPECT_EQ(json.status, 0) << json.err;
  // Carriage return, newline and double quote in a text appear as backslash escapes, in JSON and
  // in the plain form alike.
  EXPECT_EQ(Lines(json.out), (std::vector<std::string>{
                                 R"({"place":1,"status":0)" + from + R"("text":"Qel+d$FF"})",
                                 R"({"place":3,"status":1)" + from + R"("text":"При\r\n\"ok\""})",
                                 R"({"place":5,"status":0)" + from + R"("text":""})",
                             }));
  const PduRun plain = Pdu({"decode-listing"}, listing);
  EXPECT_EQ(plain.status, 0) << plain.err;
  const std::string plainFrom = std::string(" sender=\"") + kSender + "\" sent=\"" + kSent + "\" ";
  EXPECT_EQ(Lines(plain.out), (std::vector<std::string>{
                                  "place=1 status=0" + plainFrom + R"(text="Qel+d$FF")",
                                  "place=3 status=1" + plainFrom + R"(text="При\r\n\"ok\"")",
                                  "place=5 status=0" + plainFrom + R"(text="")",
                              }));
  EXPECT_EQ(plain.err, "");
}

// What cannot be read is named on standard error and makes the status 1;
// what can is still printed.
TEST(PduCommandTest, DecodeListingOfACutOrForeignAnswer) {
  const std::string second = test::ListingEntry(2, 0, "second");
  // The second entry loses its last three bytes; the first entry must still be printed.
  const PduRun cut = Pdu({"decode-listing"}, test::ListingEntry(1, 0, "first") + second.substr(0, second.size() - 3));
  ASSERT_EQ(Lines(cut.out).size(), 1u);
  EXPECT_TRUE(Lines(cut.out)[0].ends_with(R"(text="first")")) << cut.out;
  EXPECT_EQ(cut.status, 1);
  EXPECT_EQ(cut.err, "tarvokctl: the entry at place 2 cannot be read (cut short, or not a received message in PDU mode)\n");

  // A place that is not a number leaves nothing to name the entry by, so the message quotes its
  // header line instead.
  const PduRun badHeader = Pdu({"decode-listing", "--json"}, "\r\n+CMGL: x,0,,20\r\n0011\r\n\r\nOK\r\n");
  EXPECT_EQ(badHeader.status, 1);
  EXPECT_EQ(badHeader.out, "");
  EXPECT_EQ(badHeader.err, "tarvokctl: the entry \"+CMGL: x,0,,20\" cannot be read (cut short, or not a received "
                           "message in PDU mode)\n");

  // Input with neither an entry nor OK is refused as a whole, not entry by entry.
  const PduRun foreign = Pdu({"decode-listing"}, "this is not a modem's answer\n");
  EXPECT_EQ(foreign.status, 1);
  EXPECT_EQ(foreign.out, "");
  EXPECT_EQ(foreign.err, "tarvokctl: the input is not an answer to AT+CMGL=4: no \"+CMGL: \" entry and no OK\n");

  // A bare OK is an empty listing: status 0 and no output at all.
  const PduRun empty = Pdu({"decode-listing", "--json"}, "\r\nOK\r\n");
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
  // An unknown option is a usage error even when the input is empty.
  EXPECT_EQ(Pdu({"decode-listing", "--xml"}, "").status, 2);
}

}  // namespace
}  // namespace tarvok
