#include "frame/conf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/unique_fd.h"
#include "frame/whole_file.h"

namespace nas::conf {

namespace {

using frame::FileLock;
using frame::LockMode;

std::atomic<Case> g_name_case{Case::kSensitive};

Result<std::string> read_existing(const std::string &host) {
  auto text = frame::read_whole_file(host);
  if (!text) return text.status();
  if (!*text) return Status(NAS_ERR_OPEN);
  return std::move(**text);
}

Status check_path(std::string_view file) { return file.empty() ? Status(NAS_ERR_BAD_ARG) : Status::ok(); }

// Runs `read(host path)` under the shared lock unless the caller said not to.
template <class Read>
auto locked_read(std::string_view file, const Options &opt, Read &&read) -> decltype(read(std::string())) {
  NAS_RETURN_IF_ERROR(check_path(file));
  const std::string host = frame::host_path(file);
  FileLock lock;
  // A file that does not exist has nothing to guard: reading it needs no
  // lock, and taking one would leave a lock file beside every absent file.
  // A writer that creates it meanwhile renames a whole file into place.
  if (opt.lock && ::access(host.c_str(), F_OK) == 0) {
    // A reader that may not open the lock file (a non-root caller beside
    // root's lock file) reads without it: writers rename whole files in.
    auto taken = FileLock::acquire_shared_if_permitted(host);
    if (!taken) return taken.status();
    lock = std::move(*taken);
  }
  return read(host);
}

// The read-modify-write of every writer: `make_edit(text)` gives the edit
// of the current text, taken and written under the exclusive lock.
template <class MakeEdit>
Status locked_edit(std::string_view file, bool create, MakeEdit &&make_edit) {
  NAS_RETURN_IF_ERROR(check_path(file));
  const std::string host = frame::host_path(file);
  // An edit that does not create the file fails on a missing one before it
  // takes the lock, which would leave a lock file beside the absent file.
  if (!create && ::access(host.c_str(), F_OK) != 0 && errno == ENOENT) return Status(NAS_ERR_OPEN);
  auto lock = FileLock::acquire(host, LockMode::kExclusive);
  if (!lock) return lock.status();
  const std::string &real = lock->real_path();
  auto current = frame::read_whole_file(real);
  if (!current) return current.status();
  if (!*current && !create) return Status(NAS_ERR_OPEN);
  const std::string_view text = *current ? std::string_view(**current) : std::string_view();

  auto edit = make_edit(text);
  if (!edit) return edit.status();
  if (edit->empty()) return Status::ok();

  // Replacements of this file by writers that died before their rename
  // left temporaries; under the lock no live writer owns one.
  frame::remove_stale_temporaries(real);
  auto out = frame::AtomicFile::begin(real);
  if (!out) return out.status();
  std::size_t pos = 0;
  for (const Splice &s : *edit) {
    NAS_RETURN_IF_ERROR(out->write(text.substr(pos, s.begin - pos)));
    NAS_RETURN_IF_ERROR(out->write(s.text));
    pos = s.end;
  }
  NAS_RETURN_IF_ERROR(out->write(text.substr(pos)));
  return out->commit();
}

}  // namespace

Case name_case() { return g_name_case.load(std::memory_order_relaxed); }

Case set_name_case(Case mode) { return g_name_case.exchange(mode, std::memory_order_relaxed); }

Result<std::string> read_text(std::string_view file, const Options &opt) {
  return locked_read(file, opt, [](const std::string &host) { return read_existing(host); });
}

Result<std::optional<std::string>> read_text_if_present(std::string_view file, const Options &opt) {
  return locked_read(file, opt, [](const std::string &host) { return frame::read_whole_file(host); });
}

Result<std::string> get_field(std::string_view file, std::string_view section, std::string_view key,
                              const Options &opt) {
  return locked_read(file, opt, [&](const std::string &host) -> Result<std::string> {
    auto text = read_existing(host);
    if (!text) return text.status();
    auto value = find_value(*text, section, key, opt.names);
    if (!value) return Status(NAS_ERR_FAIL);
    return std::string(*value);
  });
}

Status set_field(std::string_view file, std::string_view section, std::string_view key, std::string_view value,
                 const Options &opt) {
  // Refused before the file is locked or touched.
  NAS_RETURN_IF_ERROR(check_section(section));
  NAS_RETURN_IF_ERROR(check_key(key));
  NAS_RETURN_IF_ERROR(check_value(value));
  return locked_edit(file, true,
                     [&](std::string_view text) { return edit_set(text, section, key, value, opt.names); });
}

Status remove_field(std::string_view file, std::string_view section, std::string_view key, const Options &opt) {
  NAS_RETURN_IF_ERROR(check_section(section));
  NAS_RETURN_IF_ERROR(check_key(key));
  return locked_edit(file, false,
                     [&](std::string_view text) { return edit_remove_field(text, section, key, opt.names); });
}

Status remove_section(std::string_view file, std::string_view section, const Options &opt) {
  NAS_RETURN_IF_ERROR(check_section(section));
  return locked_edit(file, false,
                     [&](std::string_view text) { return edit_remove_section(text, section, opt.names); });
}

Result<std::vector<std::string>> sections(std::string_view file, const Options &opt) {
  return locked_read(file, opt, [&](const std::string &host) -> Result<std::vector<std::string>> {
    auto text = read_existing(host);
    if (!text) return text.status();
    return section_names(*text, opt.names);
  });
}

Status SectionWalk::start(std::string_view file, const Options &opt) {
  names_.clear();
  pos_ = 0;
  auto names = sections(file, opt);
  if (!names) return names.status();
  names_ = std::move(*names);
  return Status::ok();
}

std::optional<std::string> SectionWalk::next() {
  if (pos_ >= names_.size()) {
    names_.clear();
    pos_ = 0;
    return std::nullopt;
  }
  return std::move(names_[pos_++]);
}

}  // namespace nas::conf
