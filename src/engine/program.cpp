#include "engine/program.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace tarvok {
namespace {

// The sort key of a step: relative steps by their offset in seconds, times of
// day and dates by 10000 plus their TDateTime.
double SortKey(const TrtStep& s) {
  return s.StartTime > 0 ? std::fabs(s.StartTime + 10000) : std::fabs(s.StartTime);
}

// CompareSteps on keys worked out beforehand.
int CompareKeys(double a, double b) {
  double difference = a - b;
  if (difference > 0) return 1;
  if (difference < 0) return -1;
  return 0;
}

// A pass never restarts sooner than this after the one before began.
constexpr Instant::duration kMinPass =
    std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(TrtProgram::kMinPassSeconds));

// Due as the local clock shows `due`; for a moment the clock never reaches,
// the arithmetic value `beyond` (which may be infinite, or NaN).
TDateTime LocalDue(Instant due, TDateTime beyond) {
  return IsRepresentableInstant(due) ? ToDateTime(due) : beyond;
}

struct SortEntry {
  double key;
  const TrtStep* step;
};

// The classic partition-exchange sort with the middle entry as pivot; equal
// keys end in the order this exact procedure leaves them, which stored
// programs have always relied on. The two parts a partition leaves are sorted
// independently, so the order in which they are taken does not change the
// result: recursing into the smaller part and looping on the larger keeps the
// depth within log2 of the count, whatever order the steps come in.
void QuickSort(std::vector<SortEntry>& list, int32_t l, int32_t r) {
  auto at = [&list](int32_t k) -> SortEntry& { return list[static_cast<size_t>(k)]; };
  for (;;) {
    int32_t i = l;
    int32_t j = r;
    double pivot = at(l + (r - l) / 2).key;
    do {
      while (CompareKeys(at(i).key, pivot) < 0) ++i;
      while (CompareKeys(at(j).key, pivot) > 0) --j;
      if (i <= j) {
        std::swap(at(i), at(j));
        ++i;
        --j;
      }
    } while (i <= j);
    // Left l..j, right i..r.
    if (j - l < r - i) {
      if (l < j) QuickSort(list, l, j);
      if (i >= r) return;
      l = i;
    } else {
      if (i < r) QuickSort(list, i, r);
      if (l >= j) return;
      r = j;
    }
  }
}

}  // namespace

TrtProgram::TrtProgram(std::unique_ptr<ITimer> timer, Clock clock)
    : FTimer(std::move(timer)), FClock(std::move(clock)) {
  FTimer->SetEnabled(false);
  FTimer->SetInterval(0);
  FTimer->SetOnTimer([this] { OnTimerFired(); });
}

TrtProgram::~TrtProgram() {
  // Destroy the timer (which ends its thread) before the steps it reads go
  // away, and before the pointer itself changes: the thread may still be
  // leaving FireCurrent, which reads it.
  FTimer.get_deleter()(FTimer.get());
  (void)FTimer.release();
}

TrtStep& TrtProgram::AppendStep() {
  if (FCount >= FCapacity) {
    FCapacity += kCapacityBlock;
    FSteps.resize(static_cast<size_t>(FCapacity));
  }
  TrtStep& step = FSteps[static_cast<size_t>(FCount)];
  step = TrtStep{};
  step.Next = step.Prev = -1;
  step.Number = FCount;
  ++FCount;
  return step;
}

void TrtProgram::DeleteStep(int32_t index) {
  if (index < 0 || index >= FCount) return;
  for (int32_t i = index; i + 1 < FCount; ++i) {
    FSteps[static_cast<size_t>(i)] = FSteps[static_cast<size_t>(i + 1)];
    FSteps[static_cast<size_t>(i)].Number = i;
  }
  --FCount;
  FSteps[static_cast<size_t>(FCount)] = TrtStep{};
}

void TrtProgram::Clear() {
  if (FActive) FTimer->SetEnabled(false);
  FSteps.clear();
  FSteps.shrink_to_fit();
  FCount = FCapacity = 0;
  FHead = FCurrent = -1;
}

int TrtProgram::CompareSteps(const TrtStep& a, const TrtStep& b) {
  return CompareKeys(SortKey(a), SortKey(b));
}

