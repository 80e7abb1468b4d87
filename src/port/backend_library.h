#pragma once
// A user-supplied port library: a shared object exporting the two entries of
// the classic port-I/O library, `short Inp32(short)` and
// `void Out32(short, short)`. Address 0 never reaches it.

#include <cstdint>
#include <string>

#include "port/port_backend.h"

namespace tarvok {

class LibraryBackend final : public IPortBackend {
 public:
  // Loads `path` (as dlopen takes it: a name without a slash is searched for).
  explicit LibraryBackend(std::string path);
  ~LibraryBackend() override;

  LibraryBackend(const LibraryBackend&) = delete;
  LibraryBackend& operator=(const LibraryBackend&) = delete;

  // False when the library did not load or lacks either entry; Failure says why.
  bool Opened() const { return inp32_ && out32_; }
  const std::string& Failure() const { return failure_; }

  int16_t Inp32(uint16_t port) override;
  void Out32(uint16_t port, int16_t value) override;
  std::string Name() const override { return path_; }
  std::string Describe(uint16_t) const override { return "library " + path_; }

 private:
  using InpFunction = short (*)(short);
  using OutFunction = void (*)(short, short);

  std::string path_;
  std::string failure_;
  void* handle_ = nullptr;
  InpFunction inp32_ = nullptr;
  OutFunction out32_ = nullptr;
};

}  // namespace tarvok
