#pragma once
// A station whose modem is scripted: the poll cycle is ticked by hand, the
// lines it writes are recorded and the modem's answers are handed to it
// piece by piece.

#include <gtest/gtest.h>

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

class PollCycleTest : public ::testing::Test {
 protected:
  PollCycleTest() {
    S().Port().FBaseAddress = kBase;
    S().StartUp(std::nullopt);
    Reset();
  }

  // A modem link as at start-up, and a fresh script.
  void Reset() {
    auto channel = std::make_unique<ScriptedChannel>();
    channel_ = channel.get();
    S().Modem().SetChannel(std::move(channel));
    Link() = TModemLink{};
    Link().ComPortNumber = 3;
  }

  TStation& S() { return *h_.station; }
  TModemLink& Link() { return S().Link(); }
  ScriptedChannel& Channel() { return *channel_; }
  int Tick() { return S().PollTick(); }

  // Ticks until the station writes a line (or fails to); returns it, or ""
  // when nothing was written within `maxTicks`.
  std::string NextWrite(int maxTicks = 40) {
    const size_t written = channel_->written.size(), failed = channel_->failedWrites.size();
    for (int i = 0; i < maxTicks; ++i) {
      Tick();
      if (channel_->written.size() > written) return channel_->written.back();
      if (channel_->failedWrites.size() > failed) return channel_->failedWrites.back();
    }
    return "";
  }

  // The modem answers in `pieces`; ticks until all of them were read.
  void Answer(const std::vector<std::string>& pieces, int maxTicks = 40) {
    for (const auto& p : pieces) channel_->pieces.push_back(p);
    for (int i = 0; i < maxTicks && !channel_->pieces.empty(); ++i) Tick();
    ASSERT_TRUE(channel_->pieces.empty()) << "the station stopped reading";
  }

  // Runs the start of the dialogue with a well-behaved modem, up to the
  // listening state "3" (or to the listing, when `listing` is given).
  void StartUp(const std::string& listing = kOk) {
    ASSERT_EQ(NextWrite(), "ATE0\r\n");
    Answer({"ATE0\r\r\nOK\r\n"});
    ASSERT_EQ(NextWrite(), "AT+CSCA?\r\n");
    Answer({kSmscAnswer});
    ASSERT_EQ(NextWrite(), "AT+CMGL=4\r\n");
    Answer({listing});
  }

  // Ticks through silence until `state` is reached (at most `maxTicks`).
  bool TickUntilState(const std::string& state, int maxTicks = 100) {
    for (int i = 0; i < maxTicks; ++i) {
      if (Link().PendingCommand == state) return true;
      Tick();
    }
    return Link().PendingCommand == state;
  }

  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& m : h_.host.messages) texts.push_back(m.text);
    return texts;
  }

  StationHarness h_;
  ScriptedChannel* channel_ = nullptr;
};

}  // namespace tarvok::test
