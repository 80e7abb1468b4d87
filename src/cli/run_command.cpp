// tarvokctl run FILE [--json]: the unattended copy without a window. It runs
// the program once and exits after its last step has fired.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/headless_station.h"
#include "cli/quiet_host.h"

namespace tarvok::cli {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarvokctl run FILE [--json]\n");
  return 2;
}

int Refuse(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "tarvokctl run: %s: %s\n", file.c_str(), why.c_str());
  return 1;
}

// Why the copy would never end, or empty when it will. It ends once the last
// step of the array has fired; a step whose moment has passed at the start is
// left out of the pass, so then it would wait for ever.
//
// The file is judged in a station of its own, whose program is started on a
// timer that never fires and which has no port: a refused file never touches
// the port, and the running copy's due list, which its timer thread advances
// at once, is never read from this thread.
std::string WhyItWouldNeverEnd(const std::string& file) {
  QuietHost host;
  TStationSetup setup;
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
  program.Start();
  std::vector<int32_t> due = program.DueOrder();
  program.Stop();
  if (due.empty()) return "nothing is due: every dated or time-of-day step has already passed";
  if (std::find(due.begin(), due.end(), program.Count() - 1) == due.end()) {
    return "its last step (a dated or time-of-day step) has already passed, so the run would never end";
  }
  return {};
}

}  // namespace

int RunRunCommand(const Args& args) {
  std::string file;
  bool json = false;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return Usage();
    } else if (file.empty()) {
      file = arg;
    } else {
      return Usage();
    }
  }
  if (file.empty()) return Usage();
  if (std::string why = WhyItWouldNeverEnd(file); !why.empty()) return Refuse(file, why);

  HeadlessStation headless(json);
  headless.Station().StartUp(file);
  return headless.Run();
}

}  // namespace tarvok::cli
