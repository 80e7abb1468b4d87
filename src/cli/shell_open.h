#pragma once
// The desktop's "open" for a headless station: a program file (".rtp") starts
// an unattended copy, `tarvokctl run FILE --as-copy` (its lines name it);
// any other document goes to xdg-open. Always by argument vector, never
// through a shell string.

#include <string>

namespace tarvok::cli {

// `document` relative to `folder` unless absolute. False when there is
// nothing to open or the child could not be started. `json` passes --json on
// to the copy so that its events print in the same form.
bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json);

}  // namespace tarvok::cli
