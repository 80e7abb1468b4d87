#pragma once
// Whole-file reading and writing for project and settings files. Failures are
// values carrying the system's reason, never exceptions.

#include <optional>
#include <string>
#include <string_view>

namespace tarvok {

// A file the loader can read: it exists and is not a folder.
bool ProjectFileExists(const std::string& path);

struct TReadResult {
  bool ok = false;
  std::string bytes;
  std::string error;  // the system's reason when !ok
};
TReadResult ReadWholeFile(const std::string& path);

// Replaces `path` with `bytes` so that a reader never sees a partial file: the
// bytes go to a new file in the same folder, are flushed to the disk and the
// new file is renamed over the old one. The old file keeps its permissions and
// stays untouched when anything fails. Returns the system's reason on failure.
std::optional<std::string> WriteWholeFile(const std::string& path, std::string_view bytes);

// A file name as core text (Windows-1251) for captions and messages: file
// names on this system are UTF-8; a name the code page cannot hold is kept
// as it is.
std::string PathText(const std::string& path);

}  // namespace tarvok
