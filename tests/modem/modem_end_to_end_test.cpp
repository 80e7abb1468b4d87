// The station and a modem over a real pseudo-terminal: the Linux channel,
// the poll cycle at its own pace, and a modem paced at 9600 baud that echoes,
// lists new messages unread, answers in pieces, takes message bodies, and
// goes silent or restarts when told.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "support/fake_modem.h"
#include "support/sms_pdu.h"
#include "support/station_harness.h"

namespace tarvok::test {
namespace {

constexpr uint16_t kBase = 0x378;

class ModemEndToEndTest : public ::testing::Test {
 protected:
  ModemEndToEndTest() : modem_(Options()) {
    setenv("TARVOK_COM5", modem_.DevicePath().c_str(), 1);
    S().Port().FBaseAddress = kBase;
    S().StartUp(std::nullopt);
    S().Link().ComPortNumber = 5;
  }
  ~ModemEndToEndTest() override { unsetenv("TARVOK_COM5"); }

  static FakeModem::Options Options() {
    FakeModem::Options options;
    options.pieceSize = 7;
    options.pieceGap = std::chrono::milliseconds(5);
    return options;
  }

  TStation& S() { return *h_.station; }

  // Runs the poll cycle at the pace it asks for until `done` holds.
  bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(S().PollTick()));
    }
    return done();
  }

  bool Listening() { return S().Modem().Listening(); }

  // Short waits, for scenarios that would otherwise take minutes.
  void ShortTimings() {
    TModemTimings t;
    t.answer = 800;
    t.prompt = 800;
    t.confirm = 2000;
    t.alarmRing = 200;
    t.callHold = 200;
    t.retry = 300;
    t.probe = 1000;
    t.listing = 1500;
    S().Modem().SetTimings(t);
  }

  bool Logged(const std::string& text) {
    return std::find(h_.host.logLines.begin(), h_.host.logLines.end(), text) != h_.host.logLines.end();
  }

  // The data register's values written since `from` writes.
  std::vector<int> DataWrites(size_t from) {
    std::vector<int> values;
    const auto writes = h_.portState->Writes();
    for (size_t i = from; i < writes.size(); ++i) {
      if (writes[i].port == kBase) values.push_back(writes[i].value & 0xFF);
    }
    return values;
  }

  FakeModem modem_;
  StationHarness h_;
};

TEST_F(ModemEndToEndTest, CommandMessageSwitchesTheOutputs) {
  ASSERT_TRUE(modem_.Ok());
  modem_.Store("hello", 1, 2);
  modem_.Store("Qel+d165c005", 0, 4);
  ASSERT_TRUE(RunUntil([&] { return modem_.State().store.empty() && Listening(); }))
      << S().View().logLine;
  EXPECT_EQ(h_.Register(kBase), 165);
  EXPECT_EQ(h_.Register(kBase + 2), 5);
  EXPECT_EQ(S().Port().FControlDisplay.State(), 5u);
  const auto state = modem_.State();
  EXPECT_FALSE(state.echo);
  EXPECT_EQ(state.commands, (std::vector<std::string>{"ATE0", "AT+CNMI=2,1,0,0,0", "AT+CSCA?", "AT+CMGL=4",
                                                      "AT+CMGD=2", "AT+CMGD=4"}));
  EXPECT_EQ(S().Link().SmscNumber, "79169989100");
  EXPECT_TRUE(h_.host.messages.empty());
}

TEST_F(ModemEndToEndTest, SentMessageArrivesAsAValidPdu) {
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  S().Link().DefaultPhone = "79161112233";
  S().Link().CallPhone = "79160000001";
  const std::string text = "Door \xEE\xF2\xEA\xF0\xFB\xF2\xE0 \xB9" "5";  // "Door открыта №5"
  S().Settings().messageText = text;
  S().SendMessage();
  ASSERT_TRUE(RunUntil([&] { return !modem_.State().dialled.empty(); }));
  const auto state = modem_.State();
  EXPECT_TRUE(state.rejectedBodies.empty());
  ASSERT_EQ(state.receivedPdus.size(), 1u);
  std::string error;
  const auto pdu = ParseSubmitPdu(state.receivedPdus[0], &error);
  ASSERT_TRUE(pdu) << error;
  EXPECT_EQ(pdu->text, text);
  EXPECT_EQ(pdu->destination, "79161112233");
  EXPECT_EQ(pdu->smsc, "79169989100");
  EXPECT_EQ(state.dialled[0], " +79161112233;");
}

TEST_F(ModemEndToEndTest, AnnouncedMessageAndIncomingCall) {
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  modem_.Deliver("Qel+d$0F", false);
  ASSERT_TRUE(RunUntil([&] { return modem_.State().store.empty() && Listening(); }));
  EXPECT_EQ(h_.Register(kBase), 0x0F);

  S().Link().CallPhone = "79165550000";
  modem_.Ring("79165550000");
  ASSERT_TRUE(RunUntil([&] { return modem_.State().inCall; }));
}

