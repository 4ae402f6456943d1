// kelvix-nas: every capability of the library from the command line.
//
//   kelvix-nas [--root DIR] [--json] COMMAND [ARGS...]
//
// --root DIR runs against the appliance root DIR (it sets KELVIX_NAS_ROOT
// for the library and the tools it starts); --json prints each result as
// one JSON object. Exit status 0 on success; on failure the result code's
// name on standard error and status 1 (2 for a usage error).
// "kelvix-nas COMMAND --help" prints the command's usage.
#include <kelvix/result.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/kelvix-nas/cli.h"

namespace {

using nas::cli::Command;

void print_usage(std::FILE *to) {
  std::fprintf(to, "usage: kelvix-nas [--root DIR] [--json] COMMAND [ARGS...]\n\ncommands:\n");
  for (const auto &set : nas::cli::all_commands())
    for (const Command &c : set) std::fprintf(to, "  %s %s\n", c.words, c.usage);
}

// The command whose words begin `args` (the longest match wins).
const Command *find_command(const std::vector<std::string> &args, std::size_t &used) {
  const Command *best = nullptr;
  std::size_t best_words = 0;
  for (const auto &set : nas::cli::all_commands()) {
    for (const Command &c : set) {
      std::size_t n = 0;
      bool match = true;
      std::string_view words = c.words;
      while (!words.empty()) {
        const auto space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        if (n >= args.size() || args[n] != word) {
          match = false;
          break;
        }
        ++n;
        words = space == std::string_view::npos ? std::string_view{} : words.substr(space + 1);
      }
      if (match && n > best_words) {
        best = &c;
        best_words = n;
      }
    }
  }
  used = best_words;
  return best;
}

int run(int argc, char **argv) {
  bool json = false;
  int i = 1;
  for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-' && argv[i][2] != '\0'; ++i) {
    if (std::strcmp(argv[i], "--json") == 0) {
      json = true;
    } else if (std::strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
      char *real = ::realpath(argv[++i], nullptr);
      if (real == nullptr) {
        std::fprintf(stderr, "kelvix-nas: --root %s: no such folder\n", argv[i]);
        return 2;
      }
      ::setenv("KELVIX_NAS_ROOT", real, 1);
      std::free(real);
    } else if (std::strcmp(argv[i], "--help") == 0) {
      print_usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "kelvix-nas: unknown option %s\n", argv[i]);
      print_usage(stderr);
      return 2;
    }
  }
  std::vector<std::string> args(argv + i, argv + argc);
  std::size_t used = 0;
  const Command *cmd = find_command(args, used);
  if (cmd == nullptr) {
    print_usage(stderr);
    return 2;
  }
  nas::cli::Invocation in{std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(used), args.end()),
                          json};
  // "COMMAND --help" asks for the command's usage, which is its reply: run
  // as an argument it would lay out a root named "--help", or remove a
  // share of that name.
  const bool asks_usage = in.args.size() == 1 && in.args[0] == "--help";
  const int n = static_cast<int>(in.args.size());
  if (!asks_usage && (n < cmd->min_args || (cmd->max_args >= 0 && n > cmd->max_args))) {
    std::fprintf(stderr, "usage: kelvix-nas %s %s\n", cmd->words, cmd->usage);
    return 2;
  }
  nas::cli::Json reply = nas::cli::Json::object();
  std::string out;
  int rc;
  // What the handler or the building of the reply throws fails the command
  // with the code the library gives for the same cause.
  try {
    if (asks_usage) {
      reply.set("usage", std::string("kelvix-nas ") + cmd->words + " " + cmd->usage);
      rc = NAS_OK;
    } else {
      rc = cmd->handler(in, reply);
    }
    if (rc >= 0) out = json ? reply.dump() + "\n" : reply.text();
  } catch (const std::bad_alloc &) {
    rc = NAS_ERR_NO_MEMORY;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "kelvix-nas: %s: %s\n", cmd->words, e.what());
    rc = NAS_ERR_FAIL;
  }
  if (rc < 0) {
    std::fprintf(stderr, "kelvix-nas: %s: %s\n", cmd->words, nas::cli::result_name(rc, cmd->meanings).c_str());
    return 1;
  }
  // The reply may hold NUL bytes (a program's output in text form), and a
  // script reads it: all of it is written, and a reply that did not reach
  // standard output (a full disk, a closed pipe) is a failure.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "kelvix-nas: %s: the reply could not be written: %s\n", cmd->words, std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // The command's own failures are reported in run(); this catches what
  // the parsing of the command line throws (a lack of memory, in practice).
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc &) {
    std::fprintf(stderr, "kelvix-nas: %s\n", nas::cli::result_name(NAS_ERR_NO_MEMORY).c_str());
    return 1;
  } catch (const std::exception &) {
    std::fprintf(stderr, "kelvix-nas: %s\n", nas::cli::result_name(NAS_ERR_FAIL).c_str());
    return 1;
  }
}
