// tarvokctl serve [FILE] [--modem] [--json]: the unattended station. It runs
// the program as the window's Start does, watches the inputs and, with
// --modem, holds the dialogue with the GSM modem, until SIGINT or SIGTERM.

#include <sys/stat.h>

#include <cstdio>

#include "cli/commands.h"
#include "cli/headless_station.h"

namespace tarvok::cli {

int RunServeCommand(const Args& args) {
  std::string file;
  bool json = false, modem = false;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      json = true;
    } else if (arg == "--modem") {
      modem = true;
    } else if ((!arg.empty() && arg[0] == '-') || !file.empty()) {
      std::fprintf(stderr, "usage: tarvokctl serve [FILE] [--modem] [--json]\n");
      return 2;
    } else {
      file = arg;
    }
  }

  // A named file that is not there is a mistake, not an empty program (the
  // home folder's "default.rtp" may be missing: that station starts empty).
  struct stat info {};
  if (!file.empty() && stat(file.c_str(), &info) != 0) {
    std::fprintf(stderr, "tarvokctl serve: %s: no such file\n", file.c_str());
    return 1;
  }

  HeadlessStation headless(json);
  TStation& station = headless.Station();
  if (file.empty()) {
    station.StartUp(std::nullopt);  // "default.rtp" in the home folder
  } else {
    station.StartUpWithProject(file);
  }
  if (station.PortFailure().empty()) {
    station.Start();  // with the file's "Loop" setting
    if (modem) station.SendMessage();  // the first press of the modem's Start
  }
  return headless.Run();
}

}  // namespace tarvok::cli
