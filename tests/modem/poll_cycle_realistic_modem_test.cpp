// The poll cycle with a realistic modem: new messages listed unread, places
// with gaps, answers in pieces and slower than any window, errors after a
// message body, lost confirmations, deletions that fail, empty places,
// failed writes, silence and busy calls.

#include <gtest/gtest.h>

#include <algorithm>

#include "modem/poll_fixture.h"

namespace tarvok::test {
namespace {

bool HoldsCtrlZ(const std::string& line) { return line.find('\x1A') != std::string::npos; }

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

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
  EXPECT_EQ(Count(h_.host.logLines, "Qel+R0002 /End Read."), 1u);

  for (const char* place : {"1", "3", "5"}) {
    ASSERT_EQ(NextWrite(), "AT+CMGD=" + std::string(place) + "\r\n");
    Answer({kOk});
  }
  EXPECT_TRUE(Listening());
  EXPECT_TRUE(Link().Ran.empty());
  EXPECT_EQ(NextWrite(60), "");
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
  EXPECT_TRUE(Listening());
  EXPECT_TRUE(Link().Outbox.empty());
  EXPECT_TRUE(Link().Calls.empty());
}

TEST_F(PollCycleTest, ListingWithoutMessagesDeletesNothing) {
  const std::string listings[] = {
      kOk,
      Listing({ListingEntry(1, 2, "stored, not sent")}),  // outgoing messages are not ours
  };
  for (const auto& listing : listings) {
    SCOPED_TRACE(listing);
    Reset();
    Link().SmscNumber = "79169989100";
    StartUp(listing);
    EXPECT_TRUE(Listening());
    EXPECT_EQ(NextWrite(60), "");
  }
}

// Pieces gather into one answer; the answer is acted on once it is complete.
TEST_F(PollCycleTest, AnswersInPiecesAreGathered) {
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({"ATE0\r", "\r\nO", "K\r\n"});
  ASSERT_EQ(NextWrite(), kNotify);
  Answer({kOk});
  ASSERT_EQ(NextWrite(), "AT+CSCA?\r\n");
  Answer({"\r\n+CSCA: \"+7", "9169989100\",1", "45\r\n", "\r\nOK\r\n"});
  EXPECT_EQ(Link().SmscNumber, "79169989100");
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");

  const std::string listing = Listing({ListingEntry(1, 0, "Qel+d3"), ListingEntry(2, 0, "Qel+c2")});
  std::vector<std::string> pieces;
  const size_t quarter = listing.size() / 4;
  for (size_t i = 0; i < 3; ++i) pieces.push_back(listing.substr(i * quarter, quarter));
  pieces.push_back(listing.substr(3 * quarter));
  // Nothing is acted on before the final "OK"...
  Answer(std::vector<std::string>(pieces.begin(), pieces.end() - 1));
  EXPECT_EQ(h_.Register(kBase), 0);
  EXPECT_EQ(Link().Command.kind, TModemCommandKind::List);
  // ... and everything after it.
  Answer({pieces.back()});
  EXPECT_EQ(h_.Register(kBase), 3);
  EXPECT_EQ(h_.Register(kBase + 2), 2);
  EXPECT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  EXPECT_EQ(std::count(h_.host.modemRead.begin(), h_.host.modemRead.end(), listing), 1);
}

// A listing that trickles in for longer than any read window (here six
// messages, a second apart) is gathered to its "OK": every message runs once,
// in listing order, and its place is deleted; nothing of it is taken for the
// answer to the next command.
TEST_F(PollCycleTest, SlowListingIsReadWhole) {
  Link().SmscNumber = "79169989100";
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  ASSERT_EQ(NextWrite(), kNotify);
  Answer({kOk});
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
  const size_t writesBefore = h_.portState->Writes().size();
  for (int place = 1; place <= 6; ++place) {
    Answer({ListingEntry(place, 0, "Qel+d" + std::to_string(place))});
    Wait(1000);
    EXPECT_EQ(h_.Register(kBase), 0) << "acted on before the listing ended";
  }
  Answer({"\r\n\r\nOK\r\n"});
  std::vector<int> data;
  const auto writes = h_.portState->Writes();
  for (size_t i = writesBefore; i < writes.size(); ++i) {
    if (writes[i].port == kBase) data.push_back(writes[i].value & 0xFF);
  }
  EXPECT_EQ(data, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  for (int place = 1; place <= 6; ++place) {
    ASSERT_EQ(NextWrite(), "AT+CMGD=" + std::to_string(place) + "\r\n");
    Answer({kOk});
  }
  EXPECT_TRUE(Listening());
}

// The text stays queued until "+CMGS" confirms it; an error after the body
// sends it again, and the Ctrl-Z goes only with bodies.
TEST_F(PollCycleTest, ErrorAfterTheBodySendsTheMessageAgain) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
    Answer({"\r\n> "});
    const std::string body = NextWrite();
    ASSERT_TRUE(HoldsCtrlZ(body));
    Answer({attempt == 0 ? "\r\n+CMS ERROR: 500\r\n" : "\r\n+CMGS: 3\r\n\r\nOK\r\n"});
    if (attempt == 0) {
      ASSERT_EQ(Link().Outbox.size(), 1u);
      EXPECT_EQ(Link().Outbox.front().text, "Ab");
    }
  }
  EXPECT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  EXPECT_TRUE(Link().Outbox.empty());
  for (const auto& line : Channel().written) {
    if (line.rfind("AT", 0) == 0) {
      EXPECT_FALSE(HoldsCtrlZ(line)) << line;
    }
  }
}

