#pragma once
// A station whose modem is scripted: the poll cycle is ticked by hand, the
// lines it writes are recorded and the modem's answers are handed to it
// piece by piece.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/scripted_channel.h"
#include "support/sms_pdu.h"
#include "support/station_harness.h"

namespace tarvok::test {

inline constexpr uint16_t kBase = 0x378;
inline constexpr char kSmscAnswer[] = "\r\n+CSCA: \"+79169989100\",145\r\n\r\nOK\r\n";
inline constexpr char kOk[] = "\r\nOK\r\n";
inline constexpr char kNotify[] = "AT+CNMI=2,1,0,0,0\r\n";

class PollCycleTest : public ::testing::Test {
 protected:
  PollCycleTest() {
    S().Port().FBaseAddress = kBase;
    S().StartUp(std::nullopt);
    // Time passes as the ticks ask for it, without waiting.
    S().Modem().SetClock([this] { return now_; });
    Reset();
  }

  // A modem link as at start-up, and a fresh script.
  void Reset() {
    auto channel = std::make_unique<ScriptedChannel>();
    channel_ = channel.get();
    S().Modem().SetChannel(std::move(channel));
    seenWritten_ = seenFailed_ = 0;
    Link() = TModemLink{};
    Link().ComPortNumber = 3;
  }

  TStation& S() { return *h_.station; }
  TModemLink& Link() { return S().Link(); }
  ScriptedChannel& Channel() { return *channel_; }
  int Tick() {
    const int next = S().PollTick();
    now_ += next;
    return next;
  }
  // Lets `milliseconds` pass, ticking.
  void Wait(int64_t milliseconds) {
    const int64_t until = now_ + milliseconds;
    while (now_ < until) Tick();
  }
  bool Listening() const { return h_.station->Modem().Listening(); }
  bool Waiting() const { return h_.station->Link().Command.kind != TModemCommandKind::None; }

  // The next line the station wrote (or failed to write) since the last
  // call, ticking until there is one; "" when nothing was written within
  // `maxTicks`.
  std::string NextWrite(int maxTicks = 400) {
    for (int i = 0;; ++i) {
      if (channel_->written.size() > seenWritten_) return channel_->written[seenWritten_++];
      if (channel_->failedWrites.size() > seenFailed_) return channel_->failedWrites[seenFailed_++];
      if (i == maxTicks) return "";
      Tick();
    }
  }

  // The modem answers in `pieces`; ticks until all of them were read.
  void Answer(const std::vector<std::string>& pieces, int maxTicks = 40) {
    for (const auto& p : pieces) channel_->pieces.push_back(p);
    for (int i = 0; i < maxTicks && !channel_->pieces.empty(); ++i) Tick();
    ASSERT_TRUE(channel_->pieces.empty()) << "the station stopped reading";
  }

  // Runs the start of the dialogue with a well-behaved modem, up to
  // listening (or to the listing, when `listing` is given).
  void StartUp(const std::string& listing = kOk) {
    ASSERT_EQ(NextWrite(), "ATE0\r\n");
    Answer({"ATE0\r\r\nOK\r\n"});
    ASSERT_EQ(NextWrite(), kNotify);
    Answer({kOk});
    if (Link().SmscNumber.empty()) {
      ASSERT_EQ(NextWrite(), "AT+CSCA?\r\n");
      Answer({kSmscAnswer});
    }
    ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
    Answer({listing});
  }

  // Forgets the lines written so far: NextWrite returns only later ones.
  void SkipWrites() {
    seenWritten_ = channel_->written.size();
    seenFailed_ = channel_->failedWrites.size();
  }

  // Ticks until `done` holds (at most `maxTicks`).
  bool TickUntil(const std::function<bool()>& done, int maxTicks = 400) {
    for (int i = 0; i < maxTicks; ++i) {
      if (done()) return true;
      Tick();
    }
    return done();
  }

  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : h_.host.messages) texts.push_back(m.text);
    return texts;
  }

  StationHarness h_;
  ScriptedChannel* channel_ = nullptr;
  int64_t now_ = 1'000'000;
  size_t seenWritten_ = 0, seenFailed_ = 0;
};

}  // namespace tarvok::test
