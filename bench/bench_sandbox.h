// A sandbox appliance root for a benchmark, removed at exit.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tools/sandbox/sandbox.h"

namespace nas::bench {

class BenchSandbox {
 public:
  // Under $KELVIX_BENCH_DIR (default /tmp), so that the figures are those
  // of that file system.
  BenchSandbox() {
    const char *base = std::getenv("KELVIX_BENCH_DIR");
    std::string templ = std::string(base ? base : "/tmp") + "/kelvix-bench-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    root_ = templ;
    std::filesystem::remove(root_);
    if (!sandbox::lay_out(root_).is_ok()) std::abort();
    ::setenv("KELVIX_NAS_ROOT", root_.c_str(), 1);
  }
  ~BenchSandbox() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::string &root() const { return root_; }
  std::string host(const std::string &logical) const { return root_ + logical; }

 private:
  std::string root_;
};

}  // namespace nas::bench
