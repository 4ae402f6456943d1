#include "shares/smb_conf_syntax.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>

#include "frame/line_continuation.h"
#include "frame/samba_names.h"
#include "shares/word_scan.h"

namespace nas::shares {

namespace {

struct KeyPrefix {
  std::string_view prefix;
  Field field;
};

// Tested in this order; the first prefix that begins the line wins, so
// "recycle bin administrators only" must come before "recycle bin".
constexpr KeyPrefix kKeyPrefixesInOrder[] = {
    {"path", Field::kPath},
    {"invalid users", Field::kInvalidUsers},
    {"read list", Field::kReadList},
    {"write list", Field::kWriteList},
    {"valid users", Field::kValidUsers},
    {"browsable", Field::kBrowsable},
    {"oplocks", Field::kOplocks},
    {"ftp write only", Field::kFtpWriteOnly},
    {"recycle bin administrators only", Field::kRecycleBinAdminOnly},
    {"recycle bin", Field::kRecycleBin},
    {"vbox", Field::kVbox},
    {"is_gx", Field::kIsGx},
    {"admin users", Field::kAdminUsers},
    {"admin only", Field::kAdminOnly},
    {"encryption=", Field::kEncryption},
    {"encryption =", Field::kEncryption},
    {"encryption_status", Field::kEncryptionStatus},
    {"savekey", Field::kSavekey},
    {"encryption_timestamp", Field::kEncryptionTimestamp},
    {"snapsync_enc", Field::kSnapsyncEnc},
    {"snapsync_alais", Field::kSnapsyncAlais},
};

// The prefixes sorted by first character, order kept within a character,
// and for each character the run of them that begins with it.
struct PrefixRun {
  std::uint8_t begin = 0;
  std::uint8_t end = 0;
};
constexpr std::size_t kPrefixCount = std::size(kKeyPrefixesInOrder);

constexpr std::array<KeyPrefix, kPrefixCount> sort_by_first_char() {
  std::array<KeyPrefix, kPrefixCount> out{};
  std::size_t n = 0;
  for (unsigned c = 0; c < 256; ++c)
    for (const KeyPrefix &k : kKeyPrefixesInOrder)
      if (static_cast<unsigned char>(k.prefix[0]) == c) out[n++] = k;
  return out;
}
constexpr std::array<KeyPrefix, kPrefixCount> kKeyPrefixes = sort_by_first_char();

constexpr std::array<PrefixRun, 256> make_prefix_runs() {
  std::array<PrefixRun, 256> runs{};
  for (std::size_t i = 0; i < kPrefixCount; ++i) {
    PrefixRun &r = runs[static_cast<unsigned char>(kKeyPrefixes[i].prefix[0])];
    if (r.begin == r.end) r.begin = static_cast<std::uint8_t>(i);
    r.end = static_cast<std::uint8_t>(i + 1);
  }
  return runs;
}
constexpr std::array<PrefixRun, 256> kPrefixRuns = make_prefix_runs();

constexpr std::string_view kCommentKey = "comment";

// Samba skips every white space byte (VT and FF too) before a line's text
// and drops those after it, as the configuration-file service and the line
// joining do: a header or a key after a VT is a header or a key to them.
// Read as text, it gave the lines of one share to the record of the share
// before it, whose grants then rewrote them.
constexpr bool is_blank(char c) { return frame::is_samba_space(c); }

// Character classes of a list value: 1 separates entries, 2 is a quote.
constexpr std::array<std::uint8_t, 256> make_list_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (unsigned char c : std::string_view(" \t,;\n\r")) classes[c] = 1;
  classes[static_cast<unsigned char>('"')] = 2;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kListClasses = make_list_classes();

}  // namespace

constexpr ListKey kListKeys[kListCount] = {
    {Field::kInvalidUsers, "invalid users", &SMB_SHARE_RECORD::invalid_users},
    {Field::kReadList, "read list", &SMB_SHARE_RECORD::read_list},
    {Field::kWriteList, "write list", &SMB_SHARE_RECORD::write_list},
    {Field::kValidUsers, "valid users", &SMB_SHARE_RECORD::valid_users},
    {Field::kAdminUsers, "admin users", &SMB_SHARE_RECORD::admin_users},
    {Field::kAdminOnly, "admin only", &SMB_SHARE_RECORD::admin_only},
};

namespace {

// The first letters, in either case, of the list keys.
constexpr std::array<bool, 256> make_list_starts() {
  std::array<bool, 256> starts{};
  for (const ListKey &k : kListKeys) {
    starts[static_cast<unsigned char>(k.key[0])] = true;
    starts[static_cast<unsigned char>(k.key[0] - 'a' + 'A')] = true;
  }
  return starts;
}
constexpr std::array<bool, 256> kListStarts = make_list_starts();

}  // namespace

const ListKey *list_key(Field field) {
  for (const ListKey &k : kListKeys)
    if (k.field == field) return &k;
  return nullptr;
}

std::string_view trim_blanks(std::string_view s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

TextLine next_text_line(std::string_view text, std::size_t pos, std::string &joined) {
  const frame::LogicalLine logical = frame::logical_line(text, pos);
  const std::size_t end = logical.end;
  if (!logical.continued()) return {text.substr(pos, end - pos), end < text.size() ? end + 1 : end};
  const std::size_t first = frame::run_first(text, pos, end);
  joined.clear();
  frame::append_joined(text.substr(first, end - first), joined);
  return {joined, end < text.size() ? end + 1 : end, first < end && text[first] == '['};
}

namespace {

// The name of a key line, the text before its first "="; none without one.
std::optional<std::string_view> key_name(std::string_view t) {
  const std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return t.substr(0, eq);
}

// The list a key line sets, its name compared as Samba compares parameter
// names ("Write List", "writelist", "invalid users"); none for a line
// without "=" or with another name ("write lists = x"), which Samba skips.
// Without it, a grant would leave a list spelt otherwise in place, and a
// line Samba skips would be read and rewritten as the list.
std::optional<Field> list_named_by(std::string_view t) {
  const auto name = key_name(t);
  if (!name) return std::nullopt;
  for (const ListKey &k : kListKeys)
    if (frame::same_samba_name(*name, k.key)) return k.field;
  return std::nullopt;
}

// Whether the key line `t`, which begins with the list key `key`, is named
// by it; most lines are the key as written, then blanks up to the "=".
bool names_list_key(std::string_view t, std::string_view key) {
  const auto name = key_name(t);
  if (!name) return false;
  if (name->find_first_not_of(" \t", key.size()) == std::string_view::npos) return true;
  return frame::same_samba_name(*name, key);
}

bool names_comment_key(std::string_view t) {
  const auto name = key_name(t);
  return name && is_comment_key(*name);
}

}  // namespace

bool sets_parameter(std::string_view trimmed_line, std::string_view name) {
  const auto key = key_name(trimmed_line);
  return key && frame::same_samba_name(*key, name);
}

bool is_comment_key(std::string_view name) {
  return name.starts_with(kCommentKey) || frame::same_samba_name(name, kCommentKey);
}

Line classify_line(std::string_view raw, bool may_be_header) {
  const std::string_view t = trim_blanks(raw);
  Line line;
  line.text = t;
  if (t.size() < kShortestLine) return line;
  // A header ends at its first "]", as Samba and the configuration-file
  // service read it: "[b] ; note" opens section b. Taking such a line for
  // a plain one would hand b's lines to the record of the section before.
  if (t.front() == '[' && may_be_header) {
    if (const std::size_t close = t.find(']'); close != std::string_view::npos) {
      line.kind = Line::kHeader;
      line.text = t.substr(1, close - 1);
      return line;
    }
  }
  // A "comment" line spelt otherwise ("Comment", "COMMENT") is the share's
  // comment to Samba, and starts its record as the line as written does:
  // without one, grants and denies for a share Samba serves went nowhere.
  if (t.starts_with(kCommentKey) || ((t[0] == 'c' || t[0] == 'C') && names_comment_key(t))) {
    line.kind = Line::kComment;
    return line;
  }
  // Only the prefixes that begin with the line's first character can
  // match, and they keep their order among themselves, so the first match
  // within that run is the first match of the whole table.
  const PrefixRun run = kPrefixRuns[static_cast<unsigned char>(t[0])];
  for (std::uint8_t i = run.begin; i < run.end; ++i) {
    const KeyPrefix &k = kKeyPrefixes[i];
    if (t[1] == k.prefix[1] && t.starts_with(k.prefix)) {
      // No other key begins like a list key, nor does a list key spelt
      // otherwise: a list line that Samba does not read is no key line.
      if (const ListKey *list = list_key(k.field); list != nullptr && !names_list_key(t, list->key)) return line;
      line.kind = Line::kKey;
      line.field = k.field;
      return line;
    }
  }
  if (kListStarts[static_cast<unsigned char>(t[0])]) {
    if (const auto field = list_named_by(t)) {
      line.kind = Line::kKey;
      line.field = *field;
    }
  }
  return line;
}

namespace {

// The first bytes of the lines may_be_header_comment_or_list() lets through:
// "[", and the first byte of the comment key and of every key prefix that
// sets a list.
constexpr std::array<bool, 256> make_writer_starts() {
  std::array<bool, 256> starts = kListStarts;
  starts[static_cast<unsigned char>('[')] = true;
  starts[static_cast<unsigned char>('c')] = true;
  starts[static_cast<unsigned char>('C')] = true;
  return starts;
}
constexpr std::array<bool, 256> kWriterStarts = make_writer_starts();

}  // namespace

bool may_be_header_comment_or_list(std::string_view raw) {
  std::size_t i = 0;
  while (i < raw.size() && is_blank(raw[i])) ++i;
  return i < raw.size() && kWriterStarts[static_cast<unsigned char>(raw[i])];
}

bool is_skipped_section(std::string_view name) {
  // Taken for a share, [global]'s lists were edited as one: a reset
  // dropped a deny that every share inherits.
  return frame::is_printers_section(name) || frame::is_global_section(name);
}

std::string_view field_value(std::string_view trimmed_line) {
  const std::size_t eq = trimmed_line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view v = trimmed_line.substr(eq + 1);
  const std::size_t tab = v.find('\t');
  if (tab != std::string_view::npos) v = v.substr(0, tab);
  return trim_blanks(v);
}

std::string_view list_value(std::string_view trimmed_line) {
  const std::size_t eq = trimmed_line.find('=');
  if (eq == std::string_view::npos) return {};
  // Samba drops the white space around a value, VT and FF too.
  std::string_view v = value_before_nul(trimmed_line.substr(eq + 1));
  while (!v.empty() && frame::is_samba_space(v.front())) v.remove_prefix(1);
  while (!v.empty() && frame::is_samba_space(v.back())) v.remove_suffix(1);
  return v;
}

std::string_view value_before_nul(std::string_view value) {
  const void *nul = std::memchr(value.data(), '\0', value.size());
  return nul == nullptr ? value : value.substr(0, static_cast<std::size_t>(static_cast<const char *>(nul) - value.data()));
}

std::ptrdiff_t next_list_entry(std::string_view &rest, char *out, std::size_t cap) {
  const char *p = rest.data();
  const char *const start = p;
  const char *const end = p + rest.size();
  auto cls = [](char c) { return kListClasses[static_cast<unsigned char>(c)]; };
  // Samba reads each run of white space in a line as its first byte, also
  // outside quotes: a blank after a VT or FF is no separator ("a\v b" is
  // the one entry "a\vb") and a VT or FF after a separating blank is no
  // text ("a \vb" is "a" and "b"). An entry or a call ends only at a
  // separator that follows no white space, so a run never begins before
  // `rest`.
  auto folded = [start](const char *q) {
    return q > start && frame::is_samba_space(*q) && frame::is_samba_space(q[-1]);
  };
  while (p < end && (cls(*p) == 1 || folded(p))) ++p;
  if (p == end) {
    rest = {};
    return -1;
  }
  // Scanning and copying in one pass, straight into the node: runs outside
  // quotes byte by byte up to a separator or a quote, runs inside quotes
  // (most entries are quoted names) eight bytes at a time up to the
  // closing quote or a blank while both the text and the room allow.
  // Samba reads each run of white space in a line as its first byte, so a
  // blank inside quotes that follows another is left out: '"Domain  Users"'
  // is the group "Domain Users" (outside quotes a space, tab, CR or LF
  // separates entries).
  char *o = out;
  char *const limit = out + (cap - 1);
  for (;;) {
    for (; p < end && (cls(*p) == 0 || folded(p)); ++p)
      if (o < limit && !folded(p)) *o++ = *p;
    if (p == end || *p != '"') break;
    ++p;
    for (;;) {
      if (end - p >= 8 && limit - o >= 8) {
        const unsigned n = first_stop_in_word<'"', ' ', '\t', '\n', '\v', '\f', '\r'>(p);
        std::memcpy(o, p, 8);  // the bytes past a stop are overwritten or cut off by the terminator
        o += n;
        p += n;
        if (n < 8) {
          if (*p == '"') break;
          // A blank: kept unless the byte before it (inside the quotes,
          // or the opening quote) is one too.
          if (!frame::is_samba_space(p[-1]) && o < limit) *o++ = *p;
          ++p;
        }
        continue;
      }
      for (; p < end && *p != '"'; ++p)
        if (o < limit && !(frame::is_samba_space(*p) && frame::is_samba_space(p[-1]))) *o++ = *p;
      break;
    }
    if (p == end) break;
    ++p;  // the closing quote
  }
  *o = '\0';
  rest = std::string_view(p, static_cast<std::size_t>(end - p));
  return static_cast<std::ptrdiff_t>(o - out);
}

std::vector<std::string> listed_sections(std::string_view text) {
  std::vector<std::string> names;
  std::string joined;
  std::string joined_section;  // the name of a continued header
  std::string_view section;
  bool listed = false;  // the current section takes a record
  for (std::size_t pos = 0; pos < text.size();) {
    const TextLine raw = next_text_line(text, pos, joined);
    pos = raw.next;
    if (!may_be_header_comment_or_list(raw.text)) continue;
    const Line parsed = classify_line(raw.text, raw.may_be_header);
    if (parsed.kind == Line::kHeader) {
      section = parsed.text;
      if (raw.text.data() == joined.data()) section = joined_section.assign(parsed.text);
      listed = !is_skipped_section(section);
    } else if (parsed.kind == Line::kComment && listed) {
      names.emplace_back(section);
      listed = false;
    }
  }
  return names;
}

}  // namespace nas::shares
