// Runs one kelvix-nas handler in the test's own process, as main would
// with --json: for the CLI tests.
#pragma once

#include <kelvix/result.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/kelvix-nas/cli.h"

namespace nas::testing {

// Runs the command `words` with `args`; its result code, and its reply as
// one JSON object.
inline std::pair<int, std::string> run_command(std::string_view words, std::vector<std::string> args) {
  for (const auto &set : cli::all_commands())
    for (const cli::Command &c : set) {
      if (words != c.words) continue;
      cli::Json reply = cli::Json::object();
      const int rc = c.handler(cli::Invocation{std::move(args), true}, reply);
      return {rc, reply.dump()};
    }
  ADD_FAILURE() << "no command " << words;
  return {NAS_ERR_FAIL, ""};
}

}  // namespace nas::testing
