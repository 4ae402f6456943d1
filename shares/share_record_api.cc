// C interface of the share records.
#include <kelvix/share_record.h>

#include "frame/c_api.h"
#include "shares/share_edit.h"
#include "shares/share_memory.h"
#include "shares/share_writer.h"
#include "shares/user_list.h"

using nas::guarded;

extern "C" {

SMB_SHARE_RECORD *SMB_Get_Share_Info(void) {
  SMB_SHARE_RECORD *chain = nullptr;
  (void)guarded([&] {
    chain = nas::shares::load_share_chain().release();
    return 0;
  });
  return chain;
}

int smb_write_info(const SMB_SHARE_RECORD *chain) {
  return guarded([&] {
    auto written = nas::shares::write_share_chain(chain);
    return written ? *written : written.code();
  });
}

void SMB_Free_Share_Info(SMB_SHARE_RECORD *chain) { nas::shares::release_chain(chain); }

int Open_SMB(SMB_SHARE_RECORD **handle) {
  if (handle == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::shares::open_smb(*handle); });
}

int Close_And_Sync_SMB(SMB_SHARE_RECORD **handle, int refresh_ftp) {
  if (handle == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::shares::close_and_sync_smb(*handle, refresh_ftp == 1); });
}

SMB_USER_NODE *Remove_User_From_List(SMB_USER_NODE *list, const char *name) {
  if (name == nullptr) return list;
  return nas::shares::remove_every_entry(list, name);
}

SMB_SHARE_RECORD *Remove_User_From_Section(SMB_SHARE_RECORD *chain, const char *name) {
  if (name != nullptr) nas::shares::remove_user_from_section(chain, name);
  return chain;
}

int Remove_User_From_Section_Ex(const char *name) {
  if (name == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] { return nas::shares::remove_user_from_section_ex(name); });
}

int Remove_User_Group_Ex(SMB_SHARE_RECORD **handle, const char *name) {
  if (handle == nullptr || name == nullptr) return NAS_ERR_BAD_ARG;
  return guarded([&] {
    nas::shares::remove_user_group(*handle, name);
    return NAS_OK;
  });
}

int SMB_Reset_User_Group(void) {
  return guarded([] { return nas::shares::reset_user_group(); });
}

}  // extern "C"
