#include "shares/share_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "frame/buffer.h"
#include "frame/unique_fd.h"
#include "frame/whole_file.h"
#include "shares/share_memory.h"
#include "shares/smb_conf_syntax.h"

namespace nas::shares {

namespace {

template <std::size_t N>
void set_text(char (&field)[N], std::string_view trimmed_line) {
  frame::copy_to_buffer(field_value(trimmed_line), field, N);
}

void set_flag(int32_t &field, std::string_view trimmed_line) { field = field_value(trimmed_line) == "yes" ? 1 : 0; }

// Replaces a list of the record with the entries of the line. The nodes of
// an earlier line of the same key came from this arena and are simply
// dropped with it. Running out of memory ends the list where it is.
void set_list(SMB_USER_NODE *&list, std::string_view trimmed_line, ShareArena &arena) {
  list = nullptr;
  SMB_USER_NODE **tail = &list;
  std::string_view rest = list_value(trimmed_line);
  // Entries are scanned straight into the next node; the node taken for
  // what turns out to be no entry goes back.
  SMB_USER_NODE *node = nullptr;
  for (;;) {
    if (node == nullptr && (node = arena.take_node()) == nullptr) return;
    const std::ptrdiff_t len = next_list_entry(rest, node->name, sizeof node->name);
    if (len < 0) break;
    if (len == 0) continue;
    node->next = nullptr;
    *tail = node;
    tail = &node->next;
    node = nullptr;
  }
  arena.give_back(node);
}

void set_field(SMB_SHARE_RECORD &r, Field field, std::string_view line, ShareArena &arena) {
  if (const ListKey *key = list_key(field)) {
    set_list(r.*(key->member), line, arena);
    return;
  }
  switch (field) {
    case Field::kPath: set_text(r.path, line); break;
    case Field::kBrowsable: set_flag(r.browsable, line); break;
    case Field::kOplocks: set_flag(r.oplocks, line); break;
    case Field::kFtpWriteOnly: set_flag(r.ftp_write_only, line); break;
    case Field::kRecycleBinAdminOnly: set_flag(r.recycle_bin_admin_only, line); break;
    case Field::kRecycleBin: set_flag(r.recycle_bin, line); break;
    case Field::kVbox: set_flag(r.vbox, line); break;
    case Field::kIsGx: set_flag(r.is_gx, line); break;
    case Field::kEncryption: set_text(r.encryption, line); break;
    case Field::kEncryptionStatus: set_text(r.encryption_status, line); break;
    case Field::kSavekey: set_text(r.savekey, line); break;
    case Field::kEncryptionTimestamp: set_text(r.encryption_timestamp, line); break;
    case Field::kSnapsyncEnc: set_text(r.snapsync_enc, line); break;
    case Field::kSnapsyncAlais: set_text(r.snapsync_alais, line); break;
    default: break;  // the list fields, handled above
  }
}

}  // namespace

SMB_SHARE_RECORD *parse_share_chain(std::string_view text, bool *complete) {
  if (complete != nullptr) *complete = false;
  std::unique_ptr<ShareArena> arena(ShareArena::create());
  if (arena == nullptr) return nullptr;
  SMB_SHARE_RECORD *head = nullptr;
  SMB_SHARE_RECORD **tail = &head;
  SMB_SHARE_RECORD *current = nullptr;  // the record of the section, once its "comment" came
  bool in_section = false;
  std::string_view section;
  std::string joined;          // a continued line, joined
  std::string joined_section;  // the name of a continued header, kept while the next are joined

  for (std::size_t pos = 0; pos < text.size();) {
    const TextLine raw = next_text_line(text, pos, joined);
    pos = raw.next;

    const Line line = classify_line(raw.text, raw.may_be_header);
    switch (line.kind) {
      case Line::kOther:
        break;
      case Line::kHeader:
        in_section = !is_skipped_section(line.text);
        section = line.text;
        if (raw.text.data() == joined.data()) section = joined_section.assign(line.text);
        current = nullptr;
        break;
      case Line::kComment:
        if (!in_section) break;
        if (current == nullptr) {
          current = arena->new_record();
          if (current == nullptr) {
            pos = text.size();  // out of memory: the chain ends here
            break;
          }
          frame::copy_to_buffer(section, current->name, sizeof current->name);
          // The field holds 64 characters: a longer name is kept whole
          // beside it, so that the record is never taken for the share
          // those characters name. Without memory for it the chain is
          // cut here, as for a record.
          if (section.size() >= sizeof current->name && !arena->keep_section_name(current, section)) {
            pos = text.size();
            break;
          }
          *tail = current;
          tail = &current->next;
        }
        // A repeated "comment" line only changes the comment, as for Samba;
        // a second record of the same section would let the writer put one
        // record's lists over the other's lines.
        set_text(current->comment, line.text);
        break;
      case Line::kKey:
        if (current != nullptr) set_field(*current, line.field, line.text, *arena);
        break;
    }
  }
  if (complete != nullptr) *complete = !arena->ran_out();
  // From here the chain owns its arena (release_chain finds it by the head).
  if (head != nullptr) (void)arena.release();
  return head;
}

SMB_SHARE_RECORD *read_share_chain(const std::string &host_path, bool *complete) {
  auto text = frame::read_whole_file(host_path);
  if (!text || !*text) {
    if (complete != nullptr) *complete = text || text.code() != NAS_ERR_NO_MEMORY;
    return nullptr;
  }
  return parse_share_chain(**text, complete);
}

}  // namespace nas::shares
