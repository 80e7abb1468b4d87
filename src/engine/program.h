#pragma once
// The timed program: an array of steps, each applying a bit pattern to the data
// or the control register at a scheduled moment, and the due list that fires
// them in time order on the timer thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/datetime.h"
#include "engine/timer.h"

namespace tarvok {

struct TrtStep {
  int32_t Target = 0;      // 0 = data register, any other value = control register
  double StartTime = 0;    // > 1 date and time; (0, 1] time of day; <= 0 negated offset in seconds
  double Interval = 0;     // repeat interval in seconds; > 0 repeats
  int32_t Counter = 0;     // repetitions made in the current pass
  int32_t Limit = 0;       // most repetitions; 0 = endless
  int32_t Number = 0;      // position in the step array
  uint32_t Pattern = 0;    // bit i: line i+1 on; bit i+16: line i+1 kept; neither: off
  TDateTime Due = 0;       // next firing moment, local wall clock
  // The same moment as an instant: what the due list is ordered by and the
  // timer waits for. Offsets and repeats are elapsed time on it, so they keep
  // their length across a daylight-saving change; Due shows it.
  Instant DueInstant{};
  int32_t Next = -1;       // due-list links, as array positions (-1 = none)
  int32_t Prev = -1;
};

// The pattern of a fresh editor: every line keeps its level.
inline constexpr uint32_t kKeepAllPattern = 0x00FF0000;

// The most steps a program may hold; whoever appends steps checks it. Far more
// than anyone composes, and few enough that even an order crafted against the
// sort (quadratic in the count) sorts in a fraction of a second.
inline constexpr int32_t kMaxProgramSteps = 20000;

class TrtProgram {
 public:
  // "Now" on the system's real-time clock.
  using Clock = std::function<Instant()>;
  static constexpr int32_t kCapacityBlock = 64;
  // A pass never restarts sooner than this after the previous one started,
  // and a repeat never comes sooner than this after the one before: a loop
  // whose steps are all due at once, or an interval too small to move the due
  // time, would otherwise keep the timer thread firing without a pause.
  // 1 ms still allows a 1 kHz square wave.
  static constexpr double kMinPassSeconds = 0.001;
  static constexpr double kMinRepeatSeconds = 0.001;

  // The program owns its timer.
  explicit TrtProgram(std::unique_ptr<ITimer> timer, Clock clock = [] { return std::chrono::system_clock::now(); });
  virtual ~TrtProgram();

  TrtProgram(const TrtProgram&) = delete;
  TrtProgram& operator=(const TrtProgram&) = delete;

  TrtStep& AppendStep();
  void DeleteStep(int32_t index);
  void Clear();
  void SortSteps();
  static int CompareSteps(const TrtStep& a, const TrtStep& b);

  void Start();
  void Stop();
  // One step in array order, without timing: the manual "Step" command.
  void StepOnce();

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }
  const TrtStep& Step(int32_t index) const { return FSteps[static_cast<size_t>(index)]; }
  TrtStep& Step(int32_t index) { return FSteps[static_cast<size_t>(index)]; }

  // Due-list order from the head, as step positions (for inspection).
  std::vector<int32_t> DueOrder() const;
  int32_t Current() const { return FCurrent; }

  // Read and written across threads: the timer thread fires, the main thread
  // starts, stops and shows.
  std::atomic<bool> FLoop{false};
  std::atomic<bool> FActive{false};
  std::atomic<int32_t> FStepIndex{0};  // step fired last; next for StepOnce
  std::atomic<int32_t> FTarget{0};     // Target of the step fired last
  std::atomic<TDateTime> FStartTime{0};  // start of the current pass, local wall clock
  Instant StartInstant() const { return FStartInstant.load(); }

  std::function<void(uint32_t pattern)> OnStep;  // runs on the timer thread when fired by time
  std::function<void()> OnFinish;                // a pass ended without loop

 private:
  void OnTimerFired();
  void FireCurrent();
  Instant RestartTime(Instant now);
  void BuildDueList(Instant now, Instant start);
  void InsertDue(int32_t index);
  void Unlink(int32_t index);
  void EndPass();

  std::vector<TrtStep> FSteps;  // FCapacity records, FCount in use
  int32_t FCount = 0;
  int32_t FCapacity = 0;
  int32_t FHead = -1;
  int32_t FCurrent = -1;
  std::atomic<Instant> FStartInstant{};  // FStartTime as an instant
  // Restarts held back to kMinPassSeconds in a row, counted from the start of
  // the pass before the first of them (one rounding, rather than one a pass).
  Instant FPacedFrom{};
  int64_t FPacedPasses = 0;
  std::unique_ptr<ITimer> FTimer;
  Clock FClock;
};

}  // namespace tarvok
