/*
 * Hands step results from the timer thread to the main thread without locks. The latest caption
 * and each register's latest write sit in single atomic words that the reader takes and zeroes.
 * Fired steps pass through a fixed ring where AddStep advances only the tail and TakeStep only the
 * head.
 */
#include "station/step_hand_over.h"

namespace tarvok {
namespace {

// The top bit marks a stored write, so a taken word of 0 means nothing new, even for port 0 with
// value 0.
constexpr uint32_t kFreshWrite = uint32_t{1} << 31;

}  // namespace

void TStepHandOver::SetCaption(const TCaptionWords& words) {
  // Choice goes in bit 48, off in bits 16 to 47, and on is cut to its low 16 bits.
  uint64_t packed = kFresh | uint64_t{words.choice != 0 ? 1u : 0u} << 48 | uint64_t{words.off} << 16 |
                    (words.on & 0xFFFFu);
  caption_.store(packed, std::memory_order_release);
}

void TStepHandOver::SetPortWrite(Register which, TRegisterWrite write) {
  portWrites_[which].store(kFreshWrite | uint32_t{write.port} << 8 | write.value, std::memory_order_release);
}

void TStepHandOver::AddStep(TStepRecord step) {
  const uint64_t tail = ringTail_.load(std::memory_order_relaxed);
  // Both counters only grow, so tail minus head is the fill level; it equals kRingSize when full.
  if (tail - ringHead_.load(std::memory_order_acquire) == kRingSize) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  // Drops since the last stored step ride on this one, so the reader reports them in order before
  // it.
  step.droppedBefore = dropped_.exchange(0, std::memory_order_relaxed);
  ring_[tail % kRingSize] = step;
  ringTail_.store(tail + 1, std::memory_order_release);
}

bool TStepHandOver::TakeDeliveryDue() {
  // An exchange, like BeginDelivery's: each reads the other's write, so what
  // was handed over before it is seen by the delivery.
  return !deliveryPending_.exchange(true, std::memory_order_acq_rel);
}

void TStepHandOver::BeginDelivery() { deliveryPending_.exchange(false, std::memory_order_acq_rel); }

std::optional<TCaptionWords> TStepHandOver::TakeCaption() {
  uint64_t packed = caption_.exchange(0, std::memory_order_acquire);
  if (!(packed & kFresh)) return std::nullopt;
  TCaptionWords words;
  words.choice = static_cast<int32_t>(packed >> 48 & 1);
  words.off = static_cast<uint32_t>(packed >> 16);
  words.on = static_cast<uint32_t>(packed & 0xFFFF);
  return words;
}

std::optional<TRegisterWrite> TStepHandOver::TakePortWrite(Register which) {
  uint32_t packed = portWrites_[which].exchange(0, std::memory_order_acquire);
  if (!(packed & kFreshWrite)) return std::nullopt;
  return TRegisterWrite{static_cast<uint16_t>(packed >> 8), static_cast<uint8_t>(packed)};
}

bool TStepHandOver::TakeStep(TStepRecord& step) {
  const uint64_t head = ringHead_.load(std::memory_order_relaxed);
  if (head == ringTail_.load(std::memory_order_acquire)) return false;
  step = ring_[head % kRingSize];
  ringHead_.store(head + 1, std::memory_order_release);
  return true;
}

uint64_t TStepHandOver::TakeDropped() { return dropped_.exchange(0, std::memory_order_relaxed); }

}  // namespace tarvok
