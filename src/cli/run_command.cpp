// tarvokctl run FILE [--json]: the unattended copy without a window. It runs
// the program once and exits after its last step has fired.

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/headless_station.h"
#include "cli/program_file.h"
#include "cli/quiet_host.h"

namespace tarvok::cli {
namespace {

// Why the copy would never end, or empty when it will. It ends once the last
// step of the array has fired; a step whose moment has passed at the start is
// left out of the pass, so then it would wait for ever.
//
// The file is judged in a station of its own, whose program is started on a
// timer that never fires and which has no port: a refused file never touches
// the port, and the running copy's due list, which its timer thread advances
// at once, is never read from this thread.
std::string WhyItWouldNeverEnd(const std::string& file) {
  if (std::string problem = ProgramFileProblem(file); !problem.empty()) return problem;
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

void AddRunCommand(CLI::App& app, Commands& commands) {
  struct Options {
    std::string file;
    bool json = false;
    bool asCopy = false;
  };
  auto options = std::make_shared<Options>();
  CLI::App* run = app.add_subcommand("run", "Run a program file once, unattended, and exit after its last step");
  run->add_option("FILE", options->file, "the program file (.rtp)")->type_name("")->required();
  run->add_flag("--json", options->json, "one JSON object per event line");
  run->add_flag("--as-copy", options->asCopy,
                "end every line with this copy's file and process id (serve starts its copies so)");
  run->footer(
      "The copy is refused (exit 1) when FILE is missing, holds no steps, or nothing in it is due any more. "
      "SIGINT or SIGTERM stop it without a further port write; it then exits with 128 + the signal's number.");
  commands.push_back({run, [options] {
                        const std::string& file = options->file;
                        if (std::string why = WhyItWouldNeverEnd(file); !why.empty()) return Fail(file + ": " + why);
                        HeadlessStation headless(options->json);
                        headless.ExitWithSignalStatus();
                        if (options->asCopy) headless.Printer().MarkAsCopy(file, getpid());
                        headless.Station().StartUp(file);
                        return headless.Run();
                      }});
}

}  // namespace tarvok::cli
