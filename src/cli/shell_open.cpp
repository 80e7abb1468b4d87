/*
 * Opens a document for a headless station by starting a detached child. A program file becomes an
 * unattended `tarvokctl run` copy with --as-copy, plus --json when asked; any other document goes
 * to xdg-open.
 */
#include "cli/shell_open.h"

#include "station/desktop_open.h"

namespace tarvok::cli {

bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json,
                       const std::vector<std::string>& environment) {
  const std::string path = ExistingDocumentPath(document, folder);
  if (path.empty()) return false;  // nothing there to open
  if (IsProgramFile(document)) {
    std::vector<std::string> argv = {SelfPath("tarvokctl"), "run", path, "--as-copy"};
    if (json) argv.push_back("--json");
    return StartDetached(argv, folder, environment);
  }
  return StartDetached({"xdg-open", path}, folder, environment);
}

}  // namespace tarvok::cli
