// share list, share reset-users.
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_record.h>

#include <memory>

#include "tools/kelvix-nas/cli.h"

namespace nas::cli {

namespace {

struct ChainFree {
  void operator()(SMB_SHARE_RECORD *chain) const { SMB_Free_Share_Info(chain); }
};

Json list_json(const SMB_USER_NODE *list) {
  Json j = Json::array();
  for (; list != nullptr; list = list->next) j.push(list->name);
  return j;
}

Json share_json(const SMB_SHARE_RECORD &r) {
  Json j = Json::object();
  j.set("name", r.name);
  j.set("path", r.path);
  j.set("comment", r.comment);
  j.set("browsable", r.browsable != 0);
  j.set("oplocks", r.oplocks != 0);
  j.set("ftp_write_only", r.ftp_write_only != 0);
  j.set("recycle_bin", r.recycle_bin != 0);
  j.set("recycle_bin_admin_only", r.recycle_bin_admin_only != 0);
  j.set("is_gx", r.is_gx != 0);
  j.set("vbox", r.vbox != 0);
  j.set("encryption", r.encryption);
  j.set("snapsync_enc", r.snapsync_enc);
  j.set("snapsync_alais", r.snapsync_alais);
  j.set("encryption_status", r.encryption_status);
  j.set("savekey", r.savekey);
  j.set("encryption_timestamp", r.encryption_timestamp);
  j.set("invalid_users", list_json(r.invalid_users));
  j.set("read_list", list_json(r.read_list));
  j.set("write_list", list_json(r.write_list));
  j.set("valid_users", list_json(r.valid_users));
  j.set("admin_users", list_json(r.admin_users));
  j.set("admin_only", list_json(r.admin_only));
  return j;
}

// Every listed share of smb.conf with its lists (none: an empty list).
int cmd_share_list(const Invocation &, Json &reply) {
  // Open_SMB, not SMB_Get_Share_Info: it refuses a chain that memory
  // running out cut short, which would list some shares' lists cut.
  SMB_SHARE_RECORD *head = nullptr;
  const int rc = Open_SMB(&head);
  const std::unique_ptr<SMB_SHARE_RECORD, ChainFree> chain(head);
  if (rc != NAS_OK) return rc;
  // No chain is also what an unreadable smb.conf gives: the share count
  // tells it apart from a file without shares.
  if (!chain) {
    const int count = Get_NAS_Share_List(nullptr, 0);
    if (count < 0) return count;
    if (count > 0) return NAS_ERR_NO_MEMORY;
  }
  Json shares = Json::array();
  for (const SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next) shares.push(share_json(*r));
  reply.set("shares", std::move(shares));
  return NAS_OK;
}

int cmd_share_reset_users(const Invocation &, Json &reply) {
  const int rc = SMB_Reset_User_Group();
  if (rc < 0) return rc;
  reply.set("reset", true);
  return NAS_OK;
}

constexpr Command kCommands[] = {
    {"share list", "", cmd_share_list, 0, 0},
    {"share reset-users", "", cmd_share_reset_users, 0, 0},
};

}  // namespace

std::span<const Command> shares_commands() { return kCommands; }

}  // namespace nas::cli
