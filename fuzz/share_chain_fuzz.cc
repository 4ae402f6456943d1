// libFuzzer target of the share records: smb.conf text read into a chain,
// the chain (as read, or with one list edited) written back into the text,
// and the result read again. What the writer promises:
// - every line but the list lines of a listed section's record is copied
//   byte for byte, and a list line is either copied (a line of no entries
//   while the record's list is empty) or replaced by the canonical line
//   key = "user",@"group",...;
// - a list that holds entries where its record has no line for it
//   (invalid users, read list, write list, admin users) gains its
//   canonical line, the only line added, unless Samba may read that list
//   for the share from elsewhere ([global], another section of the share,
//   an included file or a copied share), when the edit writes nothing;
// - reading the output gives the chain that was written: the same records
//   in the same order, with the same fields and lists.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "frame/line_continuation.h"
#include "frame/samba_names.h"
#include "shares/share_memory.h"
#include "shares/share_reader.h"
#include "shares/share_writer.h"
#include "shares/smb_conf_syntax.h"
#include "shares/user_list.h"

namespace {

using nas::Status;
using nas::shares::Field;
using nas::shares::Line;
using nas::shares::ListKey;
using nas::shares::UniqueChain;

[[noreturn]] void fail(const char *what, const std::string &want, const std::string &got) {
  std::fprintf(stderr, "share_chain_fuzz: %s\n--- want\n%s\n--- got\n%s\n", what, want.c_str(), got.c_str());
  std::abort();
}

void require(bool condition, const char *what) {
  if (!condition) fail(what, "", "");
}

std::string printable(std::string_view s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
  }
  return out;
}

template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

std::string describe_list(const SMB_USER_NODE *list) {
  std::string out;
  for (; list != nullptr; list = list->next) out.append(" <").append(printable(text_of(list->name))).append(">");
  return out;
}

// Everything the reader puts into a chain, one line per record.
std::string describe(const SMB_SHARE_RECORD *chain) {
  std::string out;
  for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) {
    out.append("[").append(printable(text_of(r->name))).append("] path=").append(printable(text_of(r->path)));
    out.append(" comment=").append(printable(text_of(r->comment)));
    for (int32_t flag : {r->browsable, r->oplocks, r->ftp_write_only, r->recycle_bin, r->recycle_bin_admin_only,
                         r->is_gx, r->vbox})
      out.push_back(flag == 1 ? '1' : flag == 0 ? '0' : '?');
    for (std::string_view t : {text_of(r->encryption), text_of(r->snapsync_enc), text_of(r->snapsync_alais),
                               text_of(r->encryption_status), text_of(r->savekey), text_of(r->encryption_timestamp)})
      out.append(" ").append(printable(t));
    for (const ListKey &k : nas::shares::kListKeys)
      out.append("\n  ").append(k.key).append(":").append(describe_list(r->*(k.member)));
    out.push_back('\n');
  }
  return out;
}

struct StringSink : nas::shares::TextSink {
  Status write(std::string_view piece) override {
    text.append(piece);
    return Status::ok();
  }
  std::string text;
};

// One line as the reader and the writer take it (a continued run is one),
// and whether it is a list line of a record: the `record`-th record of the
// chain, the list `field`.
struct ConfLine {
  std::string_view raw;  // from its start to the start of the next line
  bool is_list = false;
  std::size_t record = 0;
  const ListKey *key = nullptr;
};

// Whether a header of `text` holds a NUL: Samba refuses to load such a
// file, and the record's name ends at the NUL while the writer pairs the
// whole section name.
bool has_nul_in_header(std::string_view text) {
  std::string joined;
  for (std::size_t pos = 0; pos < text.size();) {
    const nas::shares::TextLine tl = nas::shares::next_text_line(text, pos, joined);
    const Line line = nas::shares::classify_line(tl.text, tl.may_be_header);
    if (line.kind == Line::kHeader && line.text.find('\0') != std::string_view::npos) return true;
    pos = tl.next;
  }
  return false;
}

