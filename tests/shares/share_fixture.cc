/*
 * Keeps the smb.conf text a test started from and turns record chains into text that tests can
 * compare. SetUp and write_conf set the baseline written_, and TearDown runs testparm when the
 * file no longer matches it. The free functions hold no state: describe builds its lines through
 * the add_ helpers, and add_list takes its items from entries.
 */
#include "tests/shares/share_fixture.h"

#include "frame/buffer.h"
#include "shares/share_memory.h"
#include "shares/user_list.h"
#include "tests/support/host_tool.h"

namespace nas::testing {

void ShareFileTest::SetUp() {
  SandboxTest::SetUp();
  written_ = read(kConf);
}

void ShareFileTest::TearDown() {
  // A file that was deleted or still equals the baseline is not checked, so a test may write text
  // that testparm would refuse.
  if (exists(kConf) && read(kConf) != written_) {
    const TestparmResult tp = testparm(host(kConf));
    // EXPECT, not ASSERT: a failed ASSERT would return here and skip the base class's TearDown.
    EXPECT_TRUE(tp.loaded) << "testparm refused the written smb.conf:\n" << tp.messages << "\n" << read(kConf);
  }
  SandboxTest::TearDown();
}

void ShareFileTest::write_conf(std::string_view text) {
  write(kConf, text);
  written_ = std::string(text);
}

std::vector<std::string> ShareFileTest::tools_run() const {
  std::vector<std::string> programs;
  for (const auto &call : tool_calls()) programs.push_back(call.front());
  return programs;
}

std::vector<std::string> entries(const SMB_USER_NODE *list) {
  std::vector<std::string> out;
  for (; list != nullptr; list = list->next) out.emplace_back(shares::entry_text(*list));
  return out;
}

SMB_USER_NODE *make_list(const std::vector<std::string> &names) {
  SMB_USER_NODE *list = nullptr;
  // Points at the link to fill next, first the head and then the last node's next, so the order of
  // names is kept.
  SMB_USER_NODE **tail = &list;
  for (const std::string &n : names) {
    SMB_USER_NODE *node = shares::new_heap_node();
    // A failed allocation yields the nodes linked so far, which is null only if the first one
    // failed.
    if (node == nullptr) break;
    frame::copy_to_buffer(n, node->name, sizeof node->name);
    *tail = node;
    tail = &node->next;
  }
  return list;
}

namespace {

void add_text(std::string &line, const char *key, const char *value) {
  if (value[0] != '\0') line += std::string(" ") + key + "=" + value;
}

void add_flag(std::string &line, const char *key, int value) {
  if (value != 0) line += std::string(" ") + key + "=" + std::to_string(value);
}

void add_list(std::string &line, const char *key, const SMB_USER_NODE *list) {
  // An emptied list therefore prints the same as one never set: nothing.
  if (list == nullptr) return;
  line += std::string(" ") + key + "=[";
  bool first = true;
  for (const std::string &e : entries(list)) {
    if (!first) line += '|';
    first = false;
    line += e;
  }
  line += ']';
}

}  // namespace

std::string describe(const SMB_SHARE_RECORD *chain) {
  std::string out;
  for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
    std::string line = r->name;
    // Expected strings must follow this fixed order, whatever the order of lines in smb.conf.
    add_text(line, "path", r->path);
    add_text(line, "comment", r->comment);
    add_list(line, "invalid_users", r->invalid_users);
    add_list(line, "read_list", r->read_list);
    add_list(line, "write_list", r->write_list);
    add_list(line, "valid_users", r->valid_users);
    add_list(line, "admin_users", r->admin_users);
    add_list(line, "admin_only", r->admin_only);
    add_flag(line, "browsable", r->browsable);
    add_flag(line, "oplocks", r->oplocks);
    add_flag(line, "ftp_write_only", r->ftp_write_only);
    add_flag(line, "recycle_bin", r->recycle_bin);
    add_flag(line, "recycle_bin_admin_only", r->recycle_bin_admin_only);
    add_flag(line, "is_gx", r->is_gx);
    add_text(line, "encryption", r->encryption);
    add_text(line, "snapsync_enc", r->snapsync_enc);
    add_text(line, "snapsync_alais", r->snapsync_alais);
    add_text(line, "encryption_status", r->encryption_status);
    add_text(line, "savekey", r->savekey);
    add_text(line, "encryption_timestamp", r->encryption_timestamp);
    add_flag(line, "vbox", r->vbox);
    out += line + "\n";
  }
  return out;
}

// Case counts, so "Docs" does not find "docs". The result points into the chain and must not
// outlive it.
SMB_SHARE_RECORD *find_record(SMB_SHARE_RECORD *chain, std::string_view name) {
  for (; chain != nullptr; chain = chain->next)
    if (name == chain->name) return chain;
  return nullptr;
}

}  // namespace nas::testing
