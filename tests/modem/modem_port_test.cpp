// The serial channel's operations as the poll cycle uses them: messages,
// ComPortNumber after failures, the bytes of a command line, reading.

#include "modem/poll_cycle.h"

#include <gtest/gtest.h>

#include "modem/poll_fixture.h"
#include "modem/serial_channel_linux.h"

namespace tarvok::test {
namespace {

// A host whose message boxes are modal: while one is open the poll timer
// keeps ticking inside it, as a window's message loop does.
class ModalHost : public RecordingHost {
 public:
  // The message is recorded before whileOpen runs, so ticks made inside the open box already see
  // this message counted in host_.messages.
  void ShowMessage(const std::string& title, const std::string& text) override {
    RecordingHost::ShowMessage(title, text);
    if (whileOpen) whileOpen();
  }
  std::function<void()> whileOpen;
};

// Each test gets a station with a manual timer, a port opener that returns no port, and a
// ScriptedChannel; channel_ keeps a non-owning pointer so tests can script opens, writes and
// pieces after the station owns the channel.
class ModemPortTest : public ::testing::Test {
 protected:
  ModemPortTest() {
    TStationSetup setup;
    setup.exeDir = home_.Dir();
    setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
      return std::make_unique<ManualTimer>();
    };
    setup.openPort = [] { return PortOpenResult{nullptr, "none"}; };
    auto channel = std::make_unique<ScriptedChannel>();
    channel_ = channel.get();
    // The lambda captures the local channel by reference, so it only works if called before this
    // constructor returns, and any call after the first gets an empty pointer.
    setup.makeChannel = [&channel]() -> std::unique_ptr<ISerialChannel> { return std::move(channel); };
    station_ = std::make_unique<TStation>(host_, std::move(setup));
    // Starting at 3 lets the tests see the fall back to COM1 after a failure.
    station_->Link().ComPortNumber = 3;
  }

  TempDir home_;
  ModalHost host_;
  ScriptedChannel* channel_;
  // station_ is declared last, so it is destroyed before host_ and home_, which it was built from.
  std::unique_ptr<TStation> station_;
};

// The outer tick fails on COM3 and falls back to COM1. Its message box then runs two nested ticks,
// which fail on COM1 and change only the log line, so exactly one message shows.
TEST_F(ModemPortTest, FailedOpenShowsOneMessageAtATime) {
  channel_->openResults = {false, false, false};
  channel_->lastError = "/dev/ttyS2: Permission denied";
  int nested = 0;
  // Only the first call runs the nested ticks, so a later ShowMessage cannot recurse.
  host_.whileOpen = [&] {
    // Two ticks while the first message is open, both failing.
    if (nested++ == 0) {
      EXPECT_EQ(station_->PollInterval(), 200);  // the retry is already due
      EXPECT_EQ(station_->PollTick(), 200);
      EXPECT_EQ(station_->PollTick(), 200);
    }
  };
  // A failed open returns a 200 ms interval. OpenedPortIsLogged shows 250 ms after a success.
  EXPECT_EQ(station_->PollTick(), 200);
  EXPECT_EQ(channel_->opens, (std::vector<std::string>{"COM3", "COM1", "COM1"}));
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "Unable to open COM3");
  EXPECT_EQ(station_->View().logLine, "Unable to open COM1 (/dev/ttyS2: Permission denied)");
  EXPECT_EQ(station_->Link().ComPortNumber, 1);
  EXPECT_FALSE(station_->Link().PortOpen);

  // Once it is closed, the next failure shows a message again.
  channel_->openResults = {false};
  station_->PollTick();
  EXPECT_EQ(host_.messages.size(), 2u);
}

// The real Linux channel is used here. COM0 is refused even though TARVOK_COM0 names a device that
// opens. The variable is unset straight away so it cannot reach other tests.
TEST_F(ModemPortTest, PortZeroNeverOpens) {
  station_->Modem().SetChannel(MakeSerialChannel());
  station_->Link().ComPortNumber = 0;
  setenv("TARVOK_COM0", "/dev/null", 1);
  EXPECT_FALSE(station_->Modem().OpenPort());
  unsetenv("TARVOK_COM0");
  ASSERT_EQ(host_.messages.size(), 1u);
  EXPECT_EQ(host_.messages[0].text, "Unable to open COM0");
  EXPECT_EQ(station_->Link().ComPortNumber, 1);
}

TEST_F(ModemPortTest, OpenedPortIsLogged) {
  station_->SetLogLine("before");
  EXPECT_EQ(station_->PollTick(), 250);
  EXPECT_TRUE(station_->Link().PortOpen);
  // The new line is appended to the old log text after a CR.
  EXPECT_EQ(station_->View().logLine, "before\rOpen port.");
  EXPECT_TRUE(host_.messages.empty());
}

// Commands end in CR LF, and a body gets 0x1A before them. "AT+CMGS=" ends in CR alone.
TEST_F(ModemPortTest, CommandLineBytes) {
  struct Case {
    std::string command;
    bool ctrlZ;
    std::string bytes;
  };
  const Case cases[] = {
      {"ATE0", false, std::string("ATE0\r\n")},
      {"0011000B91", true, std::string("0011000B91\x1A\r\n")},
      {"AT+CMGS=18", false, std::string("AT+CMGS=18\r")},
      {"AT+CMGL=4", false, std::string("AT+CMGL=4\r\n")},
  };
  for (const auto& c : cases) EXPECT_EQ(ModemCommandBytes(c.command, c.ctrlZ), c.bytes) << c.command;
}

