/*
 * Judges a program file for an unattended run by loading it into a throwaway station, with a host
 * that shows nothing and a timer that never fires, then starting and stopping its program once to
 * read which steps are due.
 */
#include "station/run_judge.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "project/program_file.h"
#include "station/quiet_host.h"
#include "station/station.h"

namespace tarvok {

std::string WhyUnattendedRunWouldNeverEnd(const std::string& file) {
  if (std::string problem = ProgramFileProblem(file); !problem.empty()) return problem;
  QuietHost host;
  TStationSetup setup;
  // The inert timer means the Start below fires no step and writes no port.
  setup.makeTimer = [](TRealTimer::ErrorHandler) -> std::unique_ptr<ITimer> {
    return std::make_unique<InertTimer>();
  };
  TStation judge(host, std::move(setup));
  judge.LoadProject(file);
  switch (judge.LastLoad().status) {
    case TLoadReport::Status::kMissing:
      return "no such file";
    case TLoadReport::Status::kUnreadable:
      return "cannot be read: " + judge.LastLoad().error;
    case TLoadReport::Status::kRefused:
      return judge.LastLoad().error;
    default:
      break;
  }
  TrtProgram& program = judge.Program();
  if (program.Count() == 0) return "the file holds no steps";
  // The due order is taken as a start leaves it, then the program stops again.
  program.Start();
  std::vector<int32_t> due = program.DueOrder();
  program.Stop();
  if (due.empty()) return "nothing is due: every dated or time-of-day step has already passed";
  // With three steps, the due order must hold index 2, the array's last step, or the copy never
  // ends.
  if (std::find(due.begin(), due.end(), program.Count() - 1) == due.end()) {
    return "its last step (a dated or time-of-day step) has already passed, so the run would never end";
  }
  return {};
}

}  // namespace tarvok
