#include "shares/share_create.h"

#include <kelvix_platform/share_services.h>
#include <kelvix_platform/services.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <optional>
#include <unordered_set>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/conf_file.h"
#include "frame/file_lock.h"
#include "frame/ini.h"
#include "frame/line_continuation.h"
#include "frame/paths.h"
#include "frame/real_path.h"
#include "frame/samba_names.h"
#include "frame/storage_trace.h"
#include "frame/text_compare.h"
#include "frame/unique_fd.h"
#include "shares/share_folder.h"
#include "shares/share_hooks.h"
#include "shares/share_name.h"
#include "shares/share_storage.h"
#include "shares/smb_conf_syntax.h"

namespace nas::shares {

namespace {

using conf::Case;

constexpr const char *kMigrateKeys[] = {"enc_migrate_type", "enc_migrate_status", "enc_migrate_percent"};

// smb.conf's text. The share calls answer NAS_ERR_OPEN for a file that
// cannot be read as well as for one that cannot be opened.
Result<std::string> read_smb_conf(const conf::Options &opt) {
  auto text = conf::read_text(paths::kSmbConfLink, opt);
  if (!text) return failure_as(text.status(), NAS_ERR_OPEN);
  return text;
}

bool exists(const char *logical) {
  struct stat st {};
  return ::stat(frame::host_path(logical).c_str(), &st) == 0;
}

// The web server's folder of the share; when it exists the share belongs to
// a web application and the add-on steps are skipped.
bool web_folder_opens(const std::string &name) {
  UniqueDir dir(::opendir(frame::host_path(std::string(paths::kWebShareDir) + "/" + name).c_str()));
  return dir != nullptr;
}

std::string mangled_names_value(int mode) {
  if (mode == NAS_MANGLED_NAMES_YES) return "yes";
  if (mode == NAS_MANGLED_NAMES_NO) return "no";
  return Get_Samba_global_mangled_names() == 1 ? "yes" : "no";
}

// Writes the pieces, in order, over the file whose lock `lock` holds.
// NAS_ERR_FAIL (or NAS_ERR_NO_MEMORY) when it cannot; `replaced` (when
// given) then says whether the new text is in place all the same, only its
// folder fsync having failed.
Status replace_locked(const frame::FileLock &lock, std::initializer_list<std::string_view> pieces,
                      frame::AtomicFile::FolderSync folder_sync = frame::AtomicFile::FolderSync::kNow,
                      bool *replaced = nullptr) {
  // Replacements by writers that died before their rename left
  // temporaries; under the lock no live writer owns one.
  frame::remove_stale_temporaries(lock.real_path());
  auto out = frame::AtomicFile::begin(lock.real_path());
  if (!out) return failure_as(out.status(), NAS_ERR_FAIL);
  for (std::string_view piece : pieces) NAS_RETURN_IF_ERROR(failure_as(out->write(piece), NAS_ERR_FAIL));
  const Status st = failure_as(out->commit(folder_sync), NAS_ERR_FAIL);
  if (replaced != nullptr) *replaced = out->replaced();
  return st;
}

// The text of the logical `file`, whose lock the caller holds; none when
// the file does not exist.
Result<std::optional<std::string>> read_locked(const char *file) {
  return conf::read_text_if_present(file, {.names = Case::kSensitive, .lock = false});
}

// The enc_migrate entry of a share: what it held before this creation, to
// put back when a later step fails.
class MigrateEntry {
 public:
  // Writes the file's new text, with the three keys set to "0", into a
  // temporary (the file is created when missing), under the file's lock,
  // which stays held until commit(). Nothing is staged when the keys hold
  // "0" already.
  Status stage(const std::string &share) {
    auto lock = frame::FileLock::acquire(frame::host_path(paths::kEncMigrateConf), frame::LockMode::kExclusive);
    if (!lock) return lock.status();
    auto before = read_locked(paths::kEncMigrateConf);
    if (!before) return before.status();
    std::string text = before->value_or("");
    for (const char *key : kMigrateKeys) {
      auto edit = conf::edit_set(text, share, key, "0", Case::kSensitive);
      if (!edit) return edit.status();
      text = conf::apply(text, *edit);
    }
    if (before->has_value() && text == **before) return Status::ok();
    frame::remove_stale_temporaries(lock->real_path());
    auto out = frame::AtomicFile::begin(lock->real_path());
    if (!out) return failure_as(out.status(), NAS_ERR_FAIL);
    NAS_RETURN_IF_ERROR(failure_as(out->write(text), NAS_ERR_FAIL));
    NAS_RETURN_IF_ERROR(failure_as(out->write_out(), NAS_ERR_FAIL));
    share_ = share;
    before_ = std::move(*before);
    lock_.emplace(std::move(*lock));
    out_.emplace(std::move(*out));
    return Status::ok();
  }

