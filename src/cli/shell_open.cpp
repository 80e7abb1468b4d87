#include "cli/shell_open.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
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

bool Spawn(const std::vector<std::string>& argv, const std::string& folder) {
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
  bool started = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return started;
}

}  // namespace

bool ShellOpenDocument(const std::string& document, const std::string& folder, bool json) {
  if (document.empty()) return false;
  std::string path = document.front() == '/' || folder.empty() ? document : folder + document;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return false;  // nothing there to open
  if (EndsWithRtp(document)) {
    std::vector<std::string> argv = {SelfPath(), "run", path, "--as-copy"};
    if (json) argv.push_back("--json");
    return Spawn(argv, folder);
  }
  return Spawn({"xdg-open", path}, folder);
}

}  // namespace tarvok::cli
