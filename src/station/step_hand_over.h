#pragma once
// What the timer thread hands the main thread after a step's port write, in
// memory fixed when the station is built, so that no step rate can make the
// hand-over grow: what only needs its latest value (the words of the
// caption, the value written last to each register) is kept once, and the
// steps for a front end that reports them go into a ring of fixed size, with
// a count of those that found it full. One delivery on the host's queue
// takes all of it; while one waits, no other is posted. The timer thread
// allocates nothing here.
//
// One producer (the timer thread) and one consumer (the main thread).

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

#include "engine/datetime.h"

namespace tarvok {

// A step as the timer thread saw it fire.
struct TStepRecord {
  int32_t number = 0;
  int32_t target = 0;
  uint32_t pattern = 0;
  TDateTime due = 0;
  double latencyMicroseconds = 0;  // from the due time to the port write
  uint64_t droppedBefore = 0;      // steps that found the ring full since the one before
};

// What ApplyState made of a step's word, for the caption.
struct TCaptionWords {
  int32_t choice = 0;  // 0 data register, 1 control register
  uint32_t on = 0;     // lines switched on (low 16 bits of the word)
  uint32_t off = 0;    // lines switched off
};

struct TRegisterWrite {
  uint16_t port = 0;
  uint8_t value = 0;
};

class TStepHandOver {
 public:
  static constexpr size_t kRingSize = 1024;
  // The registers whose latest write is kept.
  enum Register { kData = 0, kControl = 1 };

  // ---- Timer thread ----
  void SetCaption(const TCaptionWords& words);
  void SetPortWrite(Register which, TRegisterWrite write);
  // Into the ring, or counted when it is full.
  void AddStep(TStepRecord step);
  // Whether the caller must post a delivery: true once, until the delivery
  // has begun.
  bool TakeDeliveryDue();

  // ---- Main thread, in a delivery ----
  // First thing in a delivery: what arrives from here on posts the next one.
  void BeginDelivery();
  std::optional<TCaptionWords> TakeCaption();
  std::optional<TRegisterWrite> TakePortWrite(Register which);
  // The next step in firing order; false when the ring is empty.
  bool TakeStep(TStepRecord& step);
  // Steps that found the ring full and that no step taken yet carried.
  uint64_t TakeDropped();

 private:
  static constexpr uint64_t kFresh = uint64_t{1} << 63;

  std::atomic<bool> deliveryPending_{false};
  std::atomic<uint64_t> caption_{0};  // kFresh | choice << 48 | off << 16 | on
  std::array<std::atomic<uint32_t>, 2> portWrites_{};  // kFresh >> 32 | port << 8 | value
  std::array<TStepRecord, kRingSize> ring_{};
  std::atomic<uint64_t> ringHead_{0};  // next to take (main thread)
  std::atomic<uint64_t> ringTail_{0};  // next to fill (timer thread)
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace tarvok
