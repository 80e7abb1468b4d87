#include "cli/shell_open.h"

#include <vector>

#include "station/desktop_open.h"

namespace tarvok::cli {

bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json) {
  std::string path = ExistingDocumentPath(document, folder);
  if (path.empty()) return false;  // nothing there to open
  if (IsProgramFile(document)) {
    std::vector<std::string> argv = {SelfPath("tarvokctl"), "run", path};
    if (json) argv.push_back("--json");
    return StartDetached(argv, folder);
  }
  return StartDetached({"xdg-open", path}, folder);
}

}  // namespace tarvok::cli