std::vector<ConfLine> conf_lines(std::string_view text) {
  std::vector<ConfLine> lines;
  std::string joined;
  bool in_section = false;
  bool has_record = false;
  std::size_t records = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const nas::shares::TextLine tl = nas::shares::next_text_line(text, pos, joined);
    require(tl.next > pos && tl.next <= text.size(), "a line moves on");
    ConfLine cl;
    cl.raw = text.substr(pos, tl.next - pos);
    const Line line = nas::shares::classify_line(tl.text, tl.may_be_header);
    if (line.kind == Line::kHeader) {
      in_section = !nas::shares::is_skipped_section(line.text);
      has_record = false;
    } else if (line.kind == Line::kComment && in_section && !has_record) {
      has_record = true;
      ++records;
    } else if (line.kind == Line::kKey && has_record) {
      if (const ListKey *key = nas::shares::list_key(line.field)) {
        cl.is_list = true;
        cl.record = records - 1;
        cl.key = key;
      }
    }
    lines.push_back(cl);
    pos = tl.next;
  }
  return lines;
}

SMB_SHARE_RECORD *nth(SMB_SHARE_RECORD *chain, std::size_t n) {
  for (; chain != nullptr && n > 0; --n) chain = chain->next;
  return chain;
}

// `replaced`: the line the list takes the place of, whose entries longer
// than a node holds are written whole for the nodes cut from them.
std::string canonical_line(const ListKey &key, const SMB_USER_NODE *list, std::string_view replaced = {}) {
  std::string value;
  if (!replaced.empty()) {
    std::string joined;
    const nas::shares::TextLine tl = nas::shares::next_text_line(replaced, 0, joined);
    value = nas::shares::list_value(nas::shares::classify_line(tl.text, tl.may_be_header).text);
  }
  std::string line(key.key);
  line.append(" = ");
  require(nas::shares::append_list_value(line, list, value).is_ok(), "a list that rendered renders again");
  line.push_back('\n');
  return line;
}

// A list line of a record, or a list of a record that has none: the
// `record`-th record of the chain, the list `key`.
struct ListSpot {
  std::size_t record;
  const ListKey *key;
};

// The output of rendering `chain` into `text`: every line that is no list
// line is copied, each list line is copied or canonical. With `added`, a
// list that had no line in its record's part of the section, the output
// also holds that list's canonical line, once (and the input's last line,
// when that line comes after it, what separates the two).
void check_lines(std::string_view text, std::string_view out, SMB_SHARE_RECORD *chain,
                 const ListSpot *added = nullptr) {
  const std::vector<ConfLine> in_lines = conf_lines(text);
  const std::vector<ConfLine> out_lines = conf_lines(out);
  if (in_lines.size() + (added != nullptr ? 1 : 0) != out_lines.size())
    fail("as many lines, and one more for an added list", std::to_string(in_lines.size()),
         std::to_string(out_lines.size()));
  bool added_seen = false;
  for (std::size_t i = 0, j = 0; j < out_lines.size(); ++j) {
    const ConfLine &b = out_lines[j];
    if (added != nullptr && b.is_list && b.record == added->record && b.key == added->key) {
      require(!added_seen, "an added list has one line");
      added_seen = true;
      const std::string want = canonical_line(*b.key, nth(chain, b.record)->*(b.key->member));
      if (b.raw != want) fail("an added list line is canonical", printable(want), printable(b.raw));
      continue;
    }
    require(i < in_lines.size(), "every output line but an added one stands for an input line");
    const ConfLine &a = in_lines[i++];
    // Before a line added after it, the last line may gain the line feed
    // it lacked and the empty lines that close a run still open there.
    const bool raw_kept =
        b.raw == a.raw || (added != nullptr && i == in_lines.size() && b.raw.substr(0, a.raw.size()) == a.raw &&
                           b.raw.find_first_not_of('\n', a.raw.size()) == std::string_view::npos);
    if (!a.is_list) {
      if (!raw_kept) fail("a line that is no list line is copied", printable(a.raw), printable(b.raw));
      if (b.is_list) fail("a copied line stays no list line", printable(a.raw), printable(b.raw));
      continue;
    }
    if (!b.is_list || b.record != a.record || b.key != a.key)
      fail("a list line stays the same record's list line", printable(a.raw), printable(b.raw));
    if (raw_kept) continue;
    const SMB_SHARE_RECORD *r = nth(chain, a.record);
    require(r != nullptr, "a list line has a record");
    const std::string want = canonical_line(*a.key, r->*(a.key->member), a.raw);
    if (b.raw != want) fail("a replaced list line is canonical", printable(want), printable(b.raw));
  }
  require(added == nullptr || added_seen, "a list with entries and no line gets one");
}

