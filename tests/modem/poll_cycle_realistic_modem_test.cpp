// The poll cycle with a realistic modem: new messages listed unread, places
// with gaps, answers in pieces, errors after a message body, strict line
// ends, empty places, failed writes and starting over.

#include <gtest/gtest.h>

#include <algorithm>

#include "modem/poll_fixture.h"

namespace tarvok::test {
namespace {

bool HoldsCtrlZ(const std::string& line) { return line.find('\x1A') != std::string::npos; }

// Unread (status 0) and read (1) messages at places 1, 3 and 5 are all read,
// their commands run, and exactly those places are deleted.
TEST_F(PollCycleTest, ListingReadsEveryReceivedMessageAndDeletesItsPlaces) {
  StartUp(Listing({ListingEntry(1, 0, "Qel+d255c001"), ListingEntry(3, 1, "hello"),
                   ListingEntry(5, 0, "Qel+R0002", true)}));
  EXPECT_EQ(h_.Register(kBase), 255);
  EXPECT_EQ(h_.Register(kBase + 2), 1);
  EXPECT_EQ(S().Port().FDataDisplay.State(), 255u);
  const std::vector<ShellOpenCall> opened = {{"R0002.rtp", S().ExeDir()}};
  EXPECT_EQ(h_.host.shellOpens, opened);
  EXPECT_EQ(S().Settings().messageText, "Qel+R0002");
  EXPECT_EQ(S().View().logLine, "Qel+R0002 /End Read.");

  for (const char* place : {"1", "3", "5"}) {
    ASSERT_EQ(NextWrite(), "AT+CMGD=" + std::string(place) + "\r\n");
    Answer({kOk});
  }
  EXPECT_EQ(Link().PendingCommand, "2");
  EXPECT_EQ(NextWrite(60), "");  // "2" only listens
}

TEST_F(PollCycleTest, MessageAloneAtPlaceFourIsReadAndDeleted) {
  StartUp(Listing({ListingEntry(4, 0, "Qel+d7")}));
  EXPECT_EQ(h_.Register(kBase), 7);
  EXPECT_EQ(NextWrite(), "AT+CMGD=4\r\n");
}

TEST_F(PollCycleTest, MessageWithoutThePrefixIsOnlyShown) {
  const auto writesBefore = h_.portState->Writes().size();
  StartUp(Listing({ListingEntry(2, 0, "qel+d255c001R0001")}));
  EXPECT_EQ(S().Settings().messageText, "qel+d255c001R0001");
  EXPECT_EQ(h_.portState->Writes().size(), writesBefore);
  EXPECT_TRUE(h_.host.shellOpens.empty());
  EXPECT_EQ(NextWrite(), "AT+CMGD=2\r\n");
}

// The rules after a listing react to the modem, not to what a sender wrote.
TEST_F(PollCycleTest, MessageTextIsNotTakenForTheModemsWords) {
  Link().CallPhone = "79160000001";
  Link().DefaultPhone = "12345678901";
  StartUp(Listing({ListingEntry(1, 0, "RING BUSY +CMGS: 1 > NO CARRIER")}));
  EXPECT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  Answer({kOk});
  EXPECT_EQ(Link().PendingCommand, "2");
  EXPECT_TRUE(Link().PendingSms.empty());
}

TEST_F(PollCycleTest, ListingWithoutMessagesDeletesNothing) {
  const std::string listings[] = {
      kOk,
      Listing({ListingEntry(1, 2, "stored, not sent")}),  // outgoing messages are not ours
  };
  for (const auto& listing : listings) {
    SCOPED_TRACE(listing);
    Link().SmscNumber = "79169989100";
    Link().PendingCommand = "4";
    Link().AwaitingReply = false;
    ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
    Answer({listing});
    EXPECT_EQ(Link().PendingCommand, "3");
  }
  EXPECT_EQ(NextWrite(60), "");
}

// Pieces gather into one answer; the answer stage runs once it is complete.
TEST_F(PollCycleTest, AnswersInPiecesAreGathered) {
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({"ATE0\r", "\r\nO", "K\r\n"});
  ASSERT_EQ(NextWrite(), "AT+CSCA?\r\n");
  Answer({"\r\n+CSCA: \"+7", "9169989100\",1", "45\r\n", "\r\nOK\r\n"});
  EXPECT_EQ(Link().SmscNumber, "79169989100");
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");

  const std::string listing = Listing({ListingEntry(1, 0, "Qel+d3"), ListingEntry(2, 0, "Qel+c2")});
  // Four pieces: three idle ticks of the read window, and its last tick.
  std::vector<std::string> pieces;
  const size_t quarter = listing.size() / 4;
  for (size_t i = 0; i < 3; ++i) pieces.push_back(listing.substr(i * quarter, quarter));
  pieces.push_back(listing.substr(3 * quarter));
  // Nothing is acted on before the final "OK"...
  Answer(std::vector<std::string>(pieces.begin(), pieces.end() - 1));
  EXPECT_EQ(h_.Register(kBase), 0);
  EXPECT_EQ(Link().PendingCommand, "AT+CMGL=4");
  // ... and everything after it.
  Answer({pieces.back()});
  EXPECT_EQ(h_.Register(kBase), 3);
  EXPECT_EQ(h_.Register(kBase + 2), 2);
  EXPECT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  EXPECT_EQ(std::count(h_.host.modemRead.begin(), h_.host.modemRead.end(), listing), 1);
}

// A listing still incomplete when its read window ends: the messages that
// arrived whole are run and deleted, the one cut off is left for later.
TEST_F(PollCycleTest, ListingCutByTheReadWindowKeepsTheRest) {
  const std::string second = ListingEntry(2, 0, "Qel+c2");
  Link().SmscNumber = "79169989100";
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
  Answer({ListingEntry(1, 0, "Qel+d3") + second.substr(0, second.size() - 10)});
  ASSERT_TRUE(TickUntilState("AT+CMGD=1"));
  EXPECT_EQ(h_.Register(kBase), 3);
  EXPECT_EQ(h_.Register(kBase + 2), 0);
  EXPECT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  Answer({kOk});
  EXPECT_EQ(Link().PendingCommand, "2");
}

// The text stays until "+CMGS" confirms it; an error after the body sends it
// again, and the Ctrl-Z goes only with bodies.
TEST_F(PollCycleTest, ErrorAfterTheBodySendsTheMessageAgain) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  Link().AwaitingReply = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
    Answer({"\r\n> "});
    const std::string body = NextWrite();
    ASSERT_TRUE(HoldsCtrlZ(body));
    EXPECT_FALSE(Link().AppendCtrlZ);
    Answer({attempt == 0 ? "\r\n+CMS ERROR: 500\r\n" : "\r\n+CMGS: 3\r\n\r\nOK\r\n"});
    if (attempt == 0) {
      EXPECT_EQ(Link().PendingSms, "Ab");
    }
  }
  EXPECT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  EXPECT_EQ(Link().PendingSms, "");
  for (const auto& line : Channel().written) {
    if (line.rfind("AT", 0) == 0) {
      EXPECT_FALSE(HoldsCtrlZ(line)) << line;
    }
  }
}

