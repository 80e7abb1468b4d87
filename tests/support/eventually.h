#pragma once
// Waits, from the test thread, for something another thread does; the code
// under test itself never polls.

#include <chrono>
#include <thread>

namespace tarvok::test {

template <typename Predicate>
bool Eventually(Predicate predicate,
                std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (predicate()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return predicate();
}

}  // namespace tarvok::test
