#pragma once
// What the last load of a project or settings file made of it, for tools that
// check a file and for the window's log line.

#include <string>
#include <vector>

namespace tarvok {

struct TLoadWarning {
  int line = 0;      // 1-based line number in the file
  std::string text;  // Windows-1251, like all core text
};

struct TLoadReport {
  // kRefused: a file that exists and reads, but is more than a program may
  // hold; nothing of it is loaded.
  enum class Status { kNone, kMissing, kUnreadable, kRefused, kLoaded };
  Status status = Status::kNone;  // kNone: nothing loaded yet
  std::string fileName;           // as passed to the loader
  std::string error;              // why, when kUnreadable or kRefused
  std::vector<TLoadWarning> warnings;  // lines ignored or malformed, in file order
};

}  // namespace tarvok
