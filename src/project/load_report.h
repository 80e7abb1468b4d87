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
  enum class Status { kNone, kMissing, kUnreadable, kLoaded };
  Status status = Status::kNone;  // kNone: nothing loaded yet
  std::string fileName;           // as passed to the loader
  std::string error;              // the system's reason when kUnreadable
  std::vector<TLoadWarning> warnings;  // lines ignored or malformed, in file order
};

}  // namespace tarvok
