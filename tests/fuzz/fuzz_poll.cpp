// The modem poll cycle fed any answer bytes over many ticks, then a quiet
// line and a modem that behaves. Input: a run of control bytes, each followed by a piece of
// answer (bit 7: the next write fails; bit 6: the next open fails; bits 0-5:
// the length of the piece that follows). After every tick the poll timer is
// still set; afterwards a new message announced with "+CMTI" is listed and
// its command run, however the bytes before left the dialogue.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "support/scripted_channel.h"
#include "support/sms_pdu.h"
#include "support/station_harness.h"

namespace {

using namespace tarvok;

constexpr int kMaxChaosTicks = 2000;
// A listening dialogue lists an announced message within a few read windows;
// this leaves room for every timeout and restart on the way.
constexpr int kTicksToList = 3000;
constexpr char kCommand[] = "Qel+d170c005";
constexpr uint32_t kCommandData = 170;

// The first storage place that no listing among `bytes` names: where a modem
// that listed those would store a new message.
int FreePlace(std::string_view bytes) {
  std::set<int> taken;
  for (size_t at = bytes.find("+CMGL:"); at != std::string_view::npos; at = bytes.find("+CMGL:", at + 1)) {
    size_t digit = bytes.find_first_not_of(' ', at + 6);
    int place = 0;
    while (digit < bytes.size() && bytes[digit] >= '0' && bytes[digit] <= '9' && place < 1000) {
      place = place * 10 + (bytes[digit++] - '0');
    }
    taken.insert(place);
  }
  int place = 1;
  while (taken.count(place)) ++place;
  return place;
}

// A modem with echo off that answers every line written to it, as a real one
// does, and holds one new message at a free place until it is deleted.
class WellBehavedModem {
 public:
  WellBehavedModem(test::ScriptedChannel& channel, int place)
      : channel_(channel), seen_(channel.written.size()), place_(place) {}

  void Announce() {
    stored_ = true;
    channel_.pieces.push_back("\r\n+CMTI: \"SM\"," + std::to_string(place_) + "\r\n");
  }

  // Answers what the station wrote since the last look.
  void AnswerWrites() {
    for (; seen_ < channel_.written.size(); ++seen_) channel_.pieces.push_back(Reply(channel_.written[seen_]));
  }

 private:
  std::string Reply(std::string_view line) {
    if (line.find('\x1A') != std::string_view::npos) return "\r\n+CMGS: 7\r\n\r\nOK\r\n";  // a body
    if (line.starts_with("AT+CMGS=")) return "\r\n> ";
    if (line.starts_with("AT+CSCA?")) return "\r\n+CSCA: \"+79169989100\",145\r\n\r\nOK\r\n";
    if (line.starts_with("AT+CMGL=4")) {
      return stored_ ? test::Listing({test::ListingEntry(place_, 0, kCommand)}) : std::string("\r\nOK\r\n");
    }
    if (line == "AT+CMGD=" + std::to_string(place_) + "\r\n") stored_ = false;
    if (line.starts_with("ATD")) return "\r\nOK\r\n\r\nNO CARRIER\r\n";
    return "\r\nOK\r\n";
  }

  test::ScriptedChannel& channel_;
  size_t seen_;
  int place_;
  bool stored_ = false;
};

// One tick; time passes as the tick asks for it, without waiting.
void TickAndCheck(TStation& station, int64_t& now) {
  const int next = station.PollTick();
  FUZZ_CHECK(next > 0);
  FUZZ_CHECK(station.PollInterval() > 0);
  now += next;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::StationHarness h;
  TStation& station = *h.station;
  station.StartUp(std::nullopt);
  auto owned = std::make_unique<test::ScriptedChannel>();
  test::ScriptedChannel& channel = *owned;
  station.Modem().SetChannel(std::move(owned));
  int64_t now = 1'000'000;
  station.Modem().SetClock([&now] { return now; });
  station.Link() = TModemLink{};
  station.Link().ComPortNumber = 3;

  size_t at = 0;
  for (int tick = 0; at < size && tick < kMaxChaosTicks; ++tick) {
    const uint8_t control = data[at++];
    if (control & 0x80) channel.writeResults.push_back(false);
    if (control & 0x40) channel.openResults.push_back(false);
    const size_t length = std::min<size_t>(control & 0x3F, size - at);
    if (length > 0) channel.pieces.emplace_back(reinterpret_cast<const char*>(data + at), length);
    at += length;
    TickAndCheck(station, now);
  }

  // The line goes quiet: what the modem sent before is read or lost, and
  // from here on every answer follows the line it answers.
  channel.pieces.clear();
  channel.writeResults.clear();
  channel.openResults.clear();
  {
    std::lock_guard lock(station.Port().FRegisterLock);
    station.Port().FDataDisplay.SetState(0);
  }
  WellBehavedModem modem(channel, FreePlace(std::string_view(reinterpret_cast<const char*>(data), size)));
  modem.Announce();
  for (int tick = 0; tick < kTicksToList; ++tick) {
    TickAndCheck(station, now);
    if (station.Port().FDataDisplay.State() == kCommandData) return 0;
    modem.AnswerWrites();
  }
  std::fprintf(stderr, "a message announced with +CMTI was not listed within %d ticks\n", kTicksToList);
  FUZZ_CHECK(false);
  return 0;
}
