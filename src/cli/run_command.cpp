// tarvokctl run FILE [--json]: the unattended copy without a window. It runs
// the program once and exits after its last step has fired.

#include <sys/stat.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/headless_station.h"

namespace tarvok::cli {
namespace {

int Usage() {
  std::fprintf(stderr, "usage: tarvokctl run FILE [--json]\n");
  return 2;
}

int Refuse(const std::string& file, const char* why) {
  std::fprintf(stderr, "tarvokctl run: %s: %s\n", file.c_str(), why);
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
  struct stat info {};
  if (stat(file.c_str(), &info) != 0) return Refuse(file, "no such file");

  HeadlessStation headless(json);
  TStation& station = headless.Station();
  station.FormCreate(file);
  // Without a step that will fire, the closing rule never holds: an
  // unattended copy would wait for ever.
  if (station.FProgram->Count() == 0) return Refuse(file, "the file holds no steps");
  if (station.FProgram->Current() < 0) {
    return Refuse(file, "nothing is due: every dated or time-of-day step has already passed");
  }
  return headless.Run();
}

}  // namespace tarvok::cli