// A message is tried a bounded number of times, then dropped with a line in
// the log; the link goes on.
TEST_F(PollCycleTest, MessageIsDroppedAfterItsAttempts) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  for (int attempt = 0; attempt < TPollCycle::kMaxAttempts; ++attempt) {
    ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
    Answer({"\r\n> "});
    ASSERT_TRUE(HoldsCtrlZ(NextWrite()));
    Answer({"\r\n+CMS ERROR: 38\r\n"});
  }
  EXPECT_TRUE(Link().Outbox.empty());
  EXPECT_EQ(S().View().logLine, "Message dropped after 3 attempts (+CMS ERROR: 38): Ab");
  EXPECT_EQ(NextWrite(60), "");
  EXPECT_EQ(Count(Channel().written, "AT+CMGS=18\r"), 3u);
}

// A confirmation that never comes does not block the dialogue: the send
// counts as failed after its time-out, the announced message is listed, and
// the message is tried again.
TEST_F(PollCycleTest, LostConfirmationDoesNotBlock) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
  Answer({"\r\n> "});
  ASSERT_TRUE(HoldsCtrlZ(NextWrite()));
  Answer({"\r\n+CMTI: \"SM\",2\r\n"});  // no "+CMGS" ever
  ASSERT_EQ(NextWrite(1000), "AT+CMGL=4\r\n");
  EXPECT_GE(now_, 1'000'000 + S().Modem().Timings().confirm);
  Answer({Listing({ListingEntry(2, 0, "Qel+d9")})});
  EXPECT_EQ(h_.Register(kBase), 9);
  ASSERT_EQ(NextWrite(), "AT+CMGD=2\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "AT+CMGS=18\r");
  EXPECT_EQ(Link().Outbox.front().attempts, 1);
}

// No prompt: body entry is left with ESC before anything else is written,
// and the message waits for its next attempt.
TEST_F(PollCycleTest, MissingPromptIsAbortedWithEscape) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
  EXPECT_EQ(NextWrite(), "\x1B");
  EXPECT_EQ(Link().Outbox.front().attempts, 1);
  EXPECT_EQ(NextWrite(), "AT+CMGS=18\r");
}

TEST_F(PollCycleTest, FailedBodyWriteWritesTheBodyAgain) {
  Link().DefaultPhone = "12345678901";
  StartUp();
  Link().PendingSms = "Ab";
  ASSERT_EQ(NextWrite(), "AT+CMGS=18\r");
  Channel().writeResults = {false};
  Answer({"\r\n> "});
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
  EXPECT_EQ(NextWrite(), "AT+CMGS=12\r");
  EXPECT_EQ(h_.host.modemSent.back(), "AT+CMGS=12\r");
}

// An empty place answers "+CMS ERROR: 321": it is gone. Another error keeps
// the message remembered as run: the next listing finds it again, deletes
// it again, and does not run it again.
TEST_F(PollCycleTest, FailedDeletionIsRetriedAndRunsNothingTwice) {
  const std::string listing = Listing({ListingEntry(1, 0, "a"), ListingEntry(2, 0, "Qel+R0002")});
  StartUp(listing);
  ASSERT_EQ(NextWrite(), "AT+CMGD=1\r\n");
  Answer({"\r\n+CMS ERROR: 321\r\n"});
  EXPECT_EQ(Link().ErrorCount, 0);
  ASSERT_EQ(NextWrite(), "AT+CMGD=2\r\n");
  Answer({"\r\n+CMS ERROR: 500\r\n"});
  EXPECT_EQ(Link().Ran.size(), 1u);
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");  // soon, not a minute later
  Answer({Listing({ListingEntry(2, 1, "Qel+R0002")})});
  ASSERT_EQ(NextWrite(), "AT+CMGD=2\r\n");
  Answer({kOk});
  EXPECT_TRUE(Link().Ran.empty());
  EXPECT_EQ(h_.host.shellOpens.size(), 1u);
  EXPECT_EQ(Count(Channel().written, "AT+CMGD=1\r\n"), 1u);
}

