// The loader fed any file, with the program it leaves started. After each
// input: the steps' numbers are their positions and the array is in key
// order; what a save writes of the program loads back into the same steps;
// started, the program fires on the manual timer without hanging and keeps
// those invariants.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>

#include "fuzz/fuzz_check.h"
#include "project/project_format.h"
#include "project/project_writer.h"
#include "support/station_harness.h"

namespace {

using namespace tarvok;

void CheckOrder(const TrtProgram& program) {
  FUZZ_CHECK(program.Count() <= kMaxProgramSteps);
  for (int32_t i = 0; i < program.Count(); ++i) {
    FUZZ_CHECK(program.Step(i).Number == i);
    if (i > 0) FUZZ_CHECK(TrtProgram::CompareSteps(program.Step(i - 1), program.Step(i)) <= 0);
  }
}

// A step as a file holds it.
using StepText = std::tuple<std::string, std::string, uint32_t, int32_t, int32_t>;

// The steps as text, or nothing when a value is too wide for a field
// ("%.9f" of 1e245 and more): the format cannot hold those, by its limits.
std::optional<std::multiset<StepText>> StepsAsText(const TrtProgram& program) {
  std::multiset<StepText> steps;
  for (int32_t i = 0; i < program.Count(); ++i) {
    const TrtStep& s = program.Step(i);
    std::string start = WriteReal(s.StartTime), interval = WriteReal(s.Interval);
    if (start.size() > kMaxFieldLength || interval.size() > kMaxFieldLength) return std::nullopt;
    steps.insert({start, interval, s.Pattern, s.Limit, s.Target});
  }
  return steps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  test::StationHarness h;
  TStation& station = *h.station;
  station.StartUp(std::nullopt);

  const std::string file = h.home.Write("fuzz.rtp", std::string(reinterpret_cast<const char*>(data), size));
  station.LoadProject(file);
  const TLoadReport::Status status = station.LastLoad().status;
  FUZZ_CHECK(status == TLoadReport::Status::kLoaded || status == TLoadReport::Status::kRefused);
  TrtProgram& program = station.Program();
  if (status == TLoadReport::Status::kRefused) FUZZ_CHECK(program.Count() == 0);
  CheckOrder(program);

  // A save, then a load of what it wrote: the same steps.
  auto before = StepsAsText(program);
  const std::string saved = h.home.Write(
      "saved.rtp", JoinLines(ProgramLines(station.Port().FBaseAddress, station.Port().FMask,
                                          station.Settings().loop, program)));
  station.LoadProject(saved);
  FUZZ_CHECK(station.LastLoad().status == TLoadReport::Status::kLoaded);
  CheckOrder(program);
  if (before) FUZZ_CHECK(StepsAsText(program) == before);

  // Started, it fires; each firing moves the clock to the step's due time.
  station.Start();
  for (int fired = 0; fired < 300 && h.Fire(); ++fired) {
    const int32_t index = program.FStepIndex;
    FUZZ_CHECK(index >= 0 && index < program.Count());
    FUZZ_CHECK(program.DueOrder().size() <= static_cast<size_t>(program.Count()));
    if (fired % 64 == 0) station.RefreshTick();
  }
  CheckOrder(program);
  station.Stop();
  return 0;
}
