// tarvokctl: Tarvok's command-line front end and tools.

#include <cstdio>
#include <cstring>
#include <string>

#include "cli/commands.h"

namespace {

struct Command {
  const char* name;
  int (*run)(const tarvok::cli::Args&);
  const char* summary;
};

const Command kCommands[] = {
    {"port", tarvok::cli::RunPortCommand, "read, write and watch the parallel port"},
    {"pdu", tarvok::cli::RunPduCommand, "encode a short message, decode a message listing"},
    {"check", tarvok::cli::RunCheckCommand, "what the loader makes of a project or settings file"},
    {"run", tarvok::cli::RunRunCommand, "run a program file once, unattended, and exit"},
    {"serve", tarvok::cli::RunServeCommand, "the unattended station: program, inputs, modem"},
};

int Usage(FILE* out) {
  std::fprintf(out, "usage: tarvokctl COMMAND [ARGS...]\n\ncommands:\n");
  for (const Command& c : kCommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
  return out == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(stderr);
  std::string name = argv[1];
  if (name == "-h" || name == "--help" || name == "help") return Usage(stdout);
  for (const Command& c : kCommands) {
    if (name == c.name) return c.run(tarvok::cli::Args(argv + 2, argv + argc));
  }
  std::fprintf(stderr, "tarvokctl: unknown command '%s'\n", name.c_str());
  return Usage(stderr);
}
