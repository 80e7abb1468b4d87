#pragma once
// The simulated port's record of writes, shared by every process that opens
// the same folder: a ring of the last writes (address, value, sequence) in a
// small mapped file, and a futex on which a watcher sleeps until the next
// write. `tarvokctl port watch` follows every write with it, however quick,
// without sampling.
//
// Recording is on the timer thread's write path: a few atomic operations on
// the mapped page, no allocation, no lock, and a futex wake only while some
// watcher sleeps.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarvok {

struct TPortWrite {
  uint16_t address = 0;
  uint8_t value = 0;
  bool operator==(const TPortWrite&) const = default;
};

class SimWriteLog {
 public:
  static constexpr uint32_t kRingSize = 256;

  // The log of the folder `dir` (its file "tarvok-port-log", made when
  // missing); null when it cannot be had.
  static std::unique_ptr<SimWriteLog> Open(const std::string& dir);
  ~SimWriteLog();
  SimWriteLog(const SimWriteLog&) = delete;
  SimWriteLog& operator=(const SimWriteLog&) = delete;

  // A write, from any thread and any process.
  void Record(uint16_t address, uint8_t value) noexcept;

  // Reading: a cursor is the sequence number of the next write to read.
  // The next write's number: a cursor that starts from now.
  uint32_t Head() const noexcept;
  // The writes from `cursor` on that are stored, in order; `cursor` moves past
  // them. Writes overwritten before they were read are counted in `missed`.
  std::vector<TPortWrite> Take(uint32_t& cursor, uint32_t& missed) const;
  // A number that changes with every stored write (and every Nudge).
  uint32_t Published() const noexcept;
  // Sleeps until Published() differs from `seen`, or a signal arrives.
  void WaitPast(uint32_t seen) noexcept;
  // Ends every wait at once; async-signal-safe, for a signal handler.
  void Nudge() noexcept;

 private:
  struct Shared;
  explicit SimWriteLog(Shared* shared) : shared_(shared) {}
  Shared* shared_;
};

}  // namespace tarvok