struct Rendered {
  bool ok = false;
  std::string text;
};

Rendered render(std::string_view text, const SMB_SHARE_RECORD *chain) {
  StringSink sink;
  const Status st = nas::shares::render_share_lists(text, chain, sink);
  return {st.is_ok(), std::move(sink.text)};
}

UniqueChain parse(std::string_view text) {
  bool complete = false;
  UniqueChain chain(nas::shares::parse_share_chain(text, &complete));
  require(complete, "the chain is read whole");
  return chain;
}

// Renders `chain` into `text` and checks the lines and the chain read back.
void check_write(std::string_view text, SMB_SHARE_RECORD *chain, const char *what,
                 const ListSpot *added = nullptr) {
  const Rendered out = render(text, chain);
  if (!out.ok) return;  // an entry the list grammar cannot carry
  check_lines(text, out.text, chain, added);
  UniqueChain again = parse(out.text);
  const std::string want = describe(chain);
  const std::string got = describe(again.get());
  if (want != got) fail(what, want, got);
  // A canonical line is its own rendering.
  const Rendered twice = render(out.text, again.get());
  require(twice.ok, "the output renders");
  if (twice.text != out.text) fail("rendering the output again changes nothing", printable(out.text), printable(twice.text));
}

// The list lines of `text` that belong to a record: (record, key) pairs.
std::vector<ListSpot> list_spots(std::string_view text) {
  std::vector<ListSpot> spots;
  for (const ConfLine &l : conf_lines(text))
    if (l.is_list) spots.push_back({l.record, l.key});
  return spots;
}

void check_edit(std::string_view text, const ListSpot &spot, const std::function<bool(SMB_USER_NODE **)> &edit,
                const char *what) {
  UniqueChain chain = parse(text);
  SMB_SHARE_RECORD *r = nth(chain.get(), spot.record);
  require(r != nullptr, "a list line has a record");
  if (!edit(&(r->*(spot.key->member)))) return;
  check_write(text, chain.get(), what);
}

// Whether a line added after `text` takes a backslash away from the last
// line's field: one that is text only while no line follows (at the end
// of a last line without its line feed, or the mark left over by a run of
// two or more), which the empty lines closing the run then take. That is
// when more than a line feed or one empty line must come between.
bool ends_in_open_mark(std::string_view text) { return nas::frame::separation_at_end(text).size() > 1; }

// Whether `text` holds any of `names` as Samba compares parameter names,
// anywhere (in any case, blanks and backslashes left out, so that a name
// split over continued lines counts): a coarse test, independent of the
// writer's, of where a list may be set besides a record's lines.
bool mentions_any(std::string_view text, std::initializer_list<std::string_view> names) {
  auto folded = [](std::string_view s) {
    std::string out;
    for (char c : s)
      if (!nas::frame::is_samba_space(c) && c != '\\')
        out.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    return out;
  };
  const std::string haystack = folded(text);
  for (std::string_view n : names)
    if (haystack.find(folded(n)) != std::string::npos) return true;
  return false;
}

