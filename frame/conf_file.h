// The configuration-file service: fields and sections of INI files (the
// grammar is in ini.h), on logical paths resolved under the appliance root.
//
// Locks: every read takes a shared lock on the file (unless told not to,
// or the process may not open the lock file: then it reads without it),
// every write the exclusive lock, held across the whole read-modify-write;
// both are the frame's one lock per real file (file_lock.h), so they are
// counted with any lock the calling thread already holds on it, and a
// writer of the same file elsewhere (the smb.conf writer) excludes ours.
// Writes replace the real file atomically and durably (atomic_file.h): a
// link stays a link, and a failed write leaves the old file as it was.
//
// Codes: NAS_ERR_BAD_ARG for an empty path or a name or value that would
// change the file's structure (ini.h), checked before anything is touched;
// NAS_ERR_OPEN when the file (for a write: its lock or its temporary)
// cannot be opened, is missing where it must exist, or is not a regular
// file; NAS_ERR_FAIL when a field or section looked up is absent, or a read
// or write fails; NAS_ERR_NO_MEMORY when memory runs out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/file_lock.h"
#include "frame/ini.h"
#include "frame/status.h"

namespace nas::conf {

// The process's name-matching mode, initially Case::kSensitive. Setting it
// returns the previous mode.
Case name_case();
Case set_name_case(Case mode);

struct Options {
  Case names = name_case();
  // Readers only: false reads without the shared lock.
  bool lock = true;
};

// The whole text of `file` under a shared lock (for callers that read many
// fields in one pass with the ini.h functions). NAS_ERR_OPEN also for a
// missing file; read_text_if_present gives nothing for it instead.
Result<std::string> read_text(std::string_view file, const Options &opt = {});
Result<std::optional<std::string>> read_text_if_present(std::string_view file, const Options &opt = {});

// The value of a field; NAS_ERR_FAIL when the field is absent.
Result<std::string> get_field(std::string_view file, std::string_view section, std::string_view key,
                              const Options &opt = {});

// Creates or replaces a field; a missing file is created (mode 0644).
// Nothing is written when the field already has this value.
Status set_field(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view value, const Options &opt = {});

// Remove every line of the field / every block of the section. Absent
// names are not an error (and the file is not rewritten); a missing file
// is NAS_ERR_OPEN.
Status remove_field(std::string_view file, std::string_view section, std::string_view key,
                    const Options &opt = {});
Status remove_section(std::string_view file, std::string_view section, const Options &opt = {});

// The section names of `file`, in file order, each once.
Result<std::vector<std::string>> sections(std::string_view file, const Options &opt = {});

// A walk over the section names of one file, read in one pass at start().
class SectionWalk {
 public:
  Status start(std::string_view file, const Options &opt = {});
  // The next name, or nothing at the end (and before any start()).
  std::optional<std::string> next();

 private:
  std::vector<std::string> names_;
  std::size_t pos_ = 0;
};

}  // namespace nas::conf
