#pragma once
// Switches the process to a named locale for one test and back afterwards.

#include <clocale>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvok::test {

class LocaleGuard {
 public:
  // Tries each name; Active() is false when none is installed.
  explicit LocaleGuard(std::initializer_list<const char*> names) : previous_(std::locale()) {
    savedC_ = std::setlocale(LC_ALL, nullptr);
    for (const char* name : names) {
      try {
        std::locale::global(std::locale(name));
        active_ = name;
        return;
      } catch (const std::runtime_error&) {
      }
    }
  }
  ~LocaleGuard() {
    std::locale::global(previous_);
    std::setlocale(LC_ALL, savedC_.c_str());
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

  const std::optional<std::string>& Active() const { return active_; }

 private:
  std::locale previous_;
  std::string savedC_;
  std::optional<std::string> active_;
};

}  // namespace tarvok::test