void TrtProgram::SortSteps() {
  if (FCount < 2) return;
  std::vector<SortEntry> list(static_cast<size_t>(FCount));
  for (int32_t i = 0; i < FCount; ++i) {
    const TrtStep& step = FSteps[static_cast<size_t>(i)];
    list[static_cast<size_t>(i)] = {SortKey(step), &step};
  }
  QuickSort(list, 0, FCount - 1);

  std::vector<TrtStep> sorted(static_cast<size_t>(FCapacity));
  for (int32_t i = 0; i < FCount; ++i) {
    sorted[static_cast<size_t>(i)] = *list[static_cast<size_t>(i)].step;
    sorted[static_cast<size_t>(i)].Number = i;
  }
  FSteps = std::move(sorted);
  // The links pointed into the old order.
  FHead = FCurrent = -1;
}

void TrtProgram::BuildDueList(Instant now, Instant start) {
  if (FCount == 0) return;
  FStartInstant = start;
  TDateTime startTime = ToDateTime(start);
  FStartTime = startTime;
  TDateTime today = std::floor(ToDateTime(now));
  FHead = -1;
  // Each due time's first entry in the list, so that every step goes where
  // InsertDue's walk from the head would put it, without the walk: that made
  // the list quadratic in the number of steps to build.
  std::map<Instant, int32_t> firstWithDue;
  int32_t tail = -1;
  for (int32_t i = 0; i < FCount; ++i) {
    TrtStep& step = FSteps[static_cast<size_t>(i)];
    step.Counter = 0;
    step.Next = step.Prev = -1;
    if (step.StartTime > 0) {
      // A date, or a time of day today: what the wall clock shows.
      step.Due = step.StartTime;
      if (step.Due <= 1) step.Due = today + step.Due;
      step.DueInstant = ToInstant(step.Due);
    } else {
      // An offset: elapsed time from the start.
      double offset = -step.StartTime;
      step.DueInstant = AddSeconds(start, offset);
      step.Due = LocalDue(step.DueInstant, startTime + offset / kSecondsPerDay);
    }
    // A moment already past is left out of this pass, not moved to tomorrow;
    // so is a due time of NaN, which has no place in time order.
    if (std::isnan(step.Due) || step.DueInstant < now) continue;

    Instant due = step.DueInstant;
    if (FHead < 0 || FSteps[static_cast<size_t>(FHead)].DueInstant > due) {
      // In front of everything.
      step.Next = FHead;
      if (FHead >= 0) FSteps[static_cast<size_t>(FHead)].Prev = i;
      if (tail < 0) tail = i;
      FHead = i;
      firstWithDue[due] = i;
      continue;
    }
    auto group = firstWithDue.lower_bound(due);  // the earliest due time not before `due`
    int32_t after;
    if (group != firstWithDue.end() && group->first == due && group->second == FHead) {
      after = FHead;  // as due as the head: directly behind it
    } else {
      // Behind the last entry due before it, in front of any due at the same time.
      after = group == firstWithDue.end() ? tail : FSteps[static_cast<size_t>(group->second)].Prev;
      firstWithDue[due] = i;
    }
    TrtStep& previous = FSteps[static_cast<size_t>(after)];
    step.Prev = after;
    step.Next = previous.Next;
    if (previous.Next >= 0) FSteps[static_cast<size_t>(previous.Next)].Prev = i;
    previous.Next = i;
    if (after == tail) tail = i;
  }
}

void TrtProgram::InsertDue(int32_t index) {
  TrtStep& s = FSteps[static_cast<size_t>(index)];
  if (FHead < 0) {
    FHead = index;
    s.Next = s.Prev = -1;
    return;
  }
  TrtStep& head = FSteps[static_cast<size_t>(FHead)];
  if (head.DueInstant > s.DueInstant) {
    s.Prev = -1;
    s.Next = FHead;
    head.Prev = index;
    FHead = index;
    return;
  }
  int32_t n = FHead;
  while (FSteps[static_cast<size_t>(n)].Next >= 0 &&
         FSteps[static_cast<size_t>(FSteps[static_cast<size_t>(n)].Next)].DueInstant < s.DueInstant) {
    n = FSteps[static_cast<size_t>(n)].Next;
  }
  TrtStep& after = FSteps[static_cast<size_t>(n)];
  s.Prev = n;
  s.Next = after.Next;
  if (after.Next >= 0) FSteps[static_cast<size_t>(after.Next)].Prev = index;
  after.Next = index;
}

void TrtProgram::Unlink(int32_t index) {
  TrtStep& s = FSteps[static_cast<size_t>(index)];
  if (s.Prev >= 0) FSteps[static_cast<size_t>(s.Prev)].Next = s.Next;
  if (s.Next >= 0) FSteps[static_cast<size_t>(s.Next)].Prev = s.Prev;
  s.Next = s.Prev = -1;
}

