// Runs the real tarvokctl against a simulated port in a fresh folder: each
// command is its own process, as a user's commands are.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace tarvok {
namespace {

using testing::HasSubstr;

struct Result {
  int status = -1;  // exit status; -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// A child's output pipe, read line by line. The deadline only keeps a broken
// child from hanging the test.
class Output {
 public:
  explicit Output(int fd) : fd_(fd) {}
  ~Output() { close(fd_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::optional<std::string> Line() {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      if (size_t newline = buffer_.find('\n'); newline != std::string::npos) {
        std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        return line;
      }
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0 || !Fill()) return std::nullopt;
    }
  }
  // Everything up to the end of the stream.
  std::string Rest() {
    while (Fill()) {
    }
    return std::exchange(buffer_, {});
  }

 private:
  bool Fill() {
    char chunk[4096];
    ssize_t n = read(fd_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
    return true;
  }
  int fd_;
  std::string buffer_;
};

int ExitStatus(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PortCommand : public testing::Test {
 protected:
  // Starts `tarvokctl port ARGS...` with TARVOK_PORT=`port`; its stdout and
  // stderr go to the two pipes returned.
  pid_t Start(const std::vector<std::string>& args, const std::string& port, int& out, int& err) {
    std::vector<std::string> words = {TARVOKCTL_PATH, "port"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env = {"TARVOK_PORT=" + port};
    for (char** e = environ; *e; ++e) {
      if (!std::string_view(*e).starts_with("TARVOK_PORT=")) env.emplace_back(*e);
    }
    int outPipe[2], errPipe[2];
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, TARVOKCTL_PATH, &actions, nullptr, Pointers(words).data(),
                          Pointers(env).data()),
              0);
    posix_spawn_file_actions_destroy(&actions);
    close(outPipe[1]);
    close(errPipe[1]);
    out = outPipe[0];
    err = errPipe[0];
    return pid;
  }

  Result Run(const std::vector<std::string>& args, std::optional<std::string> port = std::nullopt) {
    int out, err;
    pid_t pid = Start(args, port.value_or(sim_), out, err);
    Output outText(out), errText(err);
    // Both pipes are small enough for the child to finish before either is read.
    Result result;
    result.status = ExitStatus(pid);
    result.out = outText.Rest();
    result.err = errText.Rest();
    return result;
  }

  std::string ShowJson(const std::string& base = "378") {
    Result r = Run({"show", "--base", base, "--json"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }

  test::TempDir folder_;
  std::string sim_ = "sim:" + folder_.Dir();

 private:
  static std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& w : words) pointers.push_back(w.data());
    pointers.push_back(nullptr);
    return pointers;
  }
};

TEST_F(PortCommand, WhatOneProcessWritesAnotherShows) {
  EXPECT_EQ(Run({"write", "--data", "0x81"}).status, 0);
  EXPECT_EQ(Run({"write", "--control", "11"}).status, 0);
  Result set = Run({"set-status", "0x78"});
  EXPECT_EQ(set.status, 0) << set.err;

  Result show = Run({"show", "--json"});
  EXPECT_EQ(show.status, 0);
  EXPECT_EQ(show.out, "{\"base\":888,\"data\":129,\"status\":120,\"control\":11}\n");
  EXPECT_EQ(show.err, "");

  Result text = Run({"show"});
  EXPECT_EQ(text.status, 0);
  EXPECT_THAT(text.out, HasSubstr("0x81"));
  EXPECT_THAT(text.out, HasSubstr("10000001"));
  EXPECT_THAT(text.out, HasSubstr("01111000"));
}

TEST_F(PortCommand, BaseChoosesTheRegistersAndAddressesWrapIn16Bits) {
  EXPECT_EQ(Run({"write", "--data", "7", "--base", "278"}).status, 0);
  EXPECT_EQ(ShowJson("0x278"), "{\"base\":632,\"data\":7,\"status\":0,\"control\":0}\n");
  EXPECT_EQ(ShowJson("378"), "{\"base\":888,\"data\":0,\"status\":0,\"control\":0}\n");

  // The control register of a port at FFFF is address 1: the status of a port at 0.
  EXPECT_EQ(Run({"write", "--control", "5", "--base", "FFFF"}).status, 0);
  EXPECT_EQ(ShowJson("0"), "{\"base\":0,\"data\":0,\"status\":5,\"control\":0}\n");
}

TEST_F(PortCommand, ValuesAreDecimalOrHexadecimalWithPrefix) {
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"255", 255}, {"010", 10}, {"0x81", 129}, {"0XfF", 255}};
  for (auto [text, value] : cases) {
    EXPECT_EQ(Run({"write", "--data", text}).status, 0) << text;
    EXPECT_EQ(ShowJson(), "{\"base\":888,\"data\":" + std::to_string(value) + ",\"status\":0,\"control\":0}\n")
        << text;
  }
}

TEST_F(PortCommand, BadUsageExitsTwoBeforeTouchingThePort) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frob"},
      {"show", "--bogus"},
      {"show", "--base"},
      {"show", "--base", "xyz"},
      {"show", "--base", "10000"},
      {"show", "extra"},
      {"write"},
      {"write", "--data"},
      {"write", "--data", "1", "--control", "2"},
      {"write", "--data", "256"},
      {"write", "--data", "-1"},
      {"write", "--data", "0x"},
      {"write", "--data", "12a"},
      {"write", "--data", "1", "--json"},
      {"write", "--dat", "1"},
      {"set-status"},
      {"set-status", "300"},
      {"set-status", "1", "2"},
      {"set-status", "--data", "1"},
      {"watch", "now"},
  };
  for (const auto& args : cases) {
    std::string shown = testing::PrintToString(args);
    Result r = Run(args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_THAT(r.err, HasSubstr("usage:")) << shown;
    EXPECT_EQ(r.out, "") << shown;
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder_.Dir()));
}

