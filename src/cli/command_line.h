#pragma once
// What every tarvokctl command shares on its command line: the commands'
// table, usage errors, and the readers of the values its options take.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/diagnostics.h"

namespace tarvok::cli {

// A command as parsed: the subcommand and what runs it.
struct CommandRunner {
  CLI::App* command;
  std::function<int()> run;
};
using Commands = std::vector<CommandRunner>;

// Each adds its subcommands to `app` and their runners to `commands`.
void AddPortCommand(CLI::App& app, Commands& commands);
void AddPduCommand(CLI::App& app, Commands& commands);
void AddCheckCommand(CLI::App& app, Commands& commands);
void AddRunCommand(CLI::App& app, Commands& commands);
void AddServeCommand(CLI::App& app, Commands& commands);
void AddPlotCommand(CLI::App& app, Commands& commands);

// "tarvokctl port write" for that subcommand.
std::string CommandPath(const CLI::App& command);

// A usage error: the message and where to read the command's usage; returns
// kExitUsage.
int UsageError(const CLI::App& command, const std::string& message);

// Option values: a byte (0..255, decimal or hexadecimal with 0x), a port
// base address (hexadecimal, with or without 0x), a telephone number (digits).
std::optional<uint8_t> ParseByte(std::string_view text);
std::optional<uint16_t> ParseBase(std::string_view text);
CLI::Validator ByteValue();
CLI::Validator BaseAddress();
CLI::Validator Digits();

}  // namespace tarvok::cli
