// The station and a modem over a real pseudo-terminal: the Linux channel,
// the poll cycle at its own pace, and a modem that echoes, lists new
// messages unread and answers in pieces.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
}  // namespace tarvok::test
