#pragma once
// A serial channel whose modem is a script: opens and writes succeed or fail
// as queued, every write is recorded, and each read hands out the next piece
// queued by the test (one piece per read, as a slow line would).

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "modem/serial_channel.h"

namespace tarvok::test {

class ScriptedChannel final : public ISerialChannel {
 public:
  bool Open(const std::string& portName) override {
    opens.push_back(portName);
    return Next(openResults);
  }
  bool Write(std::string_view bytes) override {
    const bool ok = Next(writeResults);
    (ok ? written : failedWrites).emplace_back(bytes);
    return ok;
  }
  std::string ReadQueued() override {
    if (pieces.empty()) return {};
    std::string piece = std::move(pieces.front());
    pieces.pop_front();
    return piece;
  }
  void Close() override { ++closes; }
  std::string LastError() const override { return lastError; }

  std::deque<bool> openResults, writeResults;  // empty = success
  std::deque<std::string> pieces;
  std::vector<std::string> opens, written, failedWrites;
  int closes = 0;
  std::string lastError;

 private:
  static bool Next(std::deque<bool>& results) {
    if (results.empty()) return true;
    const bool result = results.front();
    results.pop_front();
    return result;
  }
};

}  // namespace tarvok::test
