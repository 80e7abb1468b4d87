#pragma once
// The desktop's "open" as the front ends do it: a program file (".rtp")
// starts an unattended copy of a Tarvok front end with the file as its
// argument, any other document goes to xdg-open. Children are started by
// argument vector, never through a shell string, and never waited for.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvok {

// A name ending in ".rtp", in any case.
bool IsProgramFile(const std::string& name);

// `document` relative to `folder` unless absolute, made absolute (the child
// runs in `folder`); empty when the name is empty or no file is there.
std::string ExistingDocumentPath(const std::string& document, const std::string& folder);

// What a station hands the copies it starts: its port's base address, which a
// copy uses until its file names one ("TARVOK_BASE=378").
std::vector<std::string> CopyEnvironment(uint16_t base);

// The running executable (/proc/self/exe), or `fallback` when it cannot be read.
std::string SelfPath(const std::string& fallback);

// `program` in the running executable's folder when it is there, else the
// bare name, for a search of PATH.
std::string SiblingProgram(const std::string& program);

// Starts argv[0] (searched in PATH when it holds no '/') in `folder` (the
// current one when empty), with the default signal mask and dispositions for
// SIGINT, SIGTERM and SIGCHLD whatever this process blocks or ignores, and
// with our environment plus `environment` ("NAME=VALUE", replacing ours).
// False when the child could not be started.
bool StartDetached(const std::vector<std::string>& argv, const std::string& folder,
                   const std::vector<std::string>& environment = {});

}  // namespace tarvok
