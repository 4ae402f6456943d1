#include "shares/share_writer.h"

#include <algorithm>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/file_lock.h"
#include "frame/line_continuation.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "frame/samba_names.h"
#include "frame/whole_file.h"
#include "shares/share_memory.h"
#include "shares/share_reader.h"
#include "shares/smb_conf_syntax.h"
#include "shares/user_list.h"

namespace nas::shares {

namespace {

constexpr char kFlashSaveArg[] = "update_flash_config";
constexpr int kNotRun = 256;  // the runner's status for a program that could not run

// Pairs `sections` (names in file order) with the records of `chain`: the
// k-th section of a name takes the k-th record of that name; a record left
// without a section of its name goes to the first section left without a
// record that Samba takes for the same share (the name in other case or
// blanks), so that a section another writer respelt keeps its lists, and
// never to a section of another share.
std::vector<const SMB_SHARE_RECORD *> pair_by_name(const SMB_SHARE_RECORD *chain,
                                                   const std::vector<std::string> &sections) {
  std::vector<const SMB_SHARE_RECORD *> paired(sections.size(), nullptr);
  std::unordered_map<std::string_view, std::vector<const SMB_SHARE_RECORD *>> by_name;
  for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) by_name[section_name(*r)].push_back(r);
  for (auto &[name, records] : by_name) std::reverse(records.begin(), records.end());  // taken from the back
  for (std::size_t i = 0; i < sections.size(); ++i) {
    auto it = by_name.find(sections[i]);
    if (it == by_name.end() || it->second.empty()) continue;
    paired[i] = it->second.back();
    it->second.pop_back();
  }
  std::unordered_map<std::string, std::vector<const SMB_SHARE_RECORD *>> left_by_share;
  for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
    auto &left = by_name[section_name(*r)];
    if (!left.empty() && left.back() == r) {
      left.pop_back();
      left_by_share[frame::share_section_key(section_name(*r))].push_back(r);
    }
  }
  if (left_by_share.empty()) return paired;
  for (auto &[share, records] : left_by_share) std::reverse(records.begin(), records.end());
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (paired[i] != nullptr) continue;
    auto it = left_by_share.find(frame::share_section_key(sections[i]));
    if (it == left_by_share.end() || it->second.empty()) continue;
    paired[i] = it->second.back();
    it->second.pop_back();
  }
  return paired;
}

// Prefetches of what the writer reads of a record, issued while the lines
// before it are copied. (A prefetch of any address is harmless.)
void prefetch_record(const SMB_SHARE_RECORD *r) {
  __builtin_prefetch(r->name);
  __builtin_prefetch(&r->next);
}

// The first node of each list of `r`, whose lines follow shortly.
void prefetch_list_heads(const SMB_SHARE_RECORD &r) {
  for (const ListKey &key : kListKeys) {
    if (const SMB_USER_NODE *head = r.*(key.member)) {
      __builtin_prefetch(head->name);
      __builtin_prefetch(&head->next);
    }
  }
}

// Pairs each section that has a "comment" line with a record: the k-th
// section of a name gets the k-th record of that name, the pairing the
// reader made. Names are compared whole: two sections whose names begin
// with the 64 characters a record's field holds are two shares, and the
// one must never get the other's lists. A chain that the reader made lists
// its records in the order of their sections, so each section is first
// offered the next record of the chain. Once the two orders part (the
// chain was relinked, or the file changed since it was read), the records
// handed out so far were each the next of its name, and the rest pair with
// the sections left as pair_by_name says.
class RecordPairing {
 public:
  RecordPairing(const SMB_SHARE_RECORD *chain, std::string_view text) : next_(chain), text_(text) {}