TEST_F(PollCycleTest, FiveErrorsAfterTheBodyStartOverWithoutCtrlZ) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  Link().AwaitingReply = false;
  for (int attempt = 0; attempt < 5; ++attempt) {
    ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
    Answer({"\r\n> "});
    ASSERT_TRUE(HoldsCtrlZ(NextWrite()));
    Answer({"\r\n+CMS ERROR: 38\r\n"});
  }
  EXPECT_EQ(Link().ErrorCount, 0);
  EXPECT_EQ(Link().PendingSms, "Ab");
  EXPECT_EQ(NextWrite(), "AT+CMGS=18\r");
  for (const auto& line : Channel().written) {
    if (line.rfind("AT", 0) == 0) {
      EXPECT_FALSE(HoldsCtrlZ(line)) << line;
    }
  }
}

TEST_F(PollCycleTest, FailedBodyWriteWritesTheBodyAgain) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  Link().AwaitingReply = false;
  ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
  Answer({"\r\n> "});
  Channel().writeResults = {false};
  const std::string failed = NextWrite();
  ASSERT_TRUE(HoldsCtrlZ(failed));
  EXPECT_EQ(Channel().failedWrites, std::vector<std::string>{failed});
  EXPECT_EQ(NextWrite(), failed);
}

// "AT+CMGS=" ends with CR alone, or the LF would open the message body.
TEST_F(PollCycleTest, SendCommandEndsWithCarriageReturnAlone) {
  Link().DefaultPhone = "1234";
  StartUp();
  Link().PendingSms = "x";
  Link().AwaitingReply = false;
  EXPECT_EQ(NextWrite(), "AT+CMGS=12\r");
  EXPECT_EQ(h_.host.modemSent.back(), "AT+CMGS=12\r");
}

