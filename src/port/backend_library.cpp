#include "port/backend_library.h"

#include <dlfcn.h>

namespace tarvok {

LibraryBackend::LibraryBackend(std::string path) : path_(std::move(path)) {
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* error = dlerror();
    failure_ = error ? error : "it does not load";
    return;
  }
  inp32_ = reinterpret_cast<InpFunction>(dlsym(handle_, "Inp32"));
  out32_ = reinterpret_cast<OutFunction>(dlsym(handle_, "Out32"));
  // A library with one entry is not the library the program expects; taking
  // neither keeps the port either fully usable or not at all.
  if (!Opened()) {
    failure_ = inp32_ ? "it has no entry Out32" : out32_ ? "it has no entry Inp32" : "it has neither Inp32 nor Out32";
    inp32_ = nullptr;
    out32_ = nullptr;
    dlclose(handle_);
    handle_ = nullptr;
  }
}

LibraryBackend::~LibraryBackend() {
  if (handle_) dlclose(handle_);
}

int16_t LibraryBackend::Inp32(uint16_t port) {
  if (port == kRefusedAddress) return 0;
  return inp32_ ? inp32_(static_cast<short>(port)) : int16_t{0};
}

void LibraryBackend::Out32(uint16_t port, int16_t value) {
  if (out32_ && port != kRefusedAddress) out32_(static_cast<short>(port), value);
}

}  // namespace tarvok