  const SMB_SHARE_RECORD *take(std::string_view section) {
    if (!parted_) {
      if (next_ != nullptr && section_name(*next_) == section) {
        const SMB_SHARE_RECORD *r = next_;
        next_ = r->next;
        if (next_ != nullptr) prefetch_record(next_);
        prefetch_list_heads(*r);
        ++taken_;
        return r;
      }
      std::vector<std::string> sections = listed_sections(text_);
      const std::size_t behind = std::min(taken_, sections.size());  // the sections already paired
      sections.erase(sections.begin(), sections.begin() + static_cast<std::ptrdiff_t>(behind));
      rest_ = pair_by_name(next_, sections);
      parted_ = true;
    }
    return next_in_rest_ < rest_.size() ? rest_[next_in_rest_++] : nullptr;
  }

 private:
  const SMB_SHARE_RECORD *next_;  // first record not handed out, while the orders agree
  std::string_view text_;
  std::size_t taken_ = 0;  // sections that took a record while the orders agreed
  bool parted_ = false;
  std::vector<const SMB_SHARE_RECORD *> rest_;  // once parted, the records of the sections after those
  std::size_t next_in_rest_ = 0;
};

// Whether the writer's grammar gives `list` at least one entry.
bool has_entries(const SMB_USER_NODE *list) {
  for (; list != nullptr; list = list->next)
    if (list->name[0] != '\0') return true;
  return false;
}

// A list's bit in the masks of lists below: 1 << its index in kListKeys.
unsigned list_bit(const ListKey &key) { return 1U << (&key - kListKeys); }

// The lists that get a line in a section that has none for them (see
// render_share_lists).
constexpr bool is_added_where_missing(Field f) { return f != Field::kValidUsers && f != Field::kAdminOnly; }

// The list keys, by index in kListKeys, that Samba reads for a share from
// lines outside its record's part: [global]'s (every share's default), and
// those of every section it takes for the share, lines before "comment"
// included. A line added for such a key would replace that list for the
// share: users it denied, or kept read only, would lose that. An included
// file may set any key of any share, and a share that copies another may
// have any key from it.
class ListsSetElsewhere {
 public:
  explicit ListsSetElsewhere(std::string_view text) {
    std::string joined;
    unsigned *keys = nullptr;  // the current section's
    for (std::size_t pos = 0; pos < text.size();) {
      const TextLine raw = next_text_line(text, pos, joined);
      pos = raw.next;
      if (!may_be_header_comment_or_list(raw.text)) continue;
      const Line parsed = classify_line(raw.text, raw.may_be_header);
      if (parsed.kind == Line::kHeader) {
        keys = frame::is_printers_section(parsed.text) ? nullptr
               : frame::is_global_section(parsed.text) ? &global_
                                                        : &shares_[frame::share_section_key(parsed.text)];
      } else if (parsed.kind == Line::kKey) {
        const ListKey *key = list_key(parsed.field);
        if (keys != nullptr && key != nullptr) *keys |= list_bit(*key);
      } else if (sets_parameter(parsed.text, "include")) {
        global_ = kAnyList;
      } else if (keys != nullptr && sets_parameter(parsed.text, "copy")) {
        *keys = kAnyList;
      }
    }
  }

  unsigned for_share(std::string_view section) const {
    const auto it = shares_.find(frame::share_section_key(section));
    return global_ | (it == shares_.end() ? 0U : it->second);
  }

 private:
  static constexpr unsigned kAnyList = (1U << kListCount) - 1;
  unsigned global_ = 0;
  std::unordered_map<std::string, unsigned> shares_;
};

// Appends `key` = the list in the writer's grammar, and a line feed.
// `replaced` is the list value of the line this one replaces, if any.
Status append_list_line(std::string &line, const ListKey &key, const SMB_USER_NODE *list,
                        std::string_view replaced = {}) {
  line.append(key.key).append(" = ");
  NAS_RETURN_IF_ERROR(append_list_value(line, list, replaced));
  line.push_back('\n');
  return Status::ok();
}

// Whether the list value of `trimmed_line` holds an entry that is not empty.
bool value_has_entries(std::string_view trimmed_line) {
  std::string_view rest = list_value(trimmed_line);
  char entry[SMB_USER_ENTRY_SIZE];
  for (std::ptrdiff_t len; (len = next_list_entry(rest, entry, sizeof entry)) >= 0;)
    if (len > 0) return true;
  return false;
}

}  // namespace

