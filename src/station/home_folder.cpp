/*
 * Picks the station's home folder and finds the installed examples. ResolveExeDir gathers the
 * environment variables and the executable's folder into THomeFacts, asks IsInstalledBinFolder
 * whether that folder belongs to an install, and hands the facts to ChooseHomeFolder, which
 * applies a fixed order of preference; only ResolveExeDir creates the chosen folder. Resolved
 * normalises every path before comparison, so links and trailing slashes do not make equal folders
 * differ.
 */
#include "station/home_folder.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string_view>

// Set by the build from its install paths; a build without them knows only
// the system's bin folders.
#ifndef TARVOK_INSTALL_FULL_BINDIR
#define TARVOK_INSTALL_FULL_BINDIR ""
#endif
#ifndef TARVOK_DATA_FROM_BINDIR
#define TARVOK_DATA_FROM_BINDIR ""
#endif

namespace tarvok {
namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The folder as the system resolves it (links followed, no trailing slash).
fs::path Resolved(const std::string& dir) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(dir, error);
  // When the system cannot resolve the folder, a purely textual normalisation still lets equal
  // spellings compare equal.
  if (error) path = fs::path(dir).lexically_normal();
  // Drops the empty filename a trailing slash leaves, so "/usr/bin/" compares equal to "/usr/bin";
  // the root "/" is kept as it is.
  if (!path.has_filename() && path != path.root_path()) path = path.parent_path();
  return path;
}

}  // namespace

std::string ChooseHomeFolder(const THomeFacts& facts) {
  if (!facts.tarvokHome.empty()) return WithSlash(facts.tarvokHome);
  // An empty exeDir means /proc/self/exe could not be read, so the executable's folder is passed
  // over.
  if (!facts.exeDir.empty() && facts.exeDirWritable && !facts.exeDirInstalled) return WithSlash(facts.exeDir);
  fs::path data;
  if (!facts.xdgDataHome.empty()) {
    data = facts.xdgDataHome;
  } else if (!facts.userHome.empty()) {
    data = fs::path(facts.userHome) / ".local" / "share";
  } else {
    data = "/tmp";
  }
  return WithSlash(data / "tarvok");
}

bool IsInstalledBinFolder(const std::string& dir, const std::string& installBinDir, const std::string& dataFromBin) {
  static constexpr std::array<std::string_view, 6> kSystem = {"/bin",     "/sbin",          "/usr/bin",
                                                              "/usr/sbin", "/usr/local/bin", "/usr/local/sbin"};
  fs::path resolved = Resolved(dir);
  for (std::string_view system : kSystem) {
    // Each system folder is resolved as well, so a link such as /bin to /usr/bin matches from
    // either side.
    if (resolved == Resolved(std::string(system))) return true;
  }
  if (!installBinDir.empty() && resolved == Resolved(installBinDir)) return true;
  std::error_code error;
  return !dataFromBin.empty() && fs::is_directory(resolved / dataFromBin, error);
}

std::string ResolveExeDir() {
  THomeFacts facts;
  std::error_code error;
  facts.tarvokHome = Environment("TARVOK_HOME");
  if (!facts.tarvokHome.empty()) {
    // Absolute: the copies it starts run in it, and their file names with it.
    fs::path absolute = fs::absolute(facts.tarvokHome, error);
    // On error the value is kept as given.
    if (!error) facts.tarvokHome = absolute.lexically_normal().string();
  }
  facts.xdgDataHome = Environment("XDG_DATA_HOME");
  facts.userHome = Environment("HOME");
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (!error) {
    facts.exeDir = exe.parent_path().string();
    facts.exeDirWritable = access(facts.exeDir.c_str(), W_OK) == 0;
    facts.exeDirInstalled = IsInstalledBinFolder(facts.exeDir, TARVOK_INSTALL_FULL_BINDIR, TARVOK_DATA_FROM_BINDIR);
  }
  std::string home = ChooseHomeFolder(facts);
  // Neither $TARVOK_HOME nor the executable's folder is created here; a failed creation is ignored
  // and the name returned anyway.
  if (facts.tarvokHome.empty() && home != WithSlash(facts.exeDir)) fs::create_directories(home, error);
  return home;
}

std::string ExamplesFolderBeside(const std::string& exeDir, const std::string& dataFromBin) {
  if (exeDir.empty() || dataFromBin.empty()) return "";
  fs::path examples = Resolved((fs::path(exeDir) / dataFromBin / "examples").string());
  std::error_code error;
  return fs::is_directory(examples, error) ? WithSlash(examples.string()) : "";
}

std::string InstalledExamplesFolder() {
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return ExamplesFolderBeside(exe.parent_path().string(), TARVOK_DATA_FROM_BINDIR);
}

}  // namespace tarvok
