// Fixture of the share-record tests: a sandbox whose smb.conf the test
// writes, and a check that every smb.conf the library wrote is one that
// Samba loads.
#pragma once

#include <kelvix/share_record.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/sandbox_test.h"

namespace nas::testing {

struct ChainFree {
  void operator()(SMB_SHARE_RECORD *chain) const { SMB_Free_Share_Info(chain); }
};
using Chain = std::unique_ptr<SMB_SHARE_RECORD, ChainFree>;

inline constexpr char kConf[] = "/etc/config/smb.conf";

class ShareFileTest : public SandboxTest {
 protected:
  void SetUp() override;
  // When the library rewrote smb.conf, testparm -s must load it.
  void TearDown() override;

  void write_conf(std::string_view text);
  std::string conf() const { return read(kConf); }
  Chain read_chain() const { return Chain(SMB_Get_Share_Info()); }
  // The argument vectors of the recording stand-ins, program paths only.
  std::vector<std::string> tools_run() const;

 private:
  std::string written_;
};

// The entries of a list, in order.
std::vector<std::string> entries(const SMB_USER_NODE *list);

// A list of heap nodes holding `names` as they are (duplicates too).
SMB_USER_NODE *make_list(const std::vector<std::string> &names);

// One line per record with its name and every field that is not zero or
// empty: "docs path=/a comment=c browsable=1 read_list=[alice|@staff]".
std::string describe(const SMB_SHARE_RECORD *chain);

// The record named `name`, or null.
SMB_SHARE_RECORD *find_record(SMB_SHARE_RECORD *chain, std::string_view name);

}  // namespace nas::testing
