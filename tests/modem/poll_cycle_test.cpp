// The modem poll cycle against a scripted modem: the course of the
// dialogue, errors, silence, calls and sending.

#include <gtest/gtest.h>

#include <algorithm>

#include "modem/poll_fixture.h"

namespace tarvok::test {
namespace {

constexpr char kDefaultPhone[] = "12345678901";
constexpr char kCallPhone[] = "79160000001";

TEST_F(PollCycleTest, UsualCourseWithAnEchoingModem) {
  EXPECT_EQ(Tick(), 250);
  EXPECT_EQ(Channel().opens, std::vector<std::string>{"COM3"});
  EXPECT_TRUE(Link().PortOpen);
  EXPECT_NE(S().View().logLine.find("\rOpen port."), std::string::npos);

  struct Exchange {
    std::string written, answer;
  };
  const Exchange course[] = {
      {"ATE0\r\n", "ATE0\r\r\nOK\r\n"},
      {kNotify, kOk},
      {"AT+CSCA?\r\n", kSmscAnswer},
      {"AT+CMGL=4\r\n", kOk},
  };
  for (const auto& e : course) {
    SCOPED_TRACE(e.written);
    ASSERT_EQ(NextWrite(), e.written);
    EXPECT_EQ(S().View().logLine, "Send: " + e.written.substr(0, e.written.size() - 2));
    EXPECT_TRUE(Waiting());
    Answer({e.answer});
  }
  EXPECT_EQ(Link().SmscNumber, "79169989100");
  EXPECT_TRUE(Link().ModemReady);
  EXPECT_TRUE(Listening());
  EXPECT_EQ(S().View().modemButtonText, "Send");
  EXPECT_EQ(S().View().caption, "Port Reading.");
  EXPECT_EQ(h_.host.modemRead.front(), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(h_.host.modemSent.front(), "ATE0\r\n");

  // Listening: nothing more goes out for a while.
  EXPECT_EQ(NextWrite(80), "");
  EXPECT_TRUE(Listening());
  EXPECT_EQ(Channel().closes, 0);
}

TEST_F(PollCycleTest, KnownServiceCentreSkipsItsQuestion) {
  Link().SmscNumber = "79169989100";
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  ASSERT_EQ(NextWrite(), kNotify);
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "AT+CMGL=4\r\n");
}

// A command without a final answer counts as failed and goes out again; a
// few failures in a row and the port is closed, opened again, and the modem
// set up anew.
TEST_F(PollCycleTest, SilentModemIsReopenedAndSetUpAgain) {
  const int64_t start = now_;
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  ASSERT_TRUE(TickUntil([&] { return Channel().closes == 1; }));
  const int64_t answer = S().Modem().Timings().answer;
  EXPECT_GE(now_ - start, TPollCycle::kFailuresBeforeReopen * answer);
  EXPECT_EQ(Channel().written, std::vector<std::string>(TPollCycle::kFailuresBeforeReopen, "ATE0\r\n"));
  EXPECT_FALSE(Link().PortOpen);
  EXPECT_EQ(S().View().logLine, "The modem does not answer: the port is opened again.");
  SkipWrites();
  EXPECT_EQ(Tick(), 250);  // opened again
  EXPECT_EQ(Channel().opens.size(), 2u);
  EXPECT_EQ(NextWrite(), "ATE0\r\n");
}

TEST_F(PollCycleTest, ErrorAnswersAreRetriedFourTimes) {
  const std::string error = "\r\nERROR\r\n";
  struct Case {
    std::vector<std::string> answers;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{error, error, error, error, kOk},
       {"ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", kNotify}},
      // The fifth error starts over: "ATE0" goes out at once.
      {{error, error, error, error, error},
       {"ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answers.size());
    Reset();
    for (const auto& answer : c.answers) {
      NextWrite();
      Answer({answer});
    }
    NextWrite();
    EXPECT_EQ(Channel().written, c.written);
  }
  EXPECT_EQ(Link().ErrorCount, 0);
}

// The caller is compared as a whole number, a national form equal to the
// international one.
TEST_F(PollCycleTest, IncomingCallIsAnsweredOnlyFromCallPhone) {
  struct Case {
    std::string callPhone, caller, reply;
  };
  const Case cases[] = {
      {"79161234567", "+79161234567", "ATA\r\n"},
      {"79161234567", "89161234567", "ATA\r\n"},
      {"", "+79161234567", "AT+CHUP\r\n"},
      {"79160000000", "+79161234567", "AT+CHUP\r\n"},
      {"79990001122", "+3799900011229", "AT+CHUP\r\n"},  // holds the number, is not it
      {"9161234567", "+79161234567", "AT+CHUP\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callPhone + " called by " + c.caller);
    Link().CallPhone = c.callPhone;
    if (!Link().ModemReady) StartUp();
    ASSERT_TRUE(Listening());
    // "RING" is acted on as it arrives, even in two pieces.
    Answer({"\r\nRI", "NG\r\n"});
    ASSERT_EQ(NextWrite(), "AT+CLCC\r\n");
    Answer({"\r\n+CLCC: 1,1,4,0,0,\"" + c.caller + "\",145\r\n\r\nOK\r\n"});
    ASSERT_EQ(NextWrite(), c.reply);
    Answer({kOk});
    EXPECT_TRUE(Listening());
  }
}

TEST(SameTelephoneNumberTest, WholeNumbersOnly) {
  struct Case {
    std::string a, b;
    bool same;
  };
  const Case cases[] = {
      {"79161234567", "+79161234567", true},
      {"79161234567", "0079161234567", true},
      {"79161234567", "89161234567", true},       // national form with trunk 8
      {"441234567890", "01234567890", true},      // national form with trunk 0
      {"+441234567890", "+44 1234-567890", true},
      {"79990001122", "+3799900011229", false},   // merely holds it
      {"79161234567", "9161234567", false},       // no trunk digit: not a number of its own
      {"79161234567", "79161234568", false},
      {"79161234567", "", false},
      {"", "", false},
      {"12345", "012345", false},                 // too short to tell
      {"79161234567", "+79161234567;x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SameTelephoneNumber(c.a, c.b), c.same) << c.a << " / " << c.b;
    EXPECT_EQ(SameTelephoneNumber(c.b, c.a), c.same) << c.b << " / " << c.a;
  }
}

TEST_F(PollCycleTest, RingInTheCallListAsksAgain) {
  Link().CallPhone = "79161234567";
  StartUp();
  Answer({"\r\nRING\r\n"});
  ASSERT_EQ(NextWrite(), "AT+CLCC\r\n");
  Answer({"\r\nRING\r\n\r\n+CLCC: 1,1,4,0,0,\"+79161234567\",145\r\n\r\nOK\r\n"});
  EXPECT_EQ(NextWrite(), "AT+CLCC\r\n");
}

class SendTest : public PollCycleTest {
 protected:
  void SetUp() override {
    Link().DefaultPhone = kDefaultPhone;
    Link().CallPhone = kCallPhone;
    StartUp();
    ASSERT_TRUE(Listening());
    S().Settings().messageText = "Ab";
    S().SendMessage();
    ASSERT_EQ(Link().PendingSms, "Ab");
  }

  // "AT+CMGS=" and the prompt; returns the body written.
  std::string SendUpToTheBody() {
    EXPECT_EQ(NextWrite(), "AT+CMGS=18\r");
    Answer({"\r\n> "});
    return NextWrite();
  }

  void ExpectValidBody(const std::string& body) {
    ASSERT_GE(body.size(), 3u);
    EXPECT_EQ(body.substr(body.size() - 3), "\x1A\r\n");
    std::string error;
    const auto pdu = ParseSubmitPdu(body.substr(0, body.size() - 3), &error);
    ASSERT_TRUE(pdu) << error;
    EXPECT_EQ(pdu->text, "Ab");
    EXPECT_EQ(pdu->destination, kDefaultPhone);
    EXPECT_EQ(pdu->smsc, "79169989100");
    EXPECT_EQ(pdu->tpduLength, 18u);
  }
};

TEST_F(SendTest, SendThenDialDefaultPhoneThenCallPhoneOnSilence) {
  const std::string body = SendUpToTheBody();
  ExpectValidBody(body);
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(Link().PendingSms, "");
  EXPECT_TRUE(Link().Outbox.empty());
  ASSERT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  Answer({kOk});
  EXPECT_TRUE(Link().CallUp);
  // Nobody answers: the call still ringing is hung up before CallPhone is
  // dialled.
  ASSERT_EQ(NextWrite(), "AT+CHUP\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "ATD +79160000001;\r\n");
  Answer({kOk});
  // That call is held for a while, then hung up: calls end.
  EXPECT_EQ(NextWrite(), "AT+CHUP\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(80), "");
  EXPECT_TRUE(Listening());
}

// The confirmation may take long; the wait for it is not a read window.
TEST_F(SendTest, LateConfirmationIsStillTaken) {
  ExpectValidBody(SendUpToTheBody());
  Wait(20000);
  EXPECT_TRUE(Waiting());
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  EXPECT_TRUE(Link().Outbox.empty());
}

TEST_F(SendTest, OutcomesOfTheCall) {
  struct Case {
    std::string answer;
    std::vector<std::string> next;
  };
  const Case cases[] = {
      {"\r\nBUSY\r\n", {"AT+CHUP\r\n", "ATD +79160000001;\r\n"}},
      // The call ended: the storage is looked at again.
      {"\r\nNO CARRIER\r\n", {"AT+CMGL=4\r\n"}},
  };
  ExpectValidBody(SendUpToTheBody());
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  ASSERT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  Answer({kOk});
  const TModemLink inCall = Link();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Link() = inCall;
    Answer({c.answer});
    for (const auto& line : c.next) {
      EXPECT_EQ(NextWrite(), line);
      Answer({kOk});
    }
  }
}

// Nothing is submitted to an empty number, and no call is placed to one.
TEST_F(SendTest, EmptyPhonesAreNeverDialled) {
  Link().DefaultPhone.clear();
  Link().CallPhone.clear();
  EXPECT_EQ(NextWrite(60), "");
  EXPECT_EQ(S().View().logLine, "Message not sent (no destination number): Ab");
  EXPECT_TRUE(Link().Outbox.empty());

  // A call action of a settings file without a default phone.
  Link().PendingCommand = "ATD +;";
  EXPECT_EQ(NextWrite(60), "");
  EXPECT_EQ(S().View().logLine, "No number to call.");
  EXPECT_TRUE(Listening());
}

// A default phone whose digits happen to occur in the PDU line does not
// stop the body: only a dial command is taken for the call.
TEST_F(SendTest, BodyGoesOutWhateverTheDefaultPhone) {
  Link().DefaultPhone = "11";  // the PDU's first octet is 11
  EXPECT_EQ(NextWrite(), "AT+CMGS=13\r");
  Answer({"\r\n> "});
  const std::string body = NextWrite();
  ASSERT_GE(body.size(), 3u);
  const auto pdu = ParseSubmitPdu(body.substr(0, body.size() - 3));
  ASSERT_TRUE(pdu) << body;
  EXPECT_EQ(pdu->destination, "11");
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(NextWrite(), "ATD +11;\r\n");
  Answer({kOk});
  EXPECT_TRUE(Link().CallUp);
}

TEST_F(PollCycleTest, UnsendableCommandIsDroppedAtOnce) {
  StartUp();
  Link().PendingCommand = "hello";
  Tick();
  EXPECT_EQ(S().View().caption, "Unable to write command!");
  EXPECT_EQ(Link().PendingCommand, "");
  EXPECT_EQ(NextWrite(60), "");
}

// A user's command line ("Call" checked) goes out as it is.
TEST_F(PollCycleTest, UsersCommandLineGoesOut) {
  StartUp();
  Link().PendingCommand = "AT+CSQ";
  EXPECT_EQ(NextWrite(), "AT+CSQ\r\n");
  Answer({"\r\n+CSQ: 20,0\r\n\r\nOK\r\n"});
  EXPECT_TRUE(Listening());
}

}  // namespace
}  // namespace tarvok::test