Status render_share_lists(std::string_view text, const SMB_SHARE_RECORD *chain, TextSink &out) {
  RecordPairing records(chain, text);
  const SMB_SHARE_RECORD *current = nullptr;
  bool in_section = false;
  bool comment_seen = false;
  std::string_view section;
  std::size_t copied_to = 0;  // text before this offset went out
  std::size_t insert_at = 0;  // where the current record's missing lists go
  unsigned seen = 0;          // the current record's lists that have a line, by index in kListKeys
  std::string line;
  std::string joined;          // a continued line, joined: the reader's view of it
  std::string joined_section;  // the name of a continued header

  // A list that holds entries but has no line in the record's part of its
  // section gets one after the record's last list line (or its "comment"
  // line): a grant or a deny must not be dropped for want of a line to
  // carry it. Only where Samba reads no such list for the share from
  // anywhere else (ListsSetElsewhere), which the line would replace. Not
  // "valid users": without its line the share is open to everyone, and the
  // list the grants leave ("root" and the names granted) would close it to
  // all others. Nor "admin only", the appliance's own key, which Samba
  // ignores. Both are written only where the section has them. A chain
  // read from the file has no such list, so a file written back unedited
  // gains no line.
  std::optional<ListsSetElsewhere> elsewhere;  // made once a line may be added
  auto add_missing_lists = [&]() -> Status {
    if (current == nullptr) return Status::ok();
    unsigned wanted = 0;
    for (const ListKey &key : kListKeys)
      if ((seen & list_bit(key)) == 0 && is_added_where_missing(key.field) && has_entries(current->*(key.member)))
        wanted |= list_bit(key);
    if (wanted == 0) return Status::ok();
    if (!elsewhere) elsewhere.emplace(text);
    wanted &= ~elsewhere->for_share(section);
    line.clear();
    for (const ListKey &key : kListKeys)
      if ((wanted & list_bit(key)) != 0) NAS_RETURN_IF_ERROR(append_list_line(line, key, current->*(key.member)));
    if (line.empty()) return Status::ok();
    // A line that was replaced here ended in its line feed; one of the
    // file's may lack it, or continue on the line after.
    if (copied_to < insert_at) {
      NAS_RETURN_IF_ERROR(out.write(text.substr(copied_to, insert_at - copied_to)));
      NAS_RETURN_IF_ERROR(out.write(frame::separation_at_end(text.substr(0, insert_at))));
      copied_to = insert_at;
    }
    return out.write(line);
  };

  for (std::size_t pos = 0; pos < text.size();) {
    // A continued run is one line: a list in it is replaced whole, and its
    // later lines are never headers or keys of their own.
    const TextLine raw = next_text_line(text, pos, joined);
    const std::size_t next = raw.next;
    if (!may_be_header_comment_or_list(raw.text)) {
      pos = next;
      continue;
    }
    const Line parsed = classify_line(raw.text, raw.may_be_header);
    switch (parsed.kind) {
      case Line::kHeader:
        NAS_RETURN_IF_ERROR(add_missing_lists());
        in_section = !is_skipped_section(parsed.text);
        section = parsed.text;
        if (raw.text.data() == joined.data()) section = joined_section.assign(parsed.text);
        current = nullptr;
        comment_seen = false;
        break;
      case Line::kComment:
        // Only lines after the "comment" line reached the record, so only
        // those are replaced.
        if (in_section && !comment_seen) {
          comment_seen = true;
          current = records.take(section);
          insert_at = next;
          seen = 0;
        }
        break;
      case Line::kKey:
        if (current != nullptr) {
          if (const ListKey *key = list_key(parsed.field)) {
            seen |= list_bit(*key);
            insert_at = next;
            // A line of no entries stays as it is while the record's list
            // is still empty: to Samba 'valid users = ""' (or "= ,") is a
            // list of no one, which closes the share, while "valid users = "
            // is no list and opens it to everyone.
            if (!has_entries(current->*(key->member)) && !value_has_entries(parsed.text)) break;
            line.clear();
            NAS_RETURN_IF_ERROR(append_list_line(line, *key, current->*(key->member), list_value(parsed.text)));
            NAS_RETURN_IF_ERROR(out.write(text.substr(copied_to, pos - copied_to)));
            NAS_RETURN_IF_ERROR(out.write(line));
            copied_to = next;
          }
        }
        break;
      case Line::kOther:
        break;
    }
    pos = next;
  }
  NAS_RETURN_IF_ERROR(add_missing_lists());
  return out.write(text.substr(copied_to));
}

