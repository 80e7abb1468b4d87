#include "station/message_throttle.h"

namespace tarvok {

std::optional<std::string> TMessageThrottle::Pass(const std::string& text, int64_t nowMs) {
  // Texts not seen for two minutes are forgotten, so the map stays small.
  std::erase_if(seen_, [&](const auto& entry) {
    return entry.first != text && nowMs - entry.second.shownAt >= 2 * kQuietMilliseconds;
  });
  auto [it, first] = seen_.try_emplace(text, Seen{nowMs, 0});
  if (first) return text;
  Seen& seen = it->second;
  if (nowMs - seen.shownAt < kQuietMilliseconds) {
    ++seen.held;
    return std::nullopt;
  }
  const int held = seen.held;
  seen = Seen{nowMs, 0};
  if (held == 0) return text;
  return text + " (" + std::to_string(held) + " more times)";
}

}  // namespace tarvok