// An empty place answers "+CMS ERROR: 321"; the next place follows.
TEST_F(PollCycleTest, DeletionErrorMovesOnToTheNextPlace) {
  StartUp(Listing({ListingEntry(1, 0, "a"), ListingEntry(2, 0, "b")}));
  ASSERT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  Answer({"\r\n+CMS ERROR: 321\r\n"});
  EXPECT_EQ(Link().ErrorCount, 0);
  ASSERT_EQ(NextWrite(), "AT+CMGD=2\r\n");
  Answer({"\r\nERROR\r\n"});
  EXPECT_EQ(Link().PendingCommand, "2");
  EXPECT_EQ(std::count(Channel().written.begin(), Channel().written.end(), "AT+CMGD=1\r\n"), 1);
}

// After a closed port (as after the fifth "ERROR") "ATE0" really goes out.
TEST_F(PollCycleTest, ClosedPortStartsOverWithAnInitialisation) {
  StartUp();
  Link().ErrorCount = 2;
  for (int i = 0; i < 200 && Channel().closes == 0; ++i) Tick();
  ASSERT_EQ(Channel().closes, 1);
  EXPECT_FALSE(Link().PortOpen);
  EXPECT_EQ(Link().PendingCommand, "");
  EXPECT_FALSE(Link().AwaitingReply);
  EXPECT_EQ(Tick(), 250);  // opened again
  EXPECT_EQ(NextWrite(), "ATE0\r\n");
}

// Failed writes: the message and COM1, the port reopened after the retries,
// "ATE0" first, then the failed command again.
TEST_F(PollCycleTest, FailedWritesReopenThePortAndResumeTheCommand) {
  StartUp();
  Answer({"\r\nRING\r\n"});
  Channel().writeResults = std::deque<bool>(20, false);
  for (int i = 0; i < 40 && Channel().closes == 0; ++i) Tick();
  ASSERT_EQ(Channel().closes, 1);
  Channel().writeResults.clear();
  ASSERT_GE(Channel().failedWrites.size(), 7u);
  for (const auto& line : Channel().failedWrites) EXPECT_EQ(line, "AT+CLCC\r\n");
  const auto messages = Messages();
  ASSERT_EQ(messages.size(), Channel().failedWrites.size());
  EXPECT_EQ(messages[0], "Unable to write to 3");
  EXPECT_EQ(messages[1], "Unable to write to 1");
  EXPECT_EQ(Link().ComPortNumber, 1);

  EXPECT_EQ(Tick(), 250);
  EXPECT_EQ(Channel().opens.back(), "COM1");
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "AT+CLCC\r\n");
}

TEST_F(PollCycleTest, AnnouncedMessageIsListed) {
  StartUp();
  Answer({"\r\n+CMTI: \"SM\",3\r\n"});
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
  Answer({Listing({ListingEntry(3, 0, "Qel+d9")})});
  EXPECT_EQ(h_.Register(kBase), 9);
  EXPECT_EQ(NextWrite(), "AT+CMGD=3\r\n");
}

}  // namespace
}  // namespace tarvok::test