  // Puts the staged text in place and lets the lock go. When the file lies
  // in `synced_later`, a folder whose fsync follows right after, its own
  // folder fsync is left to that one. Nothing to undo when this fails short
  // of the rename.
  Status commit(const std::string &synced_later) {
    if (!out_) return Status::ok();
    const auto folder_sync = frame::dir_name(out_->real_path()) == synced_later
                                 ? frame::AtomicFile::FolderSync::kByCaller
                                 : frame::AtomicFile::FolderSync::kNow;
    const Status st = failure_as(out_->commit(folder_sync), NAS_ERR_FAIL);
    // undo() must put back also what a failed folder fsync left in place
    if (!out_->replaced()) share_.clear();
    out_.reset();
    lock_.reset();
    return st;
  }

  // Puts the section back as it was: a staged text is dropped, one in place
  // rewritten (nothing when commit() changed nothing).
  void undo() {
    if (out_) {
      out_.reset();
      lock_.reset();
      share_.clear();
    }
    if (share_.empty()) return;
    auto lock = frame::FileLock::acquire(frame::host_path(paths::kEncMigrateConf), frame::LockMode::kExclusive);
    if (!lock) return;
    auto now = read_locked(paths::kEncMigrateConf);
    if (!now || !now->has_value()) return;
    std::string text = **now;
    for (const char *key : kMigrateKeys) {
      std::optional<std::string> old;
      if (before_) old = conf::find_value(*before_, share_, key, Case::kSensitive);
      auto edit = old ? conf::edit_set(text, share_, key, *old, Case::kSensitive)
                      : conf::edit_remove_field(text, share_, key, Case::kSensitive);
      if (edit) text = conf::apply(text, *edit);
    }
    if (!before_ || !conf::find_value(*before_, share_, kMigrateKeys[0], Case::kSensitive)) {
      // The section was made here: drop its header too when it is empty.
      bool has_fields = false;
      conf::visit(text, [&](const conf::Entry &e) {
        if (!e.is_header && e.section == share_) has_fields = true;
      });
      if (!has_fields)
        if (auto edit = conf::edit_remove_section(text, share_, Case::kSensitive)) text = conf::apply(text, *edit);
    }
    // A file this creation brought into being, left with nothing in it,
    // goes again rather than staying behind empty.
    if (!before_ && text.empty()) {
      if (::unlink(lock->real_path().c_str()) == 0) (void)frame::sync_directory(frame::dir_name(lock->real_path()));
      return;
    }
    (void)replace_locked(*lock, {text});
  }

