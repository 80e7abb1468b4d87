#include "station/desktop_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace tarvok {

bool IsProgramFile(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".rtp";
}

std::string ExistingDocumentPath(const std::string& document, const std::string& folder) {
  if (document.empty()) return {};
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(
      document.front() == '/' || folder.empty() ? document : folder + document, error);
  if (error) return {};
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return path.string();
}

std::vector<std::string> CopyEnvironment(uint16_t base) {
  char text[32];
  std::snprintf(text, sizeof text, "TARVOK_BASE=%X", base);
  return {text};
}

std::string SelfPath(const std::string& fallback) {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return fallback;
  return std::string(path, static_cast<size_t>(length));
}

std::string SiblingProgram(const std::string& program) {
  std::string self = SelfPath("");
  size_t slash = self.rfind('/');
  if (slash == std::string::npos) return program;
  std::string sibling = self.substr(0, slash + 1) + program;
  return access(sibling.c_str(), X_OK) == 0 ? sibling : program;
}

bool StartDetached(const std::vector<std::string>& argv, const std::string& folder,
                   const std::vector<std::string>& environment) {
  if (argv.empty()) return false;
  // Ours, less what `environment` sets anew.
  std::vector<std::string> variables = environment;
  for (char** e = environ; *e; ++e) {
    const std::string_view variable(*e);
    const std::string_view name = variable.substr(0, variable.find('='));
    bool replaced = false;
    for (const std::string& set : environment) replaced = replaced || set.substr(0, set.find('=')) == name;
    if (!replaced) variables.emplace_back(variable);
  }
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The child starts with the default signal state, not ours: a front end
  // may block SIGINT/SIGTERM (taking them through a descriptor) and ignore
  // SIGCHLD (so that its copies need no waiting for).
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  // Only the standard descriptors go along. A library's descriptor left
  // inheritable (libmosquitto's socket) would otherwise keep our connection
  // open in a child that outlives us, and the peer would not see us go.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  pid_t child;
  bool started = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return started;
}

}  // namespace tarvok
