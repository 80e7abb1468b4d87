#pragma once
// A flag word: eight flags of one bit each (two-valued) or of two bits each
// (three-valued: off, on, keep), held in one 32-bit State. Assigning a new
// State reports the change; this is how the system drives an output. The
// window draws one and turns clicks into ToggleFlag.

#include <atomic>
#include <cstdint>
#include <functional>

namespace tarvok {

class TFlagDisplay {
 public:
  static constexpr uint32_t kInitialState = 0xFFFF0000;

  explicit TFlagDisplay(bool triState = true, uint32_t state = kInitialState)
      : TriState(triState), FState(state) {}

  uint32_t State() const { return FState.load(); }
  // Equal value: nothing. Otherwise store, OnChange, then a repaint request.
  void SetState(uint32_t value);

  // 0 off, 1 on; three-valued also 2 keep and 3 (both bits, never made by a click).
  int FlagValue(int index) const;
  // Advances flag `index`: two-valued inverts it; three-valued goes
  // off -> on -> keep -> off (3 -> off). Neither repaints nor reports.
  void ToggleFlag(int index);
  // A click on a flag: toggle, repaint, report.
  void Click(int index);

  const bool TriState;
  std::function<void()> OnChange;
  std::function<void()> OnRepaint;

 private:
  std::atomic<uint32_t> FState;
};

}  // namespace tarvok