 private:
  std::string share_;  // set while a change is staged or in place
  std::optional<std::string> before_;
  std::optional<frame::FileLock> lock_;
  std::optional<frame::AtomicFile> out_;
};

}  // namespace

Result<std::string> appended_section(std::string_view smb_conf, const std::string &name,
                                     const std::vector<ShareKey> &keys) {
  // The keys are set one by one into an empty text, exactly as the service
  // sets them into a file whose new section is its last: each new field
  // goes after the section's last field line, which is the end.
  std::string section;
  for (const auto &[key, value] : keys) {
    auto edit = conf::edit_set(section, name, key, value, Case::kSensitive);
    if (!edit) return edit.status();
    section = conf::apply(section, *edit);
  }
  // The header must begin a line of its own as Samba reads it: after the
  // line feed a last line lacks and after the empty lines that end a run
  // still open there, or the header and every key after it would be read
  // into the last section's last value.
  return frame::separation_at_end(smb_conf) + section;
}

Status create_share(const NAS_SHARE_CREATE_INFO &info) {
  auto share = new_share_from_record(info);
  if (!share) return share.status();
  const std::string &name = share->name;
  if (is_refused_share_name(name)) return Status(NAS_ERR_EXISTS);
  // Both asked before smb.conf is locked. The global "mangled names" is
  // read only for a share that gets the add-on steps, the only ones that
  // write the key: on a box of a thousand shares that read is a pass over
  // the whole file.
  const bool add_on_steps = !web_folder_opens(name);
  const std::string mangled = add_on_steps ? mangled_names_value(share->mangled_names_mode) : std::string();

  // One exclusive hold of smb.conf's lock from the name check to the
  // rename: no other writer can add the name in between.
  auto lock = frame::FileLock::acquire(frame::host_path(paths::kSmbConfLink), frame::LockMode::kExclusive);
  if (!lock) return lock.status();
  auto smb_conf = read_smb_conf({.names = Case::kInsensitive, .lock = false});
  if (!smb_conf) return smb_conf.status();
  // Samba reads each run of blanks in a section name as one: "[my  docs]"
  // is the share "my docs", and a second section of that name would add
  // to it rather than make a new one.
  if (conf::has_section_where(*smb_conf, [&](std::string_view section) { return same_share_name(section, name); }))
    return Status(NAS_ERR_EXISTS);

  SectionFacts facts;
  facts.snapshot_keys = !exists(paths::kSambaUpdatePackage);
  const StorageKeys storage = storage_keys(name, share->path);
  facts.check_valid = storage.check_valid;
  facts.strict_allocate = storage.strict_allocate;
  if (add_on_steps) facts.mangled_names = mangled;
  auto section = appended_section(*smb_conf, name, share_section_keys(*share, facts));
  if (!section) return section.status();

  bool folder_created = false;
  NAS_RETURN_IF_ERROR(ensure_share_folder(share->path, folder_created));
  MigrateEntry migrate;
  // Both new files are complete on disk before either is renamed, so a full
  // disk or an I/O error leaves both as they were. Both are written before
  // either is fsynced, so that one journal commit carries the two. Both
  // usually live in one folder, and the smb.conf commit's folder fsync
  // makes both renames durable.
  Status st = Status::ok();
  std::optional<frame::AtomicFile> out;
  // A lack of memory on the way is a failed step like any other: what was
  // made for the share (its folder, its entry) is taken back below.
  try {
    frame::remove_stale_temporaries(lock->real_path());
    auto begun = frame::AtomicFile::begin(lock->real_path());
    if (!begun) st = begun.status();
    if (st) out.emplace(std::move(*begun));
    if (st) st = out->write(*smb_conf);
    if (st) st = out->write(*section);
    if (st) st = out->write_out();
    if (st) st = migrate.stage(name);
    if (st) st = out->prepare();
    if (st) st = migrate.commit(frame::dir_name(lock->real_path()));
    if (st) st = out->commit();
  } catch (const std::bad_alloc &) {
    st = Status(NAS_ERR_NO_MEMORY);
  }
  // Once smb.conf has been locked and read, any failure is one of writing
  // the files.
  st = failure_as(st, NAS_ERR_FAIL);
  // When only the folder fsync failed the share is in smb.conf: it is kept
  // whole (and the failure reported), not taken apart under its readers.
  if (!st && !(out && out->replaced())) {
    out.reset();
    try {
      migrate.undo();
    } catch (const std::bad_alloc &) {
    }
    if (folder_created) undo_share_folder(share->path);
    frame::storage_trace(1, "Create_NAS_Share: %s: code %d, nothing kept", name.c_str(), st.code());
    return st;
  }
  lock->release();

  FTP_Create_Conf();
  Set_Recycle_Conf();
  Renew_Vbox_Syncing_Folder_Config(1);
  if (add_on_steps) {
    Enable_DeskhubStation_by_ShareFolder(1, name.c_str());
    run_share_hooks("Share_Add_Action", name);
  }
  frame::storage_trace(8, "Create_NAS_Share: %s at %s", name.c_str(), share->path.c_str());
  return st;
}

Status remove_share(std::string_view requested) {
  std::string name;
  Status st = Status::ok();
  Status entry = Status::ok();  // the removal of the enc_migrate.conf entry
  {
    auto lock = frame::FileLock::acquire(frame::host_path(paths::kSmbConfLink), frame::LockMode::kExclusive);
    if (!lock) return lock.status();
    auto smb_conf = read_smb_conf({.names = Case::kInsensitive, .lock = false});
    if (!smb_conf) return smb_conf.status();
    auto names = share_names_in(*smb_conf);
    for (const std::string &n : names)
      if (same_share_name(n, requested)) name = n;
    if (name.empty()) return Status(NAS_ERR_NOT_EXIST);
    // Every section Samba takes for this share goes: "[my docs]" and
    // "[My  Docs]" are one share to it, and a section left behind would
    // keep the share served.
    const conf::Edit edit = conf::edit_remove_sections_where(
        *smb_conf, [&](std::string_view section) { return same_share_name(section, requested); });
    bool replaced = false;
    st = replace_locked(*lock, {conf::apply(*smb_conf, edit)}, frame::AtomicFile::FolderSync::kNow, &replaced);
    // The section is gone when only the folder fsync failed: the rest of the
    // removal still follows, and the failure is reported.
    if (!replaced) return st;
    // The entry belongs to the share. It goes while smb.conf is still
    // locked, as creation writes it: once the lock is let go, a creation
    // of the same name may write its own entry, which this removal must
    // not take away. The section is gone whatever happens here, so a
    // failure here must not keep the services below from learning it
    // (smbd would go on serving the share): it is reported once they are
    // told.
    try {
      entry = conf::remove_section(paths::kEncMigrateConf, name, {.names = Case::kSensitive});
    } catch (const std::bad_alloc &) {
      entry = Status(NAS_ERR_NO_MEMORY);
    }
    // No file, or a name that no section of that file can have, leaves
    // no entry behind. A file that is there but could not be locked or
    // opened (also NAS_ERR_OPEN) keeps it.
    struct stat entry_file {};
    if ((entry.code() == NAS_ERR_OPEN &&
         ::lstat(frame::host_path(paths::kEncMigrateConf).c_str(), &entry_file) != 0 && errno == ENOENT) ||
        entry.code() == NAS_ERR_BAD_ARG)
      entry = Status::ok();
  }
  FTP_Create_Conf();
  Refresh_Samba();
  Reconfig_AFP();
  Set_Recycle_Conf();
  Renew_Vbox_Syncing_Folder_Config(1);
  Enable_DeskhubStation_by_ShareFolder(0, name.c_str());
  run_share_hooks("SHARE_DEL_ACTION", name);
  frame::storage_trace(8, "Remove_NAS_Share: %s", name.c_str());
  if (!st || entry) return st;
  return Status(entry.code() == NAS_ERR_NO_MEMORY ? NAS_ERR_NO_MEMORY : NAS_ERR_FAIL);
}

std::vector<std::string> share_names_in(std::string_view smb_conf) {
  std::vector<std::string> names;
  // The names in lower case with each run of blanks as one: the sections
  // that Samba takes for one share give one name.
  std::unordered_set<std::string> seen;
  // The sections the share records list, by the records' own line rules.
  for (const std::string &section : listed_sections(smb_conf)) {
    std::string name(trim_blanks(section));
    if (seen.insert(frame::share_section_key(trim_share_name(name))).second) names.push_back(std::move(name));
  }
  return names;
}

Result<std::vector<std::string>> share_names() {
  auto smb_conf = read_smb_conf({.names = Case::kInsensitive});
  if (!smb_conf) return smb_conf.status();
  return share_names_in(*smb_conf);
}

bool is_share(std::string_view name) {
  auto names = share_names();
  return names && std::any_of(names->begin(), names->end(), [&](const std::string &n) { return same_share_name(n, name); });
}

}  // namespace nas::shares
