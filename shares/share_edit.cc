#include "shares/share_edit.h"

#include <kelvix_platform/services.h>

#include <array>

#include "frame/appliance_root.h"
#include "frame/paths.h"
#include "shares/share_memory.h"
#include "shares/share_reader.h"
#include "shares/share_writer.h"
#include "shares/user_list.h"

namespace nas::shares {

namespace {

// "administrators" is part of the keep-list but already contains "admin".
constexpr std::array<std::string_view, 4> kKeptWords = {"guest", "everyone", "admin", "administrators"};

// 0 when the file was replaced and its folder flushed (whatever the flash
// save said), else the code.
int write_result(const SMB_SHARE_RECORD *chain) {
  auto written = write_share_chain(chain);
  return written ? NAS_OK : written.code();
}

}  // namespace

UniqueChain load_share_chain(bool *complete) {
  return UniqueChain(read_share_chain(frame::host_path(paths::kSmbConf), complete));
}

int open_smb(SMB_SHARE_RECORD *&slot) {
  if (slot != nullptr) return -1;
  bool complete = true;
  UniqueChain chain = load_share_chain(&complete);
  // Close_And_Sync_SMB writes every list of the slot's chain back: a chain
  // cut short by a lack of memory would write its missing entries, and the
  // lists after the cut, away (an emptied valid users opens the share).
  if (!complete) return NAS_ERR_NO_MEMORY;
  slot = chain.release();
  return 0;
}

int close_and_sync_smb(SMB_SHARE_RECORD *&slot, bool refresh_ftp) {
  if (slot == nullptr) return -1;
  UniqueChain chain(slot);
  slot = nullptr;
  const int rc = write_result(chain.get());
  if (refresh_ftp) (void)FTP_Create_Conf();
  chain.reset();
  (void)Refresh_Samba();
  (void)Reconfig_AFP();
  return rc;
}

void remove_user_from_section(SMB_SHARE_RECORD *chain, std::string_view name) {
  for (SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
    for (SMB_USER_NODE **list : {&r->invalid_users, &r->read_list, &r->write_list, &r->valid_users})
      *list = remove_every_entry(*list, name);
  }
}

int remove_user_from_section_ex(std::string_view name) {
  return edit_share_chain([&](SMB_SHARE_RECORD *chain) {
           remove_user_from_section(chain, name);
           return true;
         })
      .code();
}

void remove_user_group(SMB_SHARE_RECORD *chain, std::string_view name) {
  for (SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
    for (SMB_USER_NODE **list : {&r->write_list, &r->read_list, &r->valid_users, &r->invalid_users})
      (void)remove_list_entry(list, name);
  }
}

int reset_user_group() {
  return edit_share_chain([](SMB_SHARE_RECORD *chain) {
           for (SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
             for (SMB_USER_NODE **list : {&r->invalid_users, &r->read_list, &r->write_list})
               keep_entries_containing(list, kKeptWords);
           }
           return chain != nullptr;
         })
      .code();
}

}  // namespace nas::shares
