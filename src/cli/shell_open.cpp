#include "cli/shell_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace tarvok::cli {
namespace {

bool EndsWithRtp(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".rtp";
}

std::string SelfPath() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "tarvokctl";
  return std::string(path, static_cast<size_t>(length));
}

bool Spawn(const std::vector<std::string>& argv, const std::string& folder,
           const std::vector<std::string>& environment) {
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

  // The child starts with the default signal state, not our blocked
  // SIGINT/SIGTERM (those are taken through a signalfd here).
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

  pid_t child;
  bool started = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return started;
}

}  // namespace

bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json,
                       const std::vector<std::string>& environment) {
  if (document.empty()) return false;
  std::error_code error;
  // Absolute, since the child runs in `folder`.
  const std::filesystem::path path = std::filesystem::absolute(
      document.front() == '/' || folder.empty() ? document : folder + document, error);
  if (error) return false;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;  // nothing there to open
  if (EndsWithRtp(document)) {
    std::vector<std::string> argv = {SelfPath(), "run", path.string(), "--as-copy"};
    if (json) argv.push_back("--json");
    return Spawn(argv, folder, environment);
  }
  return Spawn({"xdg-open", path.string()}, folder, environment);
}

}  // namespace tarvok::cli