// Six messages of 130 characters take about two seconds to list at 9600
// baud: the listing is gathered to its "OK", each message runs once, in
// listing order, and each place is deleted.
TEST_F(ModemEndToEndTest, LongListingRunsEveryMessageOnce) {
  ASSERT_TRUE(modem_.Ok());
  for (int n = 1; n <= 6; ++n) {
    std::string text = "Qel+d00" + std::to_string(n) + "c000 ";
    text.resize(130, 'x');
    modem_.Store(text, 0, n);
  }
  const size_t writesBefore = h_.portState->Writes().size();
  std::optional<std::chrono::steady_clock::time_point> listed, read;
  ASSERT_TRUE(RunUntil([&] {
    if (!listed && !h_.host.modemSent.empty() && h_.host.modemSent.back() == "AT+CMGL=4\r\n") {
      listed = std::chrono::steady_clock::now();
    }
    if (!read && !h_.host.modemRead.empty() && h_.host.modemRead.back().find("+CMGL") != std::string::npos) {
      read = std::chrono::steady_clock::now();
    }
    return modem_.State().store.empty() && Listening();
  }));
  ASSERT_TRUE(listed && read);
  using std::chrono::duration_cast, std::chrono::milliseconds;
  const auto arrived = duration_cast<milliseconds>(*read - *listed).count();
  const auto took = duration_cast<milliseconds>(std::chrono::steady_clock::now() - *listed).count();
  RecordProperty("listing_ms", static_cast<int>(arrived));
  RecordProperty("listed_run_deleted_ms", static_cast<int>(took));
  std::printf("six 130-character messages at 9600 baud: listing read in %lld ms, run and deleted by %lld ms\n",
              static_cast<long long>(arrived), static_cast<long long>(took));
  EXPECT_EQ(DataWrites(writesBefore), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(modem_.State().commands,
            (std::vector<std::string>{"ATE0", "AT+CNMI=2,1,0,0,0", "AT+CSCA?", "AT+CMGL=4", "AT+CMGD=1", "AT+CMGD=2",
                                      "AT+CMGD=3", "AT+CMGD=4", "AT+CMGD=5", "AT+CMGD=6"}));
  EXPECT_TRUE(h_.host.messages.empty());
}

// Inputs changing quickly while messages go out: every event's message is
// sent once, in order, each a whole transaction; the modem never stays in
// body entry, and each event's program is opened once.
TEST_F(ModemEndToEndTest, QuickInputsDuringSendsLoseNothing) {
  ShortTimings();
  h_.home.Write("Dfl11.gsm", "defd#| pw 79161112233\r\nSmcf#| 0 79160000001 ON\r\n");
  h_.home.Write("Dfl10.gsm", "defd#| pw 79161112233\r\nSmcf#| 0 79160000001 OFF\r\n");
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  S().SendMessage();  // the dialogue runs: its Start
  const size_t opensBefore = h_.host.shellOpens.size();
  int toggles = 0;
  auto lastToggle = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunUntil([&] {
    if (toggles < 8 && std::chrono::steady_clock::now() - lastToggle > std::chrono::milliseconds(120)) {
      h_.SetInputs(++toggles % 2 ? 1 : 0);
      lastToggle = std::chrono::steady_clock::now();
    }
    return toggles == 8 && modem_.State().receivedPdus.size() >= 8 && Listening();
  }));
  const auto state = modem_.State();
  std::vector<std::string> texts;
  for (const auto& body : state.receivedPdus) {
    const auto pdu = ParseSubmitPdu(body);
    ASSERT_TRUE(pdu) << body;
    texts.push_back(pdu->text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"ON", "OFF", "ON", "OFF", "ON", "OFF", "ON", "OFF"}));
  EXPECT_TRUE(state.rejectedBodies.empty());
  EXPECT_TRUE(state.escapedBodies.empty());
  EXPECT_FALSE(state.inBody);
  EXPECT_EQ(h_.host.shellOpens.size() - opensBefore, 8u);
  // Every call placed was hung up.
  EXPECT_FALSE(state.dialled.empty());
  EXPECT_EQ(state.hungUp.size(), state.dialled.size());
}

// The modem restarts while a message goes out: the message goes out again
// whole once the modem is set up; the station never writes "AT+CMGS=n"
// without the body of n octets (or ESC) after it, and nothing is replayed
// once the message is through.
TEST_F(ModemEndToEndTest, RestartDuringASendReplaysNothing) {
  ShortTimings();
  S().Link().DefaultPhone = "79161112233";
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  S().Link().PendingSms = "Alarm 1";
  ASSERT_TRUE(RunUntil([&] {
    const auto commands = modem_.State().commands;
    return !commands.empty() && commands.back().rfind("AT+CMGS=", 0) == 0;
  }));
  modem_.Restart(std::chrono::milliseconds(1500));
  ASSERT_TRUE(RunUntil([&] { return modem_.State().receivedPdus.size() == 1 && Listening(); }));
  const size_t commandsThen = modem_.State().commands.size();
  RunUntil([] { return false; }, std::chrono::seconds(2));  // a while longer: nothing more goes out
  const auto state = modem_.State();
  EXPECT_TRUE(state.rejectedBodies.empty());
  EXPECT_EQ(state.receivedPdus.size(), 1u);
  for (size_t i = commandsThen; i < state.commands.size(); ++i) {
    EXPECT_NE(state.commands[i].rfind("AT+CMGS=", 0), 0u) << "replayed: " << state.commands[i];
  }
  const auto& sent = h_.host.modemSent;
  for (size_t i = 0; i < sent.size(); ++i) {
    if (sent[i].rfind("AT+CMGS=", 0) != 0) continue;
    ASSERT_LT(i + 1, sent.size());
    const std::string& next = sent[i + 1];
    if (next == "\x1B") continue;
    ASSERT_GE(next.size(), 3u) << next;
    const auto pdu = ParseSubmitPdu(next.substr(0, next.size() - 3));
    ASSERT_TRUE(pdu) << next;
    EXPECT_EQ("AT+CMGS=" + std::to_string(pdu->tpduLength) + "\r", sent[i]);
  }
}

