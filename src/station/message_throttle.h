#pragma once
// Keeps a message that repeats from flooding the screen or the journal (a
// missing modem fails to open five times a second): the first is shown, the
// same text again within a minute is only counted, and the first one after
// that minute is shown with the count.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tarvok {

class TMessageThrottle {
 public:
  static constexpr int64_t kQuietMilliseconds = 60000;

  // The text to show now, or nullopt to hold this one back. `nowMs` is a
  // monotonic clock in milliseconds.
  std::optional<std::string> Pass(const std::string& text, int64_t nowMs);

 private:
  struct Seen {
    int64_t shownAt = 0;
    int held = 0;  // held back since shown
  };
  std::map<std::string, Seen> seen_;
};

}  // namespace tarvok
