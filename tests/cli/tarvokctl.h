#pragma once
// The built tarvokctl as a child process: the one way the command-line tests
// start it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"

namespace tarvok::test {

// Starts `tarvokctl ARGS...` with `env` ("NAME=VALUE") and, when given,
// `input` on its standard input, in `folder` when given.
inline std::unique_ptr<ChildProcess> StartTarvokctl(std::vector<std::string> args,
                                                    std::vector<std::string> env = ChildEnvironment({}),
                                                    std::optional<std::string> input = std::nullopt,
                                                    const std::string& folder = {}) {
  args.insert(args.begin(), TARVOKCTL_PATH);
  auto child = std::make_unique<ChildProcess>(std::move(args), std::move(env), std::move(input), folder);
  EXPECT_TRUE(child->Started()) << "cannot start " << TARVOKCTL_PATH;
  return child;
}

// Runs `tarvokctl ARGS...` to its end.
inline ChildProcess::Result RunTarvokctl(std::vector<std::string> args,
                                         std::vector<std::string> env = ChildEnvironment({}),
                                         std::optional<std::string> input = std::nullopt) {
  return StartTarvokctl(std::move(args), std::move(env), std::move(input))->Finish();
}

}  // namespace tarvok::test