// A modem that goes silent is noticed by the probe and the port reopened; a
// restarted one is noticed by its banner and set up again; either way the
// dialogue goes on with what is queued, and new messages are announced
// again.
TEST_F(ModemEndToEndTest, SilentOrRestartedModemIsNoticed) {
  ShortTimings();
  S().Link().DefaultPhone = "79161112233";
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  modem_.SetSilent(true);
  ASSERT_TRUE(RunUntil([&] { return Logged("The modem does not answer: the port is opened again."); }));
  S().Link().PendingSms = "after the silence";
  modem_.SetSilent(false);
  ASSERT_TRUE(RunUntil([&] { return modem_.State().receivedPdus.size() == 1 && Listening(); }));
  const auto commands = modem_.State().commands;
  EXPECT_GE(std::count(commands.begin(), commands.end(), "ATE0"), 2);

  modem_.Restart(std::chrono::milliseconds(300));
  ASSERT_TRUE(RunUntil([&] {
    const auto state = modem_.State();
    return !state.echo && state.indications && Listening();
  }));
  modem_.Deliver("Qel+d$0A", false);
  ASSERT_TRUE(RunUntil([&] { return h_.Register(kBase) == 0x0A && modem_.State().store.empty(); }));
}

// A modem that announces nothing: its storage is still listed now and then.
TEST_F(ModemEndToEndTest, UnannouncedMessageIsFound) {
  ShortTimings();
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  modem_.Store("Qel+d$33");  // no "+CMTI"
  ASSERT_TRUE(RunUntil([&] { return h_.Register(kBase) == 0x33 && modem_.State().store.empty(); }));
}

// A text longer than one message goes out as a concatenated message the
// modem takes; one that comes in as parts runs once, joined.
TEST_F(ModemEndToEndTest, LongTextsTravelInParts) {
  ShortTimings();
  S().Link().DefaultPhone = "79161112233";
  ASSERT_TRUE(RunUntil([&] { return Listening(); }));
  std::string text;
  for (int i = 0; text.size() < 150; ++i) text += "Line " + std::to_string(i) + " is open; ";
  text.resize(150);
  S().Link().PendingSms = text;
  ASSERT_TRUE(RunUntil([&] { return modem_.State().receivedPdus.size() == 3 && Listening(); }));
  auto state = modem_.State();
  EXPECT_TRUE(state.rejectedBodies.empty());
  std::string joined;
  for (size_t i = 0; i < 3; ++i) {
    const auto pdu = ParseSubmitPdu(state.receivedPdus[i]);
    ASSERT_TRUE(pdu);
    EXPECT_EQ(pdu->total, 3);
    EXPECT_EQ(pdu->sequence, static_cast<int>(i + 1));
    EXPECT_EQ(pdu->reference, ParseSubmitPdu(state.receivedPdus[0])->reference);
    joined += pdu->text;
  }
  EXPECT_EQ(joined, text);

  const auto parts = BuildConcatenatedDeliverPdus("Qel+d$5Ac$03 and the rest of a long text", "79161234567", true, 9, 12);
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) modem_.StorePdu(*it, 0);
  modem_.Deliver("hello");
  ASSERT_TRUE(RunUntil([&] { return modem_.State().store.empty() && Listening(); }));
  EXPECT_EQ(h_.Register(kBase), 0x5A);
  EXPECT_EQ(h_.Register(kBase + 2), 3);
}

// A deletion that fails leaves the message stored; it is deleted later and
// its command never runs twice.
TEST_F(ModemEndToEndTest, FailedDeletionRunsNothingTwice) {
  ShortTimings();
  modem_.Store("Qel+R0007", 0, 1);
  modem_.FailNext("AT+CMGD=", 1, "+CMS ERROR: 500");
  ASSERT_TRUE(RunUntil([&] { return modem_.State().store.empty() && Listening(); }));
  const auto commands = modem_.State().commands;
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "AT+CMGD=1"), 2);
  EXPECT_EQ(h_.host.shellOpens, (std::vector<ShellOpenCall>{{"R0007.rtp", S().ExeDir()}}));
}

}  // namespace
}  // namespace tarvok::test
