#pragma once
// A simulated parallel port. Its registers are bytes in small shared files,
// one file of four bytes per block of four addresses, so that every process
// that opens the same folder sees one port: a copy of the program drives the
// outputs, `tarvokctl port` or a test sets the status inputs and watches.
// Every write is also recorded in the folder's write log, which a watcher
// follows (port/sim_write_log.h).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "port/port_backend.h"
#include "port/sim_write_log.h"

namespace tarvok {

class SimBackend final : public IPortBackend {
 public:
  // `dir` is the folder that holds the register files. It must exist: a
  // mistyped folder would otherwise become a port that nothing else sees.
  explicit SimBackend(std::string dir = DefaultDir());
  ~SimBackend() override;

  SimBackend(const SimBackend&) = delete;
  SimBackend& operator=(const SimBackend&) = delete;

  // $XDG_RUNTIME_DIR when set, else /tmp.
  static std::string DefaultDir();
  // "tarvok-port-0378": the file of the block that holds `address`.
  static std::string BlockFileName(uint16_t address);

  // False when the folder is missing or cannot be written to; Failure says why.
  bool Opened() const { return opened_; }
  const std::string& Failure() const { return failure_; }
  const std::string& Dir() const { return dir_; }

  int16_t Inp32(uint16_t port) override;
  void Out32(uint16_t port, int16_t value) override;
  bool SetInput(uint16_t port, uint8_t value) override;
  std::string Name() const override { return "sim"; }
  // The register file of the block that holds `port` cannot be opened (a
  // folder in its place, no permission) or mapped.
  std::string WhyUnreachable(uint16_t port) override;
  // "sim" and the file of the block that holds `base`.
  std::string Describe(uint16_t base) const override;

  // The folder's write log; null when its file could not be had (the port
  // still works, unwatched).
  SimWriteLog* WriteLog() const { return log_.get(); }

 private:
  static constexpr size_t kBlockSize = 4;
  static constexpr size_t kBlockCount = 65536 / kBlockSize;

  // The mapped bytes of the block holding `port`, or null when its file
  // cannot be had (with the reason in `why`, when given). Lock-free once the
  // block is mapped.
  uint8_t* Block(uint16_t port, std::string* why = nullptr);
  uint8_t* MapBlock(uint16_t port, std::string* why);

  std::string dir_;
  bool opened_ = false;
  std::string failure_;
  std::unique_ptr<std::atomic<uint8_t*>[]> blocks_;
  std::mutex mapMutex_;  // only for mapping a block the first time
  std::unique_ptr<SimWriteLog> log_;
};

}  // namespace tarvok
