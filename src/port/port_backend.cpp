/*
 * Chooses and opens a port backend from a selection string and builds the texts shown about it.
 * Every path goes through Open, which constructs the backend, drops it when Opened is false and
 * hands back what was tried along with the backend's reason.
 */
#include "port/port_backend.h"

#include <cstdlib>

#include "port/backend_direct.h"
#include "port/backend_library.h"
#include "port/backend_ppdev.h"
#include "port/backend_sim.h"

namespace tarvok {
namespace {

constexpr const char* kPpdevText = "ppdev (/dev/parport*)";
constexpr const char* kDirectText = "direct port I/O";
constexpr std::string_view kSimPrefix = "sim:";

// The backend when it can be had, else null with the backend's reason;
// `tried` names it either way.
template <typename Backend, typename... Arguments>
PortOpenResult Open(std::string tried, Arguments&&... arguments) {
  auto backend = std::make_unique<Backend>(std::forward<Arguments>(arguments)...);
  std::string reason;
  // The backend is destroyed here on failure, so a result that holds a backend is one that opened.
  if (!backend->Opened()) {
    reason = backend->Failure();
    backend.reset();
  }
  return {std::move(backend), std::move(tried), std::move(reason)};
}

PortOpenResult OpenSim(std::string dir) {
  // Both "sim" and "sim:" with nothing after the colon arrive here with an empty folder.
  if (dir.empty()) dir = SimBackend::DefaultDir();
  std::string tried = "sim (" + dir + ")";
  return Open<SimBackend>(std::move(tried), std::move(dir));
}

}  // namespace

std::string IPortBackend::WhyUnreachable(uint16_t port) {
  return port == kRefusedAddress ? RefusedAddressText() : std::string();
}

std::string RefusedAddressText() { return "address 0 is never a parallel port's; it is refused"; }

PortOpenResult OpenPortBackend(const std::string& selection) {
  if (selection.empty()) {
    PortOpenResult result = Open<PpdevBackend>(kPpdevText);
    if (result.backend) return result;
    // Kept aside because the next Open overwrites the result.
    std::string ppdevReason = std::move(result.reason);
    result = Open<DirectBackend>(kDirectText);
    if (!result.backend) {
      // Only when both fail do the texts name both, the reason reading "ppdev: ...; direct: ...".
      result.tried = std::string(kPpdevText) + " or " + kDirectText;
      result.reason = "ppdev: " + ppdevReason + "; direct: " + result.reason;
    }
    return result;
  }
  if (selection == "ppdev") return Open<PpdevBackend>(kPpdevText);
  if (selection == "direct") return Open<DirectBackend>(kDirectText);
  if (selection == "sim") return OpenSim({});
  if (selection.starts_with(kSimPrefix)) return OpenSim(selection.substr(kSimPrefix.size()));
  // Any other selection is taken as a library path, passed both as the tried text and to the
  // backend's constructor.
  return Open<LibraryBackend>(selection, selection);
}

PortOpenResult OpenPortBackendFromEnvironment() {
  const char* selection = std::getenv("TARVOK_PORT");
  // An unset TARVOK_PORT behaves like an empty one: ppdev, then direct.
  return OpenPortBackend(selection ? selection : "");
}

std::string PortAccessText(const IPortBackend* backend, uint16_t base) {
  return backend ? backend->Describe(base) : "none: no port access";
}

std::string PortFailureMessage(const std::string& tried) {
  return "Could not load " + tried + ". This Application won't be able to access the parallel port";
}

}  // namespace tarvok