namespace {

// The text of the locked smb.conf; NAS_ERR_OPEN also when there is no file
// to write into, NAS_ERR_READ when it cannot be read.
Result<std::string> read_locked_conf(const frame::FileLock &lock) {
  auto text = frame::read_whole_file(lock.real_path());
  if (!text) return text.code() == NAS_ERR_FAIL ? Status(NAS_ERR_READ) : text.status();
  if (!*text) return Status(NAS_ERR_OPEN);
  return std::move(**text);
}

// Replaces the locked smb.conf, whose text is `text`, with that text and
// the lists of `chain`.
Status write_locked_conf(const frame::FileLock &lock, std::string_view text, const SMB_SHARE_RECORD *chain) {
  // Replacements by writers that died before their rename left
  // temporaries; under the lock no live writer owns one.
  frame::remove_stale_temporaries(lock.real_path());
  auto file = frame::AtomicFile::begin(lock.real_path());
  if (!file) return file.status();
  struct FileSink : TextSink {
    explicit FileSink(frame::AtomicFile &f) : file(f) {}
    Status write(std::string_view piece) override { return file.write(piece); }
    frame::AtomicFile &file;
  } sink(*file);
  NAS_RETURN_IF_ERROR(render_share_lists(text, chain, sink));
  return file->commit();
}

Result<frame::FileLock> lock_conf() {
  return frame::FileLock::acquire(frame::host_path(paths::kSmbConf), frame::LockMode::kExclusive);
}

// Runs once smb.conf is replaced: a lack of memory to start the command is
// its not running, never a failure of the rewrite that is already done.
int flash_save() {
  try {
    const int status = frame::run_tool(paths::kInitDisk, {kFlashSaveArg});
    return status < 0 ? kNotRun : status;
  } catch (const std::bad_alloc &) {
    return kNotRun;
  }
}

}  // namespace

Status replace_share_lists(const SMB_SHARE_RECORD *chain) {
  auto lock = lock_conf();
  if (!lock) return lock.status();
  auto text = read_locked_conf(*lock);
  if (!text) return text.status();
  return write_locked_conf(*lock, *text, chain);
}

Result<int> write_share_chain(const SMB_SHARE_RECORD *chain) {
  NAS_RETURN_IF_ERROR(replace_share_lists(chain));
  return flash_save();
}

Status edit_share_chain(const std::function<bool(SMB_SHARE_RECORD *chain)> &edit) {
  {
    auto lock = lock_conf();
    if (!lock) return lock.status();
    auto text = read_locked_conf(*lock);
    // A file that could not be read for lack of memory is not one without
    // records: the edit would answer for a file it never saw.
    if (!text && text.code() == NAS_ERR_NO_MEMORY) return text.status();
    bool complete = true;
    UniqueChain chain(text ? parse_share_chain(*text, &complete) : nullptr);
    // A chain cut short by a lack of memory would write its missing
    // entries, and the lists after the cut, away.
    if (!complete) return Status(NAS_ERR_NO_MEMORY);
    const bool write = edit(chain.get());
    // A file that is missing or could not be read was neither edited nor
    // found without records: the read's failure is the answer, whether or
    // not the edit asked for a write.
    if (!text) return text.status();
    if (!write) return Status::ok();
    NAS_RETURN_IF_ERROR(write_locked_conf(*lock, *text, chain.get()));
  }
  (void)flash_save();
  return Status::ok();
}

}  // namespace nas::shares
