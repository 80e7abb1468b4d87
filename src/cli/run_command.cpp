// tarvokctl run FILE [--json]: the unattended copy without a window. It runs
// the program once and exits after its last step has fired.

#include <unistd.h>

#include <memory>
#include <string>

#include "cli/command_line.h"
#include "cli/headless_station.h"
#include "station/run_judge.h"

namespace tarvok::cli {

// Registers the "run" subcommand and pushes its action onto `commands`. The lambda runs only after
// parsing has filled `options`, so every value it reads comes through the captured shared pointer.
void AddRunCommand(CLI::App& app, Commands& commands) {
  struct Options {
    std::string file;
    bool json = false;
    bool asCopy = false;
  };
  // Shared because CLI11 binds the option targets by reference here, while the action lambda
  // outlives this function. Both must see the same Options object.
  auto options = std::make_shared<Options>();
  CLI::App* run = app.add_subcommand("run", "Run a program file once, unattended, and exit after its last step");
  run->add_option("FILE", options->file, "the program file (.rtp)")->type_name("")->required();
  run->add_flag("--json", options->json, "one JSON object per event line");
  run->add_flag("--as-copy", options->asCopy,
                "end every line with this copy's file and process id (serve starts its copies so)");
  run->footer(
      "The copy is refused (exit 1) when FILE is missing, a folder or binary, holds no steps, or nothing in it is "
      "due any more. "
      "SIGINT or SIGTERM stop it without a further port write; it then exits with 128 + the signal's number.");
  commands.push_back({run, [options] {
                        const std::string& file = options->file;
                        // The file is judged before any HeadlessStation is built. A refused copy
                        // therefore fails with the file name and the reason, and no station
                        // starts.
                        if (std::string why = WhyUnattendedRunWouldNeverEnd(file); !why.empty()) {
                          return Fail(file + ": " + why);
                        }
                        HeadlessStation headless(options->json);
                        // Set before StartUp and Run, in line with the footer's exit status of 128
                        // plus the signal's number.
                        headless.ExitWithSignalStatus();
                        // Only with --as-copy, which ShellOpenDocument passes. Each printed line
                        // then carries this file and process id, so lines from several copies can
                        // be told apart.
                        if (options->asCopy) headless.Printer().MarkAsCopy(file, getpid());
                        headless.Station().StartUp(file);
                        return headless.Run();
                      }});
}

}  // namespace tarvok::cli