// A name added to a list of a record that has no line for it, one of the
// lists that then get one (not "valid users", nor "admin only"): the
// output holds a line for it, and reads back as the edited chain.
void check_added_list(std::string_view text, std::uint32_t h) {
  if (ends_in_open_mark(text)) return;
  UniqueChain chain = parse(text);
  std::size_t records = 0;
  for (const SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next) ++records;
  if (records == 0) return;
  static constexpr Field kAdded[] = {Field::kInvalidUsers, Field::kReadList, Field::kWriteList, Field::kAdminUsers};
  const ListSpot spot{h % records, nas::shares::list_key(kAdded[(h >> 16) % std::size(kAdded)])};
  for (const ListSpot &s : list_spots(text))
    if (s.record == spot.record && s.key == spot.key) return;
  SMB_USER_NODE **list = &(nth(chain.get(), spot.record)->*(spot.key->member));
  require(*list == nullptr, "a list without a line is empty");
  require(nas::shares::add_user_to_list_tail(list, "new.user").is_ok(), "a plain name is added");
  const Rendered out = render(text, chain.get());
  if (!out.ok) return;  // another list's entry that the grammar cannot carry
  if (conf_lines(out.text).size() == conf_lines(text).size()) {
    // No line: only for a list that Samba may read from elsewhere, which
    // the line would replace, and then the edit writes nothing.
    require(mentions_any(text, {spot.key->key, "include", "copy"}),
            "a list with entries that Samba reads from nowhere else gets a line");
    UniqueChain unedited = parse(text);
    const Rendered plain = render(text, unedited.get());
    require(plain.ok && plain.text == out.text, "a list that gets no line changes nothing");
    return;
  }
  check_write(text, chain.get(), "the chain with a list that had no line reads back", &spot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  if (has_nul_in_header(text)) return 0;
  {
    UniqueChain chain = parse(text);
    check_write(text, chain.get(), "the unchanged chain reads back");
  }
  {
    // The k-th section of a name takes the k-th record of that name, in
    // whatever order the chain lists records of different names: sorted
    // by name from the last (records of one name kept in their order), it
    // renders the same text. (The head holds the chain's memory: the order
    // goes back before the chain is released.)
    UniqueChain chain = parse(text);
    std::vector<SMB_SHARE_RECORD *> records;
    for (SMB_SHARE_RECORD *r = chain.get(); r != nullptr; r = r->next) records.push_back(r);
    if (records.size() > 1) {
      std::vector<SMB_SHARE_RECORD *> sorted = records;
      std::stable_sort(sorted.begin(), sorted.end(), [](const SMB_SHARE_RECORD *a, const SMB_SHARE_RECORD *b) {
        return text_of(a->name) > text_of(b->name);
      });
      for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i]->next = i + 1 < sorted.size() ? sorted[i + 1] : nullptr;
      const Rendered sorted_out = render(text, sorted.front());
      for (std::size_t i = 0; i < records.size(); ++i)
        records[i]->next = i + 1 < records.size() ? records[i + 1] : nullptr;
      const Rendered in_order = render(text, chain.get());
      require(sorted_out.ok == in_order.ok, "the order of the chain does not decide whether it renders");
      if (sorted_out.text != in_order.text)
        fail("the order of the chain does not change the output", printable(in_order.text), printable(sorted_out.text));
    }
  }
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  check_added_list(text, h);
  const std::vector<ListSpot> spots = list_spots(text);
  if (spots.empty()) return 0;
  // A few of the lists that have a line, chosen by the input.
  // The name to add: the text after the last line feed (a legal name or
  // not, as add_user_to_list_tail decides), or a fixed one.
  const std::size_t lf = text.rfind('\n');
  const std::string tail(lf == std::string_view::npos ? std::string_view() : text.substr(lf + 1));
  for (int round = 0; round < 3; ++round) {
    const ListSpot &spot = spots[(h >> (8 * round)) % spots.size()];
    check_edit(text, spot,
               [](SMB_USER_NODE **list) {
                 if (*list == nullptr) return false;
                 SMB_USER_NODE *head = *list;
                 *list = head->next;
                 nas::shares::release_node(head);
                 return true;
               },
               "the chain without a list's first entry reads back");
    for (const std::string &name : {tail, std::string("@new group"), std::string("new.user")}) {
      check_edit(text, spot,
                 [&](SMB_USER_NODE **list) {
                   return nas::shares::add_user_to_list_tail(list, name).is_ok();
                 },
                 "the chain with a name added reads back");
    }
  }
  return 0;
}
