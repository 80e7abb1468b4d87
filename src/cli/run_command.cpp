// tarvokctl run FILE [--json]: the unattended copy without a window. It runs
// the program once and exits after its last step has fired.

#include <cstdio>
#include <string>

#include "cli/commands.h"
#include "cli/headless_station.h"
#include "station/run_judge.h"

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
  if (std::string why = WhyUnattendedRunWouldNeverEnd(file); !why.empty()) return Refuse(file, why);

  HeadlessStation headless(json);
  headless.Station().StartUp(file);
  return headless.Run();
}

}  // namespace tarvok::cli
