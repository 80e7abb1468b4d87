// A save that cannot write: the old files stay intact, the user is told which
// file and why, and the rest of the save is not done. Root ignores permission
// bits, so a refusing or full folder is made in a private mount namespace of
// a child process (a read-only or a tiny tmpfs mounted over the folder).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "station/station.h"
#include "support/station_harness.h"

namespace tarvok {
namespace {

constexpr int kSkipped = 77;
const std::string kOldProject = "OLD PROJECT\r\n";
const std::string kOldSettings = "OLD SETTINGS\r\n";

enum class Folder { kReadOnly, kFull };

struct Outcome {
  bool skipped = false;
  std::string text;  // skip reason, or the problems found (empty = none)
};

// Runs `body` in a forked child; its returned text comes back through a pipe.
// The body returns "SKIP:" + reason to skip.
Outcome RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {true, std::string("pipe: ") + std::strerror(errno)};
  pid_t pid = fork();
  if (pid < 0) return {true, std::string("fork: ") + std::strerror(errno)};
  if (pid == 0) {
    close(fds[0]);
    std::string text = body();
    bool skip = text.rfind("SKIP:", 0) == 0;
    if (skip) text.erase(0, 5);
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(skip ? kSkipped : 0);
  }
  close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) return {false, "the child did not finish (status " + std::to_string(status) + ")\n" + text};
  return {WEXITSTATUS(status) == kSkipped, text};
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Fills the file system of `dir` to the last byte.
void Fill(const std::string& dir) {
  int fd = open((dir + "filler").c_str(), O_WRONLY | O_CREAT, 0644);
  std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

// Makes the station's folder refuse writes or be full, then saves a project
// and the default settings file into it (call mode with an accepted password:
// the project file first, then "Rdef.gsm").
std::string SaveIntoFailingFolder(Folder kind, std::string& expectedReason) {
  test::StationHarness h;
  TStation& s = *h.station;
  const std::string dir = h.home.Dir();
  const bool root = geteuid() == 0;
  bool mounted = false;

  if (root) {
    if (unshare(CLONE_NEWNS) != 0) return std::string("SKIP:no private mount namespace: ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      return std::string("SKIP:cannot make the mounts private: ") + std::strerror(errno);
    }
    const char* size = kind == Folder::kFull ? "size=64k" : "size=1m";
    if (mount("tmpfs", dir.c_str(), "tmpfs", 0, size) != 0) {
      return std::string("SKIP:cannot mount a tmpfs: ") + std::strerror(errno);
    }
    mounted = true;
  } else if (kind == Folder::kFull) {
    return "SKIP:a full file system needs a mount, which needs root";
  }
  h.home.Write("proj.rtp", kOldProject);
  h.home.Write("Rdef.gsm", kOldSettings);
  if (kind == Folder::kFull) {
    Fill(dir);
    expectedReason = std::strerror(ENOSPC);
  } else if (root) {
    if (mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      return std::string("SKIP:cannot remount read-only: ") + std::strerror(errno);
    }
    expectedReason = std::strerror(EROFS);
  } else {
    chmod(dir.c_str(), 0555);
    expectedReason = std::strerror(EACCES);
  }
  std::set<std::string> before = Names(dir);

  TrtStep& step = s.Program().AppendStep();
  step.StartTime = -1;
  step.Pattern = 0xFF0001;
  s.SetProjectFile(dir + "proj.rtp");
  s.Settings().call = true;
  s.Settings().messageText = "secret7/49150000009";
  s.Settings().phoneText = "49150000002";
  s.Save();

  std::string problems;
  auto check = [&](bool ok, const std::string& what) {
    if (!ok) problems += what + "\n";
  };
  check(Read(dir + "proj.rtp") == kOldProject, "the old project file changed: " + Read(dir + "proj.rtp"));
  check(Read(dir + "Rdef.gsm") == kOldSettings, "the settings file was written after the project file failed");
  check(Names(dir) == before, "a temporary file was left behind");
  check(h.host.messages.size() == 1, "expected one message, got " + std::to_string(h.host.messages.size()));
  if (!h.host.messages.empty()) {
    const auto& m = h.host.messages.back();
    check(m.title == "Error", "message title " + m.title);
    check(m.text == "Unable to write " + dir + "proj.rtp: " + expectedReason, "message text " + m.text);
  }
  check(!s.SaveAsPending(), "Save As still pending");

  if (mounted) umount2(dir.c_str(), MNT_DETACH);
  if (!root) chmod(dir.c_str(), 0755);
  return problems;
}

TEST(SaveFailureTest, FolderThatRefusesWritesKeepsTheOldFiles) {
  std::string reason;
  Outcome outcome = RunInChild([&] { return SaveIntoFailingFolder(Folder::kReadOnly, reason); });
  if (outcome.skipped) GTEST_SKIP() << outcome.text;
  EXPECT_EQ(outcome.text, "");
}

TEST(SaveFailureTest, FullFileSystemKeepsTheOldFiles) {
  std::string reason;
  Outcome outcome = RunInChild([&] { return SaveIntoFailingFolder(Folder::kFull, reason); });
  if (outcome.skipped) GTEST_SKIP() << outcome.text;
  EXPECT_EQ(outcome.text, "");
}

// The project file was written; the settings file fails: the message names it.
TEST(SaveFailureTest, FailingSettingsFileIsNamed) {
  test::StationHarness h;
  TStation& s = *h.station;
  s.SetProjectFile(h.home.File("proj.rtp"));
  s.Settings().call = true;
  s.Settings().messageText = "secret7/49150000009";
  s.Settings().phoneText = "49150000002";
  // A folder where the settings file should be: the rename over it fails.
  std::filesystem::create_directory(h.home.File("Rdef.gsm"));
  std::filesystem::path inside = h.home.File("Rdef.gsm") + "/keep";
  std::ofstream(inside) << "x";
  s.Save();
  EXPECT_EQ(h.home.Read("proj.rtp"), "P00ff#| 378\r\nMsKf0#| 0\r\nLf0f0#| 0\r\n");
  ASSERT_EQ(h.host.messages.size(), 1u);
  EXPECT_EQ(h.host.messages[0].text.rfind("Unable to write " + h.home.Dir() + "Rdef.gsm: ", 0), 0u)
      << h.host.messages[0].text;
  EXPECT_EQ(Names(h.home.Dir()), (std::set<std::string>{"proj.rtp", "Rdef.gsm"}));
}

}  // namespace
}  // namespace tarvok
