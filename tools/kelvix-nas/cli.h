// The command table of kelvix-nas. Each subsystem contributes its commands
// in a file of its own (commands_<folder>.cc) and one line in
// command_table.cc.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "tools/kelvix-nas/json.h"

namespace nas::cli {

struct Invocation {
  std::vector<std::string> args;  // the words after the command's own
  bool json = false;
};

// A handler returns 0 with its result in `reply`, or a negative result code
// (the main program prints its name on standard error).
using Handler = int (*)(const Invocation &in, Json &reply);

// What a code means for one command whose library family gives the code's
// number a meaning of its own (the user database reports a missing row with
// NAS_ERR_ILLEGAL_NAME's number and an unknown account with
// NAS_ERR_PASSWORD_EXPIRED's).
struct CodeMeaning {
  int code;
  const char *meaning;
};

struct Command {
  const char *words;  // "share create"
  const char *usage;  // "NAME PATH [--comment T]"
  Handler handler;
  int min_args = 0;
  int max_args = -1;  // -1: no limit
  std::span<const CodeMeaning> meanings = {};
};

std::span<const Command> frame_commands();
std::span<const Command> volume_commands();
std::span<const Command> conf_commands();
std::span<const Command> accounts_commands();
std::span<const Command> userdb_commands();
std::span<const Command> shares_commands();
std::span<const Command> share_access_commands();

// Every command set, in the order of the help text.
std::vector<std::span<const Command>> all_commands();

// "NAS_ERR_ILLEGAL_NAME (-24)" for a result code, followed by
// ", here: <meaning>" when `meanings` gives the code one.
std::string result_name(int code, std::span<const CodeMeaning> meanings = {});

}  // namespace nas::cli
