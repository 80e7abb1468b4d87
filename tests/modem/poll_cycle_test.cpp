// The modem poll cycle against a scripted modem: the course of the
// dialogue, errors, silence, calls, sending and the input events' slots.

#include <gtest/gtest.h>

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
    std::string written, answer, state;
  };
  const Exchange course[] = {
      {"ATE0\r\n", "ATE0\r\r\nOK\r\n", "1"},
      {"AT+CSCA?\r\n", kSmscAnswer, "4"},
      {"AT+CMGL=4\r\n", kOk, "3"},
  };
  for (const auto& e : course) {
    SCOPED_TRACE(e.written);
    ASSERT_EQ(NextWrite(), e.written);
    EXPECT_EQ(S().View().logLine, "Send: " + e.written.substr(0, e.written.size() - 2));
    EXPECT_TRUE(Link().AwaitingReply);
    Answer({e.answer});
    EXPECT_EQ(Link().PendingCommand, e.state);
  }
  EXPECT_EQ(Link().SmscNumber, "79169989100");
  EXPECT_TRUE(Link().ModemReady);
  EXPECT_EQ(S().View().modemButtonText, "Send");
  EXPECT_EQ(S().View().caption, "Port Reading.");
  EXPECT_EQ(h_.host.modemRead.front(), "ATE0\r\r\nOK\r\n");
  EXPECT_EQ(h_.host.modemSent.front(), "ATE0\r\n");

  // Listening: nothing more goes out, and timeouts keep it listening.
  EXPECT_EQ(NextWrite(80), "");
  EXPECT_EQ(Link().PendingCommand, "3");
  EXPECT_EQ(Channel().closes, 0);
}

TEST_F(PollCycleTest, KnownServiceCentreSkipsItsQuestion) {
  Link().SmscNumber = "79169989100";
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "AT+CMGL=4\r\n");
}

TEST_F(PollCycleTest, SilenceRunsTheReadWindowThenTheRulesOnNothing) {
  Tick();
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  std::vector<int> intervals;
  for (int i = 0; i < 4; ++i) intervals.push_back(Tick());
  // Three idle ticks waiting longer each time, then the answer stage runs on
  // an empty answer and moves on as if the modem had answered.
  EXPECT_EQ(intervals, (std::vector<int>{300, 500, 700, 100}));
  EXPECT_EQ(Link().PendingCommand, "1");
  EXPECT_EQ(S().View().logLine, " /End Read.");
  // The indicator turned at positions 2, 4 and 6.
  EXPECT_EQ(S().View().activityText, "MERIPSDFGHJQTA");

  // The next command goes out although the window ran long, and the port
  // stays open.
  EXPECT_EQ(NextWrite(), "AT+CSCA?\r\n");
  EXPECT_EQ(NextWrite(), "AT+CMGL=4\r\n");
  EXPECT_EQ(Link().SmscNumber, "");
  ASSERT_TRUE(TickUntilState("3"));
  // Five silent windows later: still listening, nothing closed or written.
  for (int i = 0; i < 60; ++i) Tick();
  EXPECT_EQ(Link().PendingCommand, "3");
  EXPECT_EQ(Channel().closes, 0);
  EXPECT_EQ(Channel().written.size(), 3u);
}