TEST_F(ModemPortTest, FailedWriteShowsTheNumberAndFallsBackToComOne) {
  ASSERT_TRUE(station_->Modem().OpenPort());
  // The first write fails and the second succeeds. The failure message gives the bare number 3,
  // ComPortNumber drops to 1, the port stays open and nothing is recorded as sent.
  channel_->writeResults = {false, true};
  EXPECT_FALSE(station_->Modem().WriteCommand("ATE0"));
  EXPECT_EQ(host_.messages.back().text, "Unable to write to 3");
  EXPECT_EQ(station_->Link().ComPortNumber, 1);
  EXPECT_TRUE(station_->Link().PortOpen);
  EXPECT_TRUE(host_.modemSent.empty());
  EXPECT_TRUE(station_->Modem().WriteCommand("ATE0"));
  EXPECT_EQ(host_.modemSent, std::vector<std::string>{"ATE0\r\n"});
}

TEST_F(ModemPortTest, ReadingGathersPiecesUntilTheAnswerIsComplete) {
  ASSERT_TRUE(station_->Modem().OpenPort());
  TModemLink& link = station_->Link();
  link.Command.kind = TModemCommandKind::Centre;
  // The answer completes inside the third piece at "OK\r\n\r\n". The leftover "RI" stays in
  // AnswerBuffer until the fourth piece completes "RING".
  channel_->pieces = {"\r\n+CSCA: \"+79", "169989100\",145\r\n", "\r\nOK\r\n\r\nRI", "NG\r\n"};
  EXPECT_FALSE(station_->Modem().ReadAnswer().answer);
  EXPECT_FALSE(station_->Modem().ReadAnswer().answer);
  const TAnswerScan complete = station_->Modem().ReadAnswer();
  ASSERT_TRUE(complete.answer);
  EXPECT_EQ(*complete.answer, "\r\n+CSCA: \"+79169989100\",145\r\n\r\nOK\r\n\r\n");
  EXPECT_EQ(host_.modemRead, std::vector<std::string>{*complete.answer});
  // The rest is the modem's own line, taken once it is whole.
  link.Command = {};
  // With the command cleared, the whole line comes back as unsolicited and the buffer is emptied.
  const TAnswerScan ring = station_->Modem().ReadAnswer();
  EXPECT_FALSE(ring.answer);
  EXPECT_EQ(ring.unsolicited, std::vector<std::string>{"RING"});
  EXPECT_EQ(link.AnswerBuffer, "");
}

// ClosePort throws away the partial "+CSCA" text, so after reopening the answer holds only the new
// "OK".
TEST_F(ModemPortTest, ClosingDropsWhatWasGathered) {
  ASSERT_TRUE(station_->Modem().OpenPort());
  channel_->pieces = {"\r\n+CSCA: \"+79"};
  station_->Link().Command.kind = TModemCommandKind::Centre;
  station_->Modem().ReadAnswer();
  station_->Modem().ClosePort();
  EXPECT_EQ(channel_->closes, 1);
  EXPECT_FALSE(station_->Link().PortOpen);
  ASSERT_TRUE(station_->Modem().OpenPort());
  channel_->pieces = {"\r\nOK\r\n"};
  const TAnswerScan scan = station_->Modem().ReadAnswer();
  ASSERT_TRUE(scan.answer);
  EXPECT_EQ(*scan.answer, "\r\nOK\r\n");
}

// A modem that cannot be opened fails five times a second; the message is
// shown once, then at most once a minute with the count of those held back.
TEST_F(ModemPortTest, RepeatedFailureIsShownOnceAMinute) {
  // now is a fake monotonic clock, advanced by each tick's returned interval.
  int64_t now = 0;
  TStationSetup setup;
  setup.exeDir = home_.Dir();
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
    return std::make_unique<ManualTimer>();
  };
  setup.openPort = [] { return PortOpenResult{nullptr, "none"}; };
  setup.monotonic = [&now] { return now; };
  setup.makeChannel = []() -> std::unique_ptr<ISerialChannel> {
    auto channel = std::make_unique<ScriptedChannel>();
    // 1000 failures cover all 700 ticks.
    channel->openResults = std::deque<bool>(1000, false);
    return channel;
  };
  RecordingHost host;
  TStation station(host, std::move(setup));
  station.Link().ComPortNumber = 1;
  // 700 ticks of 200 ms make 140 s. The message shows at 0 s, 60 s and 120 s. Each later one
  // reports the 300 ticks of its minute minus the one shown, which is 299.
  for (int tick = 0; tick < 700; ++tick) now += station.PollTick();  // 140 s at 200 ms
  std::vector<std::string> texts;
  for (const auto& m : host.messages) texts.push_back(m.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Unable to open COM1", "Unable to open COM1 (299 more times)",
                                             "Unable to open COM1 (299 more times)"}));
}

}  // namespace
}  // namespace tarvok::test
