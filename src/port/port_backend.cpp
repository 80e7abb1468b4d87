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

// The backend when it can be had, else null; `tried` names it either way.
template <typename Backend, typename... Arguments>
PortOpenResult Open(std::string tried, Arguments&&... arguments) {
  auto backend = std::make_unique<Backend>(std::forward<Arguments>(arguments)...);
  if (!backend->Opened()) backend.reset();
  return {std::move(backend), std::move(tried)};
}

PortOpenResult OpenSim(std::string dir) {
  if (dir.empty()) dir = SimBackend::DefaultDir();
  std::string tried = "sim (" + dir + ")";
  return Open<SimBackend>(std::move(tried), std::move(dir));
}

}  // namespace

PortOpenResult OpenPortBackend(const std::string& selection) {
  if (selection.empty()) {
    PortOpenResult result = Open<PpdevBackend>(kPpdevText);
    if (!result.backend) result = Open<DirectBackend>(kDirectText);
    if (!result.backend) result.tried = std::string(kPpdevText) + " or " + kDirectText;
    return result;
  }
  if (selection == "ppdev") return Open<PpdevBackend>(kPpdevText);
  if (selection == "direct") return Open<DirectBackend>(kDirectText);
  if (selection == "sim") return OpenSim({});
  if (selection.starts_with(kSimPrefix)) return OpenSim(selection.substr(kSimPrefix.size()));
  return Open<LibraryBackend>(selection, selection);
}

PortOpenResult OpenPortBackendFromEnvironment() {
  const char* selection = std::getenv("TARVOK_PORT");
  return OpenPortBackend(selection ? selection : "");
}

std::string PortAccessText(const IPortBackend* backend, uint16_t base) {
  return backend ? backend->Describe(base) : "none: no port access";
}

std::string PortFailureMessage(const std::string& tried) {
  return "Could not load " + tried + ". This Application won't be able to access the parallel port";
}

}  // namespace tarvok
