#pragma once
// The subcommands of tarvokctl. Each takes the arguments after its own name
// and returns the process's exit status (0 done, 1 failed, 2 bad usage).

#include <string>
#include <vector>

namespace tarvok::cli {

using Args = std::vector<std::string>;

int RunPortCommand(const Args& args);
int RunPduCommand(const Args& args);
int RunCheckCommand(const Args& args);
int RunRunCommand(const Args& args);
int RunServeCommand(const Args& args);

}  // namespace tarvok::cli
