/*
 * Previews a program's firings without a port or a thread. DryRun copies the steps into a fresh
 * TrtProgram whose timer is a TSteppedTimer and whose clock reads a local variable. It then loops,
 * moving that variable to each due time and firing the timer by hand. Each firing changes a
 * simulated data or control word through ApplyStateWord and is recorded. DryRunEndText words the
 * reason the loop stopped.
 */
#include "engine/dry_run.h"

#include <algorithm>
#include <memory>

#include "engine/state_word.h"
#include "engine/timer.h"

namespace tarvok {
namespace {

// The timer thread without the thread: the due time is kept, and the run
// fires it when the virtual clock gets there.
class TSteppedTimer final : public ITimer {
 public:
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  // TrtProgram::Start calls SetInterval(0) to clear a stale due time, so the stepped timer drops
  // its due time here too.
  void SetInterval(double) override { due_ = kNoDueTime; }
  void SetDueTime(Instant due) override { due_ = due; }
  void SetOnTimer(std::function<void()> onTimer) override { onTimer_ = std::move(onTimer); }

  // As on the real thread, a time the clock cannot represent never comes.
  bool Armed() const { return enabled_ && due_ != kNoDueTime && IsRepresentableInstant(due_); }
  Instant Due() const { return due_; }
  void Fire() { onTimer_(); }

 private:
  bool enabled_ = false;
  Instant due_ = kNoDueTime;
  std::function<void()> onTimer_;
};

}  // namespace

std::vector<TrtStep> ProgramSteps(const TrtProgram& program) {
  std::vector<TrtStep> steps(static_cast<size_t>(program.Count()));
  for (int32_t i = 0; i < program.Count(); ++i) {
    const TrtStep& from = program.Step(i);
    TrtStep& to = steps[static_cast<size_t>(i)];
    to.Target = from.Target;
    to.StartTime = from.StartTime;
    to.Interval = from.Interval;
    to.Limit = from.Limit;
    to.Pattern = from.Pattern;
  }
  return steps;
}

TDryRun DryRun(const std::vector<TrtStep>& steps, const TDryRunOptions& options) {
  TDryRun run;
  run.from = options.from;
  run.data = options.data & kDataLines;
  run.control = options.control & kControlLines;

  Instant now = options.from;
  auto owned = std::make_unique<TSteppedTimer>();
  TSteppedTimer& timer = *owned;
  // The clock lambda captures `now` by reference, so BuildDueList and RestartTime read the virtual
  // time that the loop below sets.
  TrtProgram program(std::move(owned), [&now] { return now; });
  for (const TrtStep& s : steps) {
    TrtStep& step = program.AppendStep();
    step.Target = s.Target;
    step.StartTime = s.StartTime;
    step.Interval = s.Interval;
    step.Limit = s.Limit;
    step.Pattern = s.Pattern;
  }
  program.FLoop = options.loop;

  // The registers as the station holds them: the data shadow and the
  // control word before the mask, all their bits, as ApplyState sees them.
  uint32_t data = options.data, control = options.control;
  bool finished = false;
  // FireCurrent sets FTarget before calling OnStep, so it names the fired step's register. The
  // recorded value is masked to that register's lines, while the unmasked word carries into the
  // next firing.
  program.OnStep = [&](uint32_t pattern) {
    bool toControl = program.FTarget != 0;
    uint32_t& value = toControl ? control : data;
    value = ApplyStateWord(value, pattern);
    run.firings.push_back(
        {now, program.FStepIndex, toControl, value & (toControl ? kControlLines : kDataLines)});
  };
  program.OnFinish = [&finished] { finished = true; };

  double seconds = options.seconds.value_or(options.loop ? kLoopSpanSeconds : kPassHorizonSeconds);
  // Both comparisons fail for NaN, so a NaN or negative span becomes 0; seconds = -5 gives end =
  // from.
  seconds = seconds >= 0 ? std::min(seconds, kLongestSpanSeconds) : 0;  // NaN too
  Instant end = AddSeconds(options.from, seconds);
  program.Start();
  for (;;) {
    if (finished) {
      run.reason = TDryRunEnd::Finished;
      run.end = now;
      break;
    }
    // Only without an explicit span. With one, an unarmed timer ends the run as Span below, with
    // end = from + span.
    if (!timer.Armed() && !options.seconds) {
      run.reason = TDryRunEnd::Idle;
      run.end = now;
      break;
    }
    if (!timer.Armed() || timer.Due() >= end) {
      run.reason = TDryRunEnd::Span;
      run.end = end;
      break;
    }
    // This is checked before firing, so the firing left out is the one at timer.Due(), which
    // becomes run.end.
    if (run.firings.size() >= options.maxFirings) {
      run.reason = TDryRunEnd::Limit;
      run.end = timer.Due();
      break;
    }
    // The virtual clock only moves forward; a due time not later than `now` fires at the current
    // virtual time.
    if (timer.Due() > now) now = timer.Due();
    timer.Fire();
  }
  program.Stop();
  return run;
}

std::string DryRunEndText(const TDryRun& run) {
  switch (run.reason) {
    case TDryRunEnd::Finished: return "the pass ended";
    case TDryRunEnd::Span: return "the span ran out";
    case TDryRunEnd::Limit: return "stopped after " + std::to_string(run.firings.size()) + " firings";
    case TDryRunEnd::Idle: return "nothing more is due, yet the pass goes on";
  }
  // Reached only for a reason value outside the enum's four.
  return "";
}

}  // namespace tarvok