// The parts of a concatenated message run once, joined, when all are there.
TEST_F(PollCycleTest, ConcatenatedMessageRunsJoined) {
  const auto parts = BuildConcatenatedDeliverPdus("Qel+d200c003R0003", "79161234567", false, 7, 6);
  ASSERT_EQ(parts.size(), 3u);
  const auto entry = [](int place, const std::string& pdu) {
    return "\r\n+CMGL: " + std::to_string(place) + ",0,," + std::to_string(TpduOctets(pdu)) + "\r\n" + pdu;
  };
  // Two of three: nothing runs, nothing is deleted.
  StartUp(Listing({entry(4, parts[2]), entry(5, parts[0])}));
  EXPECT_TRUE(Listening());
  EXPECT_EQ(h_.Register(kBase), 0);
  Answer({"\r\n+CMTI: \"SM\",6\r\n"});
  ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
  Answer({Listing({entry(4, parts[2]), entry(5, parts[0]), entry(6, parts[1])})});
  EXPECT_EQ(h_.Register(kBase), 200);
  EXPECT_EQ(h_.Register(kBase + 2), 3);
  EXPECT_EQ(S().Settings().messageText, "Qel+d200c003R0003");
  for (const char* place : {"4", "5", "6"}) {
    ASSERT_EQ(NextWrite(), "AT+CMGD=" + std::string(place) + "\r\n");
    Answer({kOk});
  }
}

// The idle modem is asked "AT" now and then; no answer, and the port is
// opened again and the modem set up anew.
TEST_F(PollCycleTest, SilentIdleModemIsNoticedByTheProbe) {
  StartUp();
  ASSERT_TRUE(TickUntil([&] { return Channel().closes == 1; }, 1000));
  EXPECT_EQ(Channel().written.back(), "AT\r\n");
  SkipWrites();
  EXPECT_EQ(Tick(), 250);
  EXPECT_EQ(NextWrite(), "ATE0\r\n");
}

// A modem that restarted says so with its banner, or echoes again: it is set
// up again.
TEST_F(PollCycleTest, RestartedModemIsSetUpAgain) {
  const std::string restarts[] = {"\r\nRDY\r\n", "AT\r\r\nOK\r\n"};
  for (const auto& sign : restarts) {
    SCOPED_TRACE(sign);
    Reset();
    StartUp();
    if (sign.rfind("AT", 0) == 0) {
      ASSERT_EQ(NextWrite(1000), "AT\r\n");  // the probe, answered with an echo
    }
    Answer({sign});
    EXPECT_EQ(NextWrite(), "ATE0\r\n");
    Answer({"ATE0\r\r\nOK\r\n"});
    EXPECT_EQ(NextWrite(), kNotify);
    EXPECT_EQ(Channel().closes, 0);
  }
}

// Failed writes: the message and COM1, the port reopened after the retries,
// the set-up first, then the failed command again. A repeated identical
// message is shown once.
TEST_F(PollCycleTest, FailedWritesReopenThePortAndResumeTheCommand) {
  StartUp();
  Channel().writeResults = std::deque<bool>(20, false);
  Answer({"\r\nRING\r\n"});
  for (int i = 0; i < 40 && Channel().closes == 0; ++i) Tick();
  ASSERT_EQ(Channel().closes, 1);
  Channel().writeResults.clear();
  EXPECT_EQ(Channel().failedWrites.size(), static_cast<size_t>(TPollCycle::kWriteFailuresBeforeReopen));
  for (const auto& line : Channel().failedWrites) EXPECT_EQ(line, "AT+CLCC\r\n");
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Unable to write to 3", "Unable to write to 1"}));
  EXPECT_EQ(Link().ComPortNumber, 1);

  SkipWrites();
  EXPECT_EQ(Tick(), 250);
  EXPECT_EQ(Channel().opens.back(), "COM1");
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  ASSERT_EQ(NextWrite(), kNotify);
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

// Without "+CMTI" the storage is still listed, at most a minute apart.
TEST_F(PollCycleTest, StorageIsListedPeriodically) {
  StartUp();
  const int64_t listed = now_;
  ASSERT_EQ(NextWrite(1000), "AT\r\n");  // the probe comes first
  Answer({kOk});
  ASSERT_EQ(NextWrite(1000), "AT+CMGL=4\r\n");
  EXPECT_LE(now_ - listed, S().Modem().Timings().listing + 1000);
}

// A busy party is called again a bounded number of times, each call hung up
// before the next dial, and a message announced meanwhile is listed between
// the calls.
TEST_F(PollCycleTest, BusyCallsEnd) {
  StartUp();
  Link().PendingCommand = "ATD +79165550000;";
  std::vector<std::string> course;
  for (int attempt = 0; attempt < TPollCycle::kMaxAttempts; ++attempt) {
    ASSERT_EQ(NextWrite(), "ATD +79165550000;\r\n");
    Answer({"\r\nBUSY\r\n"});
    ASSERT_EQ(NextWrite(), "AT+CHUP\r\n");
    Answer({kOk});
    if (attempt == 0) {
      Answer({"\r\n+CMTI: \"SM\",1\r\n"});
      ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
      Answer({kOk});
    }
  }
  EXPECT_EQ(NextWrite(60), "");
  EXPECT_EQ(Count(h_.host.logLines, "Call to +79165550000 given up after 3 attempts (BUSY)."), 1u);
  EXPECT_TRUE(Listening());
}

}  // namespace
}  // namespace tarvok::test
