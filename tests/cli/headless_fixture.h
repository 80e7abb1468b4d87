#pragma once
// A station's surroundings for `tarvokctl run` and `serve` as real processes:
// a fresh home folder (TARVOK_HOME) and a simulated port (TARVOK_PORT=sim:DIR)
// that `tarvokctl port` reads and sets from other processes.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/event_lines.h"
#include "cli/tarvokctl.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tarvok::test {

class HeadlessTest : public testing::Test {
 protected:
  HeadlessTest() {
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(port_);
  }

  // The tool's environment: ours without any TARVOK_ setting of the machine,
  // then the home folder, the port and `extra` ("NAME=VALUE").
  std::vector<std::string> Environment(std::vector<std::string> extra = {}) const {
    std::vector<std::string> set = {"TARVOK_PORT=sim:" + port_, "TARVOK_HOME=" + home_};
    set.insert(set.end(), extra.begin(), extra.end());
    return ChildEnvironment(set, "TARVOK_");
  }

  std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, std::vector<std::string> extraEnv = {}) const {
    return StartTarvokctl(std::move(args), Environment(std::move(extraEnv)));
  }

  struct Finished {
    int status = -1;
    std::vector<std::string> lines;  // standard output
    std::string err;
  };
  // Runs the tool to its end.
  Finished RunToEnd(std::vector<std::string> args, std::vector<std::string> extraEnv = {}) const {
    auto child = Start(std::move(args), std::move(extraEnv));
    Finished done;
    done.status = child->Wait();
    done.lines = child->RestLines();
    done.err = child->Err();
    return done;
  }

  // `tarvokctl port ARGS...` on the same port; its standard output.
  std::string Port(std::vector<std::string> args) const {
    args.insert(args.begin(), "port");
    Finished done = RunToEnd(std::move(args));
    EXPECT_EQ(done.status, 0) << done.err;
    std::string out;
    for (const std::string& line : done.lines) out += line + "\n";
    return out;
  }
  // The registers at 378 as `port show --json` gives them.
  static std::string Registers(int data, int status, int control) {
    return "{\"base\":888,\"data\":" + std::to_string(data) + ",\"status\":" + std::to_string(status) +
           ",\"control\":" + std::to_string(control) + "}\n";
  }
  std::string ShownRegisters() const { return Port({"show", "--json"}); }

  // A file in the home folder (CR LF lines, as stored files have them).
  std::string Home(const std::string& name, const std::string& text) const {
    return folder_.Write("home/" + name, text);
  }

  TempDir folder_;
  std::string home_ = folder_.Dir() + "home/";
  std::string port_ = folder_.Dir() + "port/";
};

// Matches a printed line of the given event (for ChildProcess::LineWhere).
inline std::function<bool(const std::string&)> EventIs(std::string event, bool json) {
  return [event = std::move(event), json](const std::string& line) {
    auto e = json ? ParseJsonEvent(line) : ParseTextEvent(line);
    return e && e->event == event;
  };
}

}  // namespace tarvok::test
