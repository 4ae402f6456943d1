#include "shares/share_privilege.h"

#include <kelvix_platform/services.h>
#include <kelvix_platform/share_services.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "frame/buffer.h"
#include "frame/conf_file.h"
#include "frame/paths.h"
#include "frame/samba_names.h"
#include "shares/share_access_entry.h"
#include "shares/share_memory.h"
#include "shares/share_name.h"
#include "shares/share_writer.h"
#include "shares/smb_conf_syntax.h"
#include "shares/user_list.h"

namespace nas::shares {

namespace {

// The lists that clearing empties.
constexpr ShareList kAccessLists[] = {ShareList::kReadList, ShareList::kWriteList, ShareList::kValidUsers,
                                      ShareList::kInvalidUsers};

bool is_access_list(ShareList list) {
  return std::find(std::begin(kAccessLists), std::end(kAccessLists), list) != std::end(kAccessLists);
}

// The list edits of access entries on one record. An entry that cannot be
// added for lack of memory is remembered: the lists then miss what the
// entries asked for (a "root" left out of valid users opens the share to
// everyone), so the edit must not be kept.
class RecordLists : public ListEditor {
 public:
  explicit RecordLists(SMB_SHARE_RECORD &record) : record_(record) {}

  void remove(ShareList list, const std::string &name) override { (void)remove_list_entry(slot(list), name); }
  // An entry the list grammar cannot hold is left out (the parser already
  // skips such names).
  void add(ShareList list, const std::string &name) override {
    if (add_user_to_list_tail(slot(list), name).code() == NAS_ERR_NO_MEMORY) ran_out_ = true;
  }

  void clear_access_lists() {
    for (ShareList list : kAccessLists) free_user_list(slot(list));
  }

  bool ran_out() const { return ran_out_; }

 private:
  // Every ShareList the entries name is one of the six list fields.
  SMB_USER_NODE **slot(ShareList list) { return &(record_.*(list_key(list)->member)); }

  SMB_SHARE_RECORD &record_;
  bool ran_out_ = false;
};

// The lists of one record, copied into nodes of their own and edited there:
// the copies take the record's place only once every record's edit has
// succeeded, so that an edit that runs out of memory halfway leaves the
// chain (which a later Close_And_Sync_SMB writes) as it was.
class ListsAside {
 public:
  explicit ListsAside(SMB_SHARE_RECORD &record) : record_(record), copy_(record) {
    for (const ListKey &key : kListKeys) copy_.*(key.member) = nullptr;
  }
  ListsAside(const ListsAside &) = delete;
  ListsAside &operator=(const ListsAside &) = delete;
  ~ListsAside() {
    for (const ListKey &key : kListKeys) release_list(copy_.*(key.member));
  }

  // Copies the record's lists, or with `cleared` only the two that clearing
  // keeps (the others start empty); false when memory runs out.
  bool copy(bool cleared) {
    for (const ListKey &key : kListKeys) {
      if (cleared && is_access_list(key.field)) continue;
      SMB_USER_NODE **tail = &(copy_.*(key.member));
      for (const SMB_USER_NODE *node = record_.*(key.member); node != nullptr; node = node->next) {
        SMB_USER_NODE *twin = new_heap_node();
        if (twin == nullptr) return false;
        std::memcpy(twin->name, node->name, sizeof twin->name);
        *tail = twin;
        tail = &twin->next;
      }
    }
    return true;
  }

  // The record whose lists are the copies.
  SMB_SHARE_RECORD &edited() { return copy_; }

  // Swaps the edited lists into the record; the old ones go with this object.
  void put_in_place() {
    for (const ListKey &key : kListKeys) std::swap(record_.*(key.member), copy_.*(key.member));
  }

 private:
  SMB_SHARE_RECORD &record_;
  SMB_SHARE_RECORD copy_;
};

// Whether Samba takes the section `record` names for `share`: letters
// without case and each run of white space as its first character, the
// blanks just inside the brackets kept, as the access lookups read it.
// "[team docs]" and "[Team  Docs]" are one share; a grant that passed
// over one of them would leave its lists in force.
// A section name longer than the record's field is compared whole: cut,
// it would be the name of another share, whose grants would reach it.
bool same_share(const SMB_SHARE_RECORD &record, std::string_view share) {
  return frame::same_share_section(section_name(record), share);
}

// Applies the entries to one record; true when at least one applied.
template <class Texts>
bool apply_entries(RecordLists &lists, const Texts &texts, bool extended) {
  bool applied = false;
  for (std::string_view text : texts) {
    const auto entry = parse_access_entry(text);
    if (entry && apply_access_entry(*entry, extended, lists)) applied = true;
  }
  return applied;
}

bool web_permissions_follow() {
  auto value = conf::get_field(paths::kSystemConf, "VWEB", "Enable_User_Permission");
  return value && std::atoi(value->c_str()) == 1;
}

}  // namespace

int set_share_privilege(std::string_view share, const std::vector<std::string> &entries) {
  std::optional<bool> had_chain;  // none: the edit never ran (not locked, or no memory to read)
  bool ran_out = false;
  const Status written = edit_share_chain([&](SMB_SHARE_RECORD *chain) {
    had_chain = chain != nullptr;
    bool applied = false;
    for (SMB_SHARE_RECORD *record = chain; record != nullptr && !ran_out; record = record->next) {
      if (!same_share(*record, share)) continue;
      RecordLists lists(*record);
      lists.clear_access_lists();
      lists.add(ShareList::kValidUsers, "root");
      if (apply_entries(lists, entries, false)) applied = true;
      ran_out = lists.ran_out();
    }
    return applied && !ran_out;
  });
  if (!had_chain) return written.code();
  if (ran_out) return NAS_ERR_NO_MEMORY;
  if (!*had_chain) {
    std::fprintf(stderr, "%s: no smb share information\n", "Set_Share_Privilege");
    return -1;
  }
  FTP_Create_Conf();
  return written.code();
}

int set_share_privilege_ex(SMB_SHARE_RECORD *chain, std::string_view share, char *const entries[], int count,
                           bool clear) {
  if (chain == nullptr) return -1;
  if (web_permissions_follow()) {
    const std::string name(share);
    Set_Share_Privilege_Dav(name.c_str(), entries, count, clear ? 1 : 0);
  }
  std::vector<std::string_view> texts;
  for (int i = 0; i < count; ++i)
    if (entries[i] != nullptr) texts.emplace_back(entries[i]);
  std::vector<std::unique_ptr<ListsAside>> edits;
  for (SMB_SHARE_RECORD *record = chain; record != nullptr; record = record->next) {
    if (!same_share(*record, share)) continue;
    edits.push_back(std::make_unique<ListsAside>(*record));
    ListsAside &aside = *edits.back();
    if (!aside.copy(clear)) return NAS_ERR_NO_MEMORY;
    RecordLists lists(aside.edited());
    lists.add(ShareList::kValidUsers, "root");
    (void)apply_entries(lists, texts, true);
    if (lists.ran_out()) return NAS_ERR_NO_MEMORY;
  }
  for (const auto &aside : edits) aside->put_in_place();
  return NAS_OK;
}

}  // namespace nas::shares
