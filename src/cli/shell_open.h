#pragma once
// The desktop's "open" for a headless station: a program file (".rtp") starts
// an unattended copy, `tarvokctl run FILE --as-copy` (its lines name it);
// any other document goes to xdg-open. Always by argument vector, never
// through a shell string.

#include <string>
#include <vector>

namespace tarvok::cli {

// `document` relative to `folder` unless absolute; the child gets it as an
// absolute path. False when there is nothing to open or the child could not
// be started. `json` passes --json on to the copy so that its events print in
// the same form; `environment` ("NAME=VALUE") is set for the child on top of
// ours.
bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json,
                       const std::vector<std::string>& environment = {});

}  // namespace tarvok::cli
