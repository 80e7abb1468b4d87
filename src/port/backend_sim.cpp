/*
 * Implements the simulated port: each four-address block of the 16-bit I/O space is a four-byte
 * file in the folder, mapped on first use and kept mapped until destruction. Every access goes
 * through Block, which is lock-free once a block's slot is set and otherwise maps the file under
 * mapMutex_. Bytes are loaded and stored through atomic_ref so that other processes mapping the
 * same file see them, and each write is then recorded in the folder's write log when that log
 * opened.
 */
#include "port/backend_sim.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace tarvok {

// Several processes share the bytes through the mapping; only lock-free
// atomics are atomic across processes.
static_assert(std::atomic_ref<uint8_t>::is_always_lock_free);

// Only the folder is checked here; no block file is made until an address is used. Every slot
// starts null, and the write log is opened only when all three checks pass.
SimBackend::SimBackend(std::string dir)
    : dir_(std::move(dir)), blocks_(std::make_unique<std::atomic<uint8_t*>[]>(kBlockCount)) {
  struct stat info {};
  if (stat(dir_.c_str(), &info) != 0) {
    failure_ = errno == ENOENT ? "no such folder" : std::strerror(errno);
  } else if (!S_ISDIR(info.st_mode)) {
    failure_ = "not a folder";
  } else if (access(dir_.c_str(), W_OK | X_OK) != 0) {
    failure_ = std::string("the folder cannot be written: ") + std::strerror(errno);
  }
  opened_ = failure_.empty();
  if (opened_) log_ = SimWriteLog::Open(dir_);
}

// Unmaps only the blocks that were ever mapped; their files stay in the folder for other
// processes.
SimBackend::~SimBackend() {
  for (size_t i = 0; i < kBlockCount; ++i) {
    if (uint8_t* block = blocks_[i].load()) munmap(block, kBlockSize);
  }
}

std::string SimBackend::DefaultDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset.
  return runtime && *runtime ? runtime : "/tmp";
}

std::string SimBackend::Describe(uint16_t base) const {
  return "sim " + (std::filesystem::path(dir_) / BlockFileName(base)).string();
}

std::string SimBackend::BlockFileName(uint16_t address) {
  char name[32];
  // Clearing the low two bits names the block, so 0x378 through 0x37B all share tarvok-port-0378.
  std::snprintf(name, sizeof name, "tarvok-port-%04X", static_cast<unsigned>(address & ~3u));
  return name;
}

uint8_t* SimBackend::Block(uint16_t port, std::string* why) {
  uint8_t* block = blocks_[port / kBlockSize].load(std::memory_order_acquire);
  return block ? block : MapBlock(port, why);
}

uint8_t* SimBackend::MapBlock(uint16_t port, std::string* why) {
  std::lock_guard lock(mapMutex_);
  std::atomic<uint8_t*>& slot = blocks_[port / kBlockSize];
  // Checked again under the lock, because another thread may have mapped this block after Block's
  // unlocked load.
  if (uint8_t* block = slot.load(std::memory_order_acquire)) return block;
  if (!opened_) {
    if (why) *why = dir_ + ": " + failure_;
    return nullptr;
  }

  // No O_EXCL: another process may be creating the same file right now. Only
  // a short file is extended; one of full size keeps what it holds.
  std::string path = dir_ + (dir_.ends_with('/') ? "" : "/") + BlockFileName(port);
  // Reads errno when called, so each failure path below restores errno after close may have
  // changed it.
  auto fail = [&](const char* what) -> uint8_t* {
    if (why) *why = std::string("cannot ") + what + " " + path + ": " + std::strerror(errno);
    return nullptr;
  };
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return fail("open");
  struct stat info {};
  bool sized = fstat(fd, &info) == 0 &&
               (info.st_size >= static_cast<off_t>(kBlockSize) || ftruncate(fd, kBlockSize) == 0);
  if (!sized) {
    int error = errno;
    close(fd);
    errno = error;
    return fail("extend");
  }
  void* map = mmap(nullptr, kBlockSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  int error = errno;
  close(fd);
  if (map == MAP_FAILED) {
    errno = error;
    return fail("map");
  }
  auto* block = static_cast<uint8_t*>(map);
  // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
  // the finished mapping.
  slot.store(block, std::memory_order_release);
  return block;
}

std::string SimBackend::WhyUnreachable(uint16_t port) {
  // Tested before Block so the refused address never creates or maps block 0's file.
  if (port == kRefusedAddress) return RefusedAddressText();
  std::string why;
  return Block(port, &why) ? std::string() : why;
}

int16_t SimBackend::Inp32(uint16_t port) {
  // Address 0x37A, for example, goes to slot 0x37A / 4 = 0xDE, byte 0x37A % 4 = 2.
  uint8_t* block = port == kRefusedAddress ? nullptr : Block(port);
  if (!block) return 0;
  return std::atomic_ref<uint8_t>(block[port % kBlockSize]).load();
}

void SimBackend::Out32(uint16_t port, int16_t value) {
  uint8_t* block = port == kRefusedAddress ? nullptr : Block(port);
  if (!block) return;
  // Only the low byte is stored, and the log records it after the store, so a watcher that sees
  // the entry finds the register already holding it.
  auto byte = static_cast<uint8_t>(value & 0xFF);
  std::atomic_ref<uint8_t>(block[port % kBlockSize]).store(byte);
  if (log_) log_->Record(port, byte);
}

bool SimBackend::SetInput(uint16_t port, uint8_t value) {
  uint8_t* block = port == kRefusedAddress ? nullptr : Block(port);
  if (!block) return false;
  // The same store and log record as Out32, on any address but the refused one, status or not; the
  // result only tells whether the block could be had.
  std::atomic_ref<uint8_t>(block[port % kBlockSize]).store(value);
  if (log_) log_->Record(port, value);
  return true;
}

}  // namespace tarvok