void TrtProgram::OnTimerFired() {
  if (FActive) FireCurrent();
}

void TrtProgram::EndPass() {
  if (OnFinish) OnFinish();
  FActive = false;
  FTimer->SetEnabled(false);
}

void TrtProgram::FireCurrent() {
  int32_t c = FCurrent;
  if (c < 0) {  // the due list was invalidated under a running program
    EndPass();
    return;
  }
  TrtStep& step = FSteps[static_cast<size_t>(c)];
  FStepIndex = step.Number;
  FTarget = step.Target;
  if (OnStep) OnStep(step.Pattern);

  int32_t next = step.Next;
  if (step.Interval > 0 && (step.Limit == 0 || step.Counter < step.Limit)) {
    // An endless repeat stops counting at the top rather than overflow.
    if (step.Counter < std::numeric_limits<int32_t>::max()) step.Counter += 1;
    double interval = std::max(step.Interval, kMinRepeatSeconds);
    step.DueInstant = AddSeconds(step.DueInstant, interval);
    step.Due = LocalDue(step.DueInstant, step.Due + interval / kSecondsPerDay);
    if (next >= 0 && FSteps[static_cast<size_t>(next)].DueInstant < step.DueInstant) {
      FCurrent = next;
      if (FHead == c) FHead = next;
      Unlink(c);
      InsertDue(c);
    } else if (next < 0) {
      FCurrent = -1;  // the pass ends although repetitions remain
    }
  } else if (step.StartTime > 0 && step.StartTime <= 1) {
    step.Due += 1;  // a time of day comes again tomorrow, by the wall clock
    step.DueInstant = ToInstant(step.Due);
    if (next >= 0 && FSteps[static_cast<size_t>(next)].DueInstant <= step.DueInstant) {
      FCurrent = next;
      if (FHead == c) FHead = next;
      Unlink(c);
      InsertDue(c);
    }
  } else {
    FCurrent = next;  // the fired step stays in the list behind the cursor
  }

  if (FCurrent < 0) {
    if (!FLoop) {
      EndPass();
      return;
    }
    Instant now = FClock();
    BuildDueList(now, RestartTime(now));
    FCurrent = FHead;
    if (FCurrent < 0) {  // nothing due any more: end as a pass without loop
      EndPass();
      return;
    }
  }
  if (FActive) FTimer->SetDueTime(FSteps[static_cast<size_t>(FCurrent)].DueInstant);
}

// A pass that is over at once (every step due at its start) would otherwise
// restart at once, for ever. The new pass's relative steps count from the
// deferred start, so a short loop keeps its period exactly. A clock set back
// behind the last start restarts at once, rather than waiting to catch up.
Instant TrtProgram::RestartTime(Instant now) {
  Instant previous = FStartInstant;
  if (!(now >= previous && now < previous + kMinPass)) {
    FPacedPasses = 0;
    return now;
  }
  if (FPacedPasses == 0) FPacedFrom = previous;
  ++FPacedPasses;
  return FPacedFrom + FPacedPasses * kMinPass;
}

void TrtProgram::Start() {
  FActive = true;
  FTimer->SetInterval(0);  // also clears a stale due time
  FTimer->SetEnabled(true);
  FStepIndex = 0;
  FHead = -1;
  FPacedPasses = 0;
  Instant now = FClock();
  BuildDueList(now, now);
  FCurrent = FHead;
  // Only this wakes the thread, once the due list is complete.
  if (FHead >= 0) FTimer->SetDueTime(FSteps[static_cast<size_t>(FHead)].DueInstant);
}

void TrtProgram::Stop() {
  FStepIndex = 0;
  FActive = false;  // before disabling, so a firing under way does not re-arm
  FTimer->SetEnabled(false);
}

void TrtProgram::StepOnce() {
  if (FCount == 0) return;
  int32_t index = FStepIndex;
  // After deletions the index may lie past the end: start again at the first step.
  if (index < 0 || index >= FCount) index = 0;
  const TrtStep& step = FSteps[static_cast<size_t>(index)];
  FTarget = step.Target;
  if (OnStep) OnStep(step.Pattern);
  FStepIndex = index + 1 < FCount ? index + 1 : 0;
}

std::vector<int32_t> TrtProgram::DueOrder() const {
  std::vector<int32_t> order;
  for (int32_t i = FHead; i >= 0 && order.size() <= static_cast<size_t>(FCount);
       i = FSteps[static_cast<size_t>(i)].Next) {
    order.push_back(i);
  }
  return order;
}

}  // namespace tarvok
