#include "port/sim_write_log.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>

namespace tarvok {

// The file's layout. Only lock-free atomics are atomic across processes.
struct SimWriteLog::Shared {
  uint32_t claimed;    // writes begun: the next write's sequence number
  uint32_t published;  // the futex word: bumped after each write is stored
  uint32_t waiters;    // watchers asleep on `published`
  uint32_t reserved;
  // (sequence + 1) << 32 | address << 8 | value; 0 is an empty slot.
  uint64_t ring[kRingSize];
};

namespace {

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);

std::atomic_ref<uint32_t> At(uint32_t& word) { return std::atomic_ref<uint32_t>(word); }
std::atomic_ref<uint64_t> At(uint64_t& word) { return std::atomic_ref<uint64_t>(word); }

long Futex(uint32_t* word, int operation, uint32_t value) {
  // Not FUTEX_PRIVATE_FLAG: the word is shared with other processes.
  return syscall(SYS_futex, word, operation, value, nullptr, nullptr, 0);
}

}  // namespace

std::unique_ptr<SimWriteLog> SimWriteLog::Open(const std::string& dir) {
  std::string path = dir + "/tarvok-port-log";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat info {};
  // A new file is extended (zero-filled: no write yet); a full one is kept.
  bool sized = fstat(fd, &info) == 0 &&
               (info.st_size >= static_cast<off_t>(sizeof(Shared)) || ftruncate(fd, sizeof(Shared)) == 0);
  void* map = sized ? mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
  close(fd);
  if (map == MAP_FAILED) return nullptr;
  return std::unique_ptr<SimWriteLog>(new SimWriteLog(static_cast<Shared*>(map)));
}

SimWriteLog::~SimWriteLog() { munmap(shared_, sizeof(Shared)); }

void SimWriteLog::Record(uint16_t address, uint8_t value) noexcept {
  uint32_t sequence = At(shared_->claimed).fetch_add(1);
  uint64_t entry = (uint64_t{sequence} + 1) << 32 | uint64_t{address} << 8 | value;
  At(shared_->ring[sequence % kRingSize]).store(entry);
  // Sequentially consistent with the watcher's count-then-check: either it
  // sees this bump and does not sleep, or this sees it counted and wakes it.
  At(shared_->published).fetch_add(1);
  if (At(shared_->waiters).load() != 0) Futex(&shared_->published, FUTEX_WAKE, INT_MAX);
}

uint32_t SimWriteLog::Head() const noexcept { return At(shared_->claimed).load(); }

uint32_t SimWriteLog::Published() const noexcept { return At(shared_->published).load(); }

std::vector<TPortWrite> SimWriteLog::Take(uint32_t& cursor, uint32_t& missed) const {
  std::vector<TPortWrite> writes;
  missed = 0;
  while (cursor != At(shared_->claimed).load()) {
    uint64_t entry = At(shared_->ring[cursor % kRingSize]).load();
    uint32_t tag = static_cast<uint32_t>(entry >> 32);
    if (tag == cursor + 1) {
      writes.push_back({static_cast<uint16_t>(entry >> 8), static_cast<uint8_t>(entry)});
      ++cursor;
      continue;
    }
    if (entry != 0 && static_cast<int32_t>(tag - (cursor + 1)) > 0) {
      // Overwritten: the ring went round past this cursor. Go on from the
      // oldest write still held.
      uint32_t oldest = At(shared_->claimed).load() - kRingSize;
      missed += oldest - cursor;
      cursor = oldest;
      continue;
    }
    break;  // claimed, not yet stored: it comes with the next Published()
  }
  return writes;
}

void SimWriteLog::WaitPast(uint32_t seen) noexcept {
  At(shared_->waiters).fetch_add(1);
  if (At(shared_->published).load() == seen) Futex(&shared_->published, FUTEX_WAIT, seen);
  At(shared_->waiters).fetch_sub(1);
}

void SimWriteLog::Nudge() noexcept {
  At(shared_->published).fetch_add(1);
  Futex(&shared_->published, FUTEX_WAKE, INT_MAX);
}

}  // namespace tarvok
