// SandboxTest: each test gets a fresh appliance root (the full sandbox
// layout) in a temporary folder, with KELVIX_NAS_ROOT pointing at it for the
// test's duration. Tests then overwrite the few files that show their case.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace nas::testing {

class SandboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path of the root, and of a logical path under it.
  const std::string &root() const { return root_; }
  std::string host(std::string_view logical) const { return root_ + std::string(logical); }

  void write(std::string_view logical, std::string_view content, unsigned mode = 0644) const;
  std::string read(std::string_view logical) const;
  bool exists(std::string_view logical) const;

  // The argument vectors the recording stand-ins saw, in order; element 0 of
  // each is the tool's logical path.
  std::vector<std::vector<std::string>> tool_calls() const;

 private:
  std::string root_;
};

// Number of open descriptors of this process.
int open_descriptor_count();

// Whether another process could take flock `op` (LOCK_SH or LOCK_EX) on the
// file at `host_path` right now, without waiting.
bool other_process_can_flock(const std::string &host_path, int op);

}  // namespace nas::testing