TEST_F(PollCycleTest, ErrorAnswersAreRetriedFourTimes) {
  const std::string error = "\r\nERROR\r\n";
  struct Case {
    std::vector<std::string> answers;
    std::vector<std::string> written;
  };
  const Case cases[] = {
      {{error, error, error, error, kOk},
       {"ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "ATE0\r\n", "AT+CSCA?\r\n"}},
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

TEST_F(PollCycleTest, IncomingCallIsAnsweredOnlyFromCallPhone) {
  struct Case {
    std::string callPhone, reply;
  };
  const Case cases[] = {
      {"79161234567", "ATA\r\n"},
      {"", "AT+CHUP\r\n"},
      {"79160000000", "AT+CHUP\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.callPhone);
    Link().CallPhone = c.callPhone;
    if (!Link().ModemReady) StartUp();
    ASSERT_EQ(Link().PendingCommand, "3");
    // "RING" is acted on as it arrives, even in two pieces.
    Answer({"\r\nRI", "NG\r\n"});
    ASSERT_EQ(NextWrite(), "AT+CLCC\r\n");
    Answer({"\r\n+CLCC: 1,1,4,0,0,\"+79161234567\",145\r\n\r\nOK\r\n"});
    ASSERT_EQ(NextWrite(), c.reply);
    Answer({kOk});
    EXPECT_EQ(Link().PendingCommand, "3");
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
    ASSERT_EQ(Link().PendingCommand, "3");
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
  EXPECT_FALSE(Link().AppendCtrlZ);
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(Link().PendingSms, "");
  EXPECT_EQ(Link().SmsInFlight, "");
  ASSERT_EQ(NextWrite(), "ATD +12345678901;\r\n");
  Answer({kOk});
  EXPECT_EQ(Link().PendingCommand, "5");
  // Nobody answers: the call still ringing is hung up before CallPhone is
  // dialled.
  ASSERT_EQ(NextWrite(), "AT+CHUP\r\n");
  Answer({kOk});
  EXPECT_EQ(NextWrite(), "ATD +79160000001;\r\n");
}

TEST_F(SendTest, ConfirmationAfterTheReadWindow) {
  ExpectValidBody(SendUpToTheBody());
  ASSERT_TRUE(TickUntilState("3"));
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(NextWrite(), "ATD +12345678901;\r\n");
}

TEST_F(SendTest, OutcomesOfTheCall) {
  struct Case {
    std::string answer;
    std::vector<std::string> next;
  };
  const Case cases[] = {
      {"\r\nBUSY\r\n", {"AT+CHUP\r\n", "ATD +79160000001;\r\n"}},
      {"\r\nNO CARRIER\r\n", {"ATE0\r\n"}},  // the call ended: start over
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

TEST_F(SendTest, EmptyPhonesAreNeverDialled) {
  Link().DefaultPhone.clear();
  Link().CallPhone.clear();
  // The length counts no destination digits now.
  EXPECT_EQ(NextWrite(), "AT+CMGS=12\r");
  Answer({"\r\n> "});
  NextWrite();
  Answer({"\r\n+CMGS: 7\r\n\r\nOK\r\n"});
  EXPECT_EQ(Link().PendingCommand, "3");
  EXPECT_EQ(NextWrite(60), "");

  // A call action of a settings file without a default phone.
  Link().PendingCommand = "ATD +;";
  Link().AwaitingReply = false;
  EXPECT_EQ(NextWrite(60), "");
  EXPECT_EQ(Link().PendingCommand, "3");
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
  EXPECT_EQ(Link().PendingCommand, "5");
}

TEST_F(PollCycleTest, EventSlotsRunOnIdleTicks) {
  const std::string gsm = h_.home.Write("Dfl51.gsm", "defd#| pw 12345678901\r\n");
  Link().EventRing[1] = {gsm, "Hex51.rtp"};
  Link().EventRing[3] = {"", "Hex20.rtp"};
  Link().EventRing[0] = {"", "Hex10.rtp"};
  Link().EventRing[7] = {"", "Hex70.rtp"};
  Tick();
  ASSERT_EQ(NextWrite(), "ATE0\r\n");
  for (int i = 0; i < 3; ++i) Tick();  // idle ticks use slots 1, 3 and 5
  EXPECT_EQ(Link().DefaultPhone, "12345678901");
  const std::vector<ShellOpenCall> opened = {{"Hex51.rtp", S().ExeDir()}, {"Hex20.rtp", S().ExeDir()}};
  EXPECT_EQ(h_.host.shellOpens, opened);
  EXPECT_EQ(Link().EventRing[1].GsmFile, "");
  EXPECT_EQ(Link().EventRing[3].ProgramFile, "");
  EXPECT_EQ(Link().EventRing[0].ProgramFile, "Hex10.rtp");  // never reached by this rule
  EXPECT_EQ(Link().EventRing[7].ProgramFile, "Hex70.rtp");
}

TEST_F(PollCycleTest, UnsendableCommandIsDroppedAfterSixteenTicks) {
  StartUp();
  Link().PendingCommand = "hello";
  Link().AwaitingReply = false;
  Link().TickCount = 0;
  for (int i = 0; i < 16; ++i) Tick();
  EXPECT_EQ(Link().PendingCommand, "hello");
  EXPECT_EQ(S().View().caption, "Unable to write command!");
  EXPECT_EQ(NextWrite(), "ATE0\r\n");
}

}  // namespace
}  // namespace tarvok::test
