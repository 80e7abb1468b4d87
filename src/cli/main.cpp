// tarvokctl: Tarvok's command-line front end and tools.

#include <cctype>
#include <string>

#include "cli/command_line.h"

#ifndef TARVOK_VERSION
#define TARVOK_VERSION "unknown"
#endif

namespace {

using namespace tarvok::cli;

// The deepest subcommand the parser reached, for the error's "Try ... --help".
const CLI::App& Reached(const CLI::App& app) {
  // Returns on the loop's first pass, following the first parsed subcommand down each level; an
  // app with none is itself the deepest.
  for (const CLI::App* sub : app.get_subcommands()) return Reached(*sub);
  return app;
}

std::string Lowered(std::string text) {
  // Lowercases only a leading letter, so the message reads mid-sentence; a capital second letter
  // marks an acronym such as "URL ...", which stays as it is.
  if (!text.empty() && !(text.size() > 1 && std::isupper(static_cast<unsigned char>(text[1])))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Tarvok's headless relay station and its tools: run programs unattended, check files, "
               "see what a program will do, drive the parallel port, build and read short messages.",
               "tarvokctl");
  app.set_version_flag("--version", "tarvokctl " TARVOK_VERSION);
  // Exactly one subcommand is required, so parse throws a ParseError when none is given.
  app.require_subcommand(1);
  app.footer(
      "Environment: TARVOK_PORT (ppdev, direct, sim, sim:DIR or a library), TARVOK_HOME, TARVOK_COMn, "
      "TARVOK_BAUD.\nExit status: 0 done, 1 failed, 2 wrong usage. See tarvokctl(1).");
  app.get_formatter()->column_width(32);

  Commands commands;
  AddRunCommand(app, commands);
  AddServeCommand(app, commands);
  AddCheckCommand(app, commands);
  AddPortCommand(app, commands);
  AddPduCommand(app, commands);
  AddPlotCommand(app, commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& done) {
    return app.exit(done);  // --help, --version: standard output, 0
  } catch (const CLI::ParseError& error) {
    return UsageError(Reached(app), Lowered(error.what()));
  }
  // The runner whose subcommand the parser marked as parsed runs, and its return value becomes the
  // exit status.
  for (const CommandRunner& c : commands) {
    if (c.command->parsed()) return c.run();
  }
  return UsageError(app, "no command given");
}