TEST_F(PortCommand, WithoutPortAccessItPrintsWhatWasTriedAndExitsOne) {
  folder_.Write("plain", "x");
  const std::pair<std::string, std::string> cases[] = {
      {folder_.File("missing.so"), folder_.File("missing.so")},
      {"sim:" + folder_.File("plain/sub"), "sim (" + folder_.File("plain/sub") + ")"},
  };
  for (const auto& [port, tried] : cases) {
    Result r = Run({"show"}, port);
    EXPECT_EQ(r.status, 1) << port;
    EXPECT_EQ(r.err, "Could not load " + tried +
                         ". This Application won't be able to access the parallel port\n");
    EXPECT_EQ(r.out, "");
  }
}

TEST_F(PortCommand, SetStatusNeedsTheSimulatedPort) {
  Result show = Run({"show", "--json"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(show.status, 0) << show.err;  // the library backend itself works
  Result r = Run({"set-status", "1"}, FAKE_PORT_LIBRARY);
  EXPECT_EQ(r.status, 2);
  EXPECT_THAT(r.err, HasSubstr("simulated port"));
}

TEST_F(PortCommand, WatchPrintsEachChangeUntilStopped) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    Run({"write", "--data", "0"});
    int out, err;
    pid_t watch = Start({"watch"}, sim_, out, err);
    Output lines(out), errors(err);
    EXPECT_EQ(lines.Line(), "data 0x00 status 0x00 control 0x00");

    Run({"write", "--data", "0x81"});
    EXPECT_EQ(lines.Line(), "data 0x81 status 0x00 control 0x00");
    Run({"set-status", "0x40"});
    EXPECT_EQ(lines.Line(), "data 0x81 status 0x40 control 0x00");
    Run({"set-status", "0"});
    EXPECT_EQ(lines.Line(), "data 0x81 status 0x00 control 0x00");

    kill(watch, signal);
    EXPECT_EQ(ExitStatus(watch), 0);
    EXPECT_EQ(lines.Rest(), "");  // nothing printed while nothing changed
    EXPECT_EQ(errors.Rest(), "");
  }
}

}  // namespace
}  // namespace tarvok
