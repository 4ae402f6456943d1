#include "shares/share_writer.h"

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "frame/appliance_root.h"
#include "frame/atomic_file.h"
#include "frame/buffer.h"
#include "frame/file_lock.h"
#include "frame/paths.h"
#include "frame/runner.h"
#include "frame/whole_file.h"
#include "shares/share_reader.h"
#include "shares/smb_conf_syntax.h"
#include "shares/user_list.h"

namespace nas::shares {

namespace {

constexpr char kFlashSaveArg[] = "update_flash_config";
constexpr int kNotRun = 256;  // the runner's status for a program that could not run

std::string_view record_name(const SMB_SHARE_RECORD &r) {
  return {r.name, frame::bounded_length(r.name, sizeof r.name)};
}

// Hands out the records of each name in chain order: the k-th section of a
// name that has a "comment" line gets the k-th record of that name, the
// pairing the reader made.
class RecordsByName {
 public:
  explicit RecordsByName(const SMB_SHARE_RECORD *chain) {
    // One walk of the chain (a cache miss per record) collects the records;
    // the table is then sized once and filled from that list.
    std::vector<const SMB_SHARE_RECORD *> records;
    for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) records.push_back(r);
    by_name_.reserve(records.size());
    for (const SMB_SHARE_RECORD *r : records) {
      Slot &slot = by_name_[record_name(*r)];
      if (slot.first == nullptr) slot.first = r;
      else slot.more.push_back(r);
    }
  }

  // `section` already cut to a record name's capacity.
  const SMB_SHARE_RECORD *take(std::string_view section) {
    auto it = by_name_.find(section);
    if (it == by_name_.end()) return nullptr;
    Slot &slot = it->second;
    if (slot.next > slot.more.size()) return nullptr;
    const std::size_t k = slot.next++;
    return k == 0 ? slot.first : slot.more[k - 1];
  }

 private:
  // Names are nearly always unique: the first record of a name is kept
  // inline, so only repeated names cost an allocation.
  struct Slot {
    const SMB_SHARE_RECORD *first = nullptr;
    std::vector<const SMB_SHARE_RECORD *> more;
    std::size_t next = 0;
  };
  std::unordered_map<std::string_view, Slot> by_name_;
};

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

// The same pairing, for the usual case first: a chain that the reader made
// lists its records in the order of their sections, so each section is
// offered the next record of the chain, and the table by name is built
// only once the two orders part. Up to then every record handed out was
// the next of its name, so replaying the names handed out brings the table
// to the same point.
class RecordPairing {
 public:
  explicit RecordPairing(const SMB_SHARE_RECORD *chain) : chain_(chain), next_(chain) {}

  const SMB_SHARE_RECORD *take(std::string_view section) {
    section = section.substr(0, SMB_SHARE_NAME_SIZE - 1);  // the reader's cut
    if (!by_name_) {
      if (next_ != nullptr && record_name(*next_) == section) {
        const SMB_SHARE_RECORD *r = next_;
        next_ = r->next;
        if (next_ != nullptr) prefetch_record(next_);
        prefetch_list_heads(*r);
        return r;
      }
      by_name_.emplace(chain_);
      for (const SMB_SHARE_RECORD *r = chain_; r != next_; r = r->next) (void)by_name_->take(record_name(*r));
    }
    return by_name_->take(section);
  }

 private:
  const SMB_SHARE_RECORD *chain_;
  const SMB_SHARE_RECORD *next_;  // first record not yet handed out, while the orders agree
  std::optional<RecordsByName> by_name_;
};

}  // namespace

Status render_share_lists(std::string_view text, const SMB_SHARE_RECORD *chain, TextSink &out) {
  RecordPairing records(chain);
  const SMB_SHARE_RECORD *current = nullptr;
  bool in_section = false;
  bool comment_seen = false;
  std::string_view section;
  std::size_t copied_to = 0;  // text before this offset went out
  std::string line;

  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t eol = text.find('\n', pos);
    const std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
    const std::string_view raw = text.substr(pos, next - pos);
    if (!may_be_header_comment_or_list(raw)) {
      pos = next;
      continue;
    }
    const Line parsed = classify_line(raw);
    switch (parsed.kind) {
      case Line::kHeader:
        in_section = !is_skipped_section(parsed.text);
        section = parsed.text;
        current = nullptr;
        comment_seen = false;
        break;
      case Line::kComment:
        // Only lines after the "comment" line reached the record, so only
        // those are replaced.
        if (in_section && !comment_seen) {
          comment_seen = true;
          current = records.take(section);
        }
        break;
      case Line::kKey:
        if (current != nullptr) {
          if (const ListKey *key = list_key(parsed.field)) {
            line.assign(key->key);
            line.append(" = ");
            NAS_RETURN_IF_ERROR(append_list_value(line, current->*(key->member)));
            line.push_back('\n');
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
  return out.write(text.substr(copied_to));
}

Status replace_share_lists(const SMB_SHARE_RECORD *chain) {
  auto lock = frame::FileLock::acquire(frame::host_path(paths::kSmbConf), frame::LockMode::kExclusive);
  if (!lock) return lock.status();
  auto text = frame::read_whole_file(lock->real_path());
  if (!text) return text.status();
  if (!*text) return Status(NAS_ERR_OPEN);  // no file: nothing to write into
  // Replacements by writers that died before their rename left
  // temporaries; under the lock no live writer owns one.
  frame::remove_stale_temporaries(lock->real_path());
  auto file = frame::AtomicFile::begin(lock->real_path());
  if (!file) return file.status();
  struct FileSink : TextSink {
    explicit FileSink(frame::AtomicFile &f) : file(f) {}
    Status write(std::string_view piece) override { return file.write(piece); }
    frame::AtomicFile &file;
  } sink(*file);
  NAS_RETURN_IF_ERROR(render_share_lists(**text, chain, sink));
  return file->commit();
}

Result<int> write_share_chain(const SMB_SHARE_RECORD *chain) {
  NAS_RETURN_IF_ERROR(replace_share_lists(chain));
  const int status = frame::run_tool(paths::kInitDisk, {kFlashSaveArg});
  return status < 0 ? kNotRun : status;
}

}  // namespace nas::shares
