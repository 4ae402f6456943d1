#include "shares/access_snapshot.h"

#include <grp.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unordered_map>
#include <filesystem>
#include <span>

#include "accounts/account_file.h"
#include "accounts/ids.h"
#include "accounts/system_db.h"
#include "frame/appliance_root.h"
#include "frame/conf_file.h"
#include "frame/ini.h"
#include "frame/line_reader.h"
#include "frame/paths.h"
#include "frame/samba_names.h"
#include "frame/text_compare.h"
#include "frame/whole_file.h"
#include "shares/share_name.h"
#include "shares/smb_conf_syntax.h"

namespace nas::shares {

namespace {

std::atomic<bool> g_reuse{true};

template <class Id>
void push_unique(std::vector<Id> &ids, Id id) {
  if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

ListKind list_kind(char letter) {
  if (letter == 'R' || letter == 'r') return ListKind::kRead;
  if (letter == 'W' || letter == 'w') return ListKind::kWrite;
  return ListKind::kInvalid;
}

std::string_view list_kind_key(ListKind kind) {
  const Field field = kind == ListKind::kRead    ? Field::kReadList
                      : kind == ListKind::kWrite ? Field::kWriteList
                                                 : Field::kInvalidUsers;
  return list_key(field)->key;
}

std::vector<std::string> split_user_list(std::string_view value) {
  // The record reader's splitter, so that access answers read a list the
  // way Samba and the share records do.
  std::vector<std::string> out;
  value = value_before_nul(value);
  // Entries whole, as smbd reads them: cut to a fixed size, a long name
  // would be another account's (the group named by the first bytes of a
  // longer group's name), which a grant or a deny would then reach. No
  // entry is longer than the value.
  std::string entry(value.size() + 1, '\0');
  for (std::ptrdiff_t n; (n = next_list_entry(value, entry.data(), entry.size())) >= 0;)
    if (n > 0) out.emplace_back(entry.data(), static_cast<std::size_t>(n));
  return out;
}

FileStamp FileStamp::of(const std::string &host_path, const struct timespec &now) {
  // Two ticks of the coarsest clock a fine-grained file system stamps with.
  constexpr long long kSettleNs = 20'000'000;
  // A stamp without nanoseconds may come from a file system that counts
  // whole seconds (two on FAT): its tick is over only that long after it.
  constexpr long long kWholeSecondsSettleNs = 2'000'000'000LL + kSettleNs;
  FileStamp stamp;
  struct stat st {};
  if (::stat(host_path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtime = st.st_mtim;
  stamp.ctime = st.st_ctim;
  // The later of the two times is the last change.
  const struct timespec &last =
      std::make_pair(st.st_ctim.tv_sec, st.st_ctim.tv_nsec) > std::make_pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)
          ? st.st_ctim
          : st.st_mtim;
  const long long age = (static_cast<long long>(now.tv_sec) - last.tv_sec) * 1'000'000'000LL +
                        (now.tv_nsec - last.tv_nsec);
  stamp.settled = age >= (last.tv_nsec == 0 ? kWholeSecondsSettleNs : kSettleNs);
  return stamp;
}

bool FileStamp::operator==(const FileStamp &o) const {
  return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
         mtime.tv_nsec == o.mtime.tv_nsec && ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
}

namespace {

// A section name as Samba compares it (frame::share_section_key), every
// name of the global section as one.
std::string section_key(std::string_view name) {
  std::string key = frame::share_section_key(name);
  if (frame::is_global_section(key)) key = "global";
  return key;
}

}  // namespace

class ShareListTable::Parser {
 public:
  Parser(ShareListTable &table, const IncludeReader &include) : table_(table), include_(include) {}

  // Reads `text`, whose lines before its first header belong to `context`;
  // returns the section it ends in.
  std::string run(std::string_view text, std::string context, int depth) {
    std::string current = std::move(context);
    bytes_ += text.size();
    if (bytes_ > kMostText) failure_ = Status(NAS_ERR_FAIL);
    if (!failure_) return current;
    conf::visit(text, [&](const conf::Entry &e) {
      if (!failure_) return;
      if (e.is_header) current = section_key(e.written_section);
      Section &section = enter(current);
      if (e.is_header && section.name.empty()) section.name = std::string(e.written_section);
      if (!e.is_header) take(e, current, section, depth);
    });
    return current;
  }

  const Status &failure() const { return failure_; }

 private:
  static constexpr int kIncludeDepth = 100;
  static constexpr std::size_t kMostText = std::size_t{64} << 20;

  // The section, made on first sight with what [global] has set so far: a
  // later [global] does not reach back to shares made before it.
  Section &enter(const std::string &name) {
    auto [it, first] = table_.lists_.try_emplace(name);
    if (first && name != "global") it->second.defaults = globals_;
    return it->second;
  }

  void take(const conf::Entry &e, std::string &current, Section &section, int depth) {
    if (frame::same_samba_name(e.key, "include")) {
      include(std::string(e.value), current, depth);
      return;
    }
    if (frame::same_samba_name(e.key, "copy")) {
      // "copy = base" gives the section what base has (an empty list for
      // what base lacks) where the section's own lines have set nothing; a
      // later copy replaces an earlier one, a later line overrides both.
      // [global] is no share to copy from.
      const std::string name = section_key(e.value);
      const auto source = table_.lists_.find(name);
      if (name == "global" || source == table_.lists_.end() || &source->second == &section) return;
      for (std::size_t kind = 0; kind < section.set.size(); ++kind)
        section.copied[kind] = effective(source->second, kind).value_or(std::string());
      return;
    }
    for (ListKind kind : {ListKind::kInvalid, ListKind::kRead, ListKind::kWrite}) {
      if (frame::same_samba_name(e.key, list_kind_key(kind))) {
        const std::size_t k = static_cast<std::size_t>(kind);
        section.set[k] = std::string(e.value);
        if (current == "global") globals_[k] = section.set[k];
        return;
      }
    }
  }

  void include(std::string logical, std::string &current, int depth) {
    if (!include_ || logical.empty() || logical.front() != '/' || logical.find('%') != std::string::npos) return;
    logical = std::filesystem::path(logical).lexically_normal().string();
    if (depth >= kIncludeDepth) return;
    if (std::find(reading_.begin(), reading_.end(), logical) != reading_.end()) return;
    const auto text = include_(logical);
    if (!text) {
      failure_ = text.status();
      return;
    }
    if (!*text) return;
    reading_.push_back(logical);
    current = run(**text, current, depth + 1);
    reading_.pop_back();
  }

  ShareListTable &table_;
  const IncludeReader &include_;
  Lists globals_;
  std::vector<std::string> reading_;  // the chain of files being included
  std::size_t bytes_ = 0;             // text read so far, included files counted each time
  Status failure_ = Status::ok();
};

Result<ShareListTable> ShareListTable::parse(std::string_view smb_conf, const IncludeReader &include) {
  ShareListTable table;
  Parser parser(table, include);
  // Lines before the first header are [global]'s.
  parser.run(smb_conf, "global", 0);
  if (!parser.failure()) return parser.failure();
  return table;
}

const std::optional<std::string> &ShareListTable::effective(const Section &section, std::size_t kind) {
  if (section.set[kind]) return section.set[kind];
  if (section.copied[kind]) return section.copied[kind];
  return section.defaults[kind];
}

std::optional<std::string_view> ShareListTable::value(std::string_view share, ListKind kind) const {
  // [global] holds defaults, no share: no client reaches it by name.
  const std::string key = section_key(share);
  if (key == "global") return std::nullopt;
  const auto it = lists_.find(key);
  if (it == lists_.end()) return std::nullopt;
  const std::optional<std::string> &v = effective(it->second, static_cast<std::size_t>(kind));
  if (!v) return std::nullopt;
  return std::string_view(*v);
}

std::string_view ShareListTable::written_name(std::string_view share) const {
  const auto it = lists_.find(section_key(share));
  if (it == lists_.end() || it->second.name.empty()) return share;
  return it->second.name;
}

Result<std::unique_ptr<AccountTables>> AccountTables::load(const std::string &passwd_host,
                                                           const std::string &group_host) {
  auto tables = std::make_unique<AccountTables>();
  {
    auto reader = frame::LineReader::open(passwd_host);
    if (!reader) return reader.status();
    for (std::string_view line; reader->next(line);) {
      const auto entry = accounts::parse_passwd_line(line);
      if (!entry) continue;
      tables->users_.try_emplace(std::string(entry->name), UserIds{entry->uid, entry->gid});
      push_unique(tables->users_folded_[frame::ascii_lower(entry->name)], static_cast<uid_t>(entry->uid));
      tables->users_by_id_.try_emplace(entry->uid, std::string(entry->name), entry->gid);
    }
    NAS_RETURN_IF_ERROR(reader->status());
  }
  {
    auto reader = frame::LineReader::open(group_host);
    if (!reader) return reader.status();
    for (std::string_view line; reader->next(line);) {
      const auto entry = accounts::parse_group_line(line);
      if (!entry) continue;
      tables->groups_.try_emplace(std::string(entry->name), entry->gid);
      tables->group_names_.try_emplace(entry->gid, std::string(entry->name));
      (void)accounts::any_member(entry->members, [&](std::string_view member) {
        push_unique(tables->member_of_[std::string(member)], entry->gid);
        return false;
      });
    }
    NAS_RETURN_IF_ERROR(reader->status());
  }
  return tables;
}

std::optional<UserIds> AccountTables::user(std::string_view name) const {
  const auto it = users_.find(std::string(name));
  if (it == users_.end()) return std::nullopt;
  return it->second;
}

std::vector<gid_t> AccountTables::group_ids(std::string_view name, gid_t primary) const {
  std::vector<gid_t> gids{primary};
  const auto it = member_of_.find(std::string(name));
  if (it != member_of_.end())
    for (gid_t gid : it->second) push_unique(gids, gid);
  return gids;
}

std::vector<uid_t> AccountTables::entry_uids(std::string_view name) const {
  const auto it = users_folded_.find(frame::ascii_lower(name));
  if (it == users_folded_.end()) return {};
  return it->second;
}

std::optional<gid_t> AccountTables::entry_gid(std::string_view name) const {
  const auto it = groups_.find(std::string(name));
  if (it == groups_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> AccountTables::group_name(gid_t gid) const {
  const auto it = group_names_.find(gid);
  if (it == group_names_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::pair<std::string, gid_t>> AccountTables::user_by_id(uid_t uid) const {
  const auto it = users_by_id_.find(uid);
  if (it == users_by_id_.end()) return std::nullopt;
  return it->second;
}

std::optional<UserIds> SystemAccounts::user(std::string_view name) const {
  auto user = accounts::system_user(name);
  if (!user) return std::nullopt;
  return UserIds{user->uid, user->gid};
}

std::vector<gid_t> SystemAccounts::group_ids(std::string_view name, gid_t primary) const {
  const std::string user(name);
  int count = 32;
  std::vector<gid_t> gids(static_cast<std::size_t>(count));
  // The first call tells the size when the guess is too small.
  if (::getgrouplist(user.c_str(), primary, gids.data(), &count) < 0) {
    gids.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.c_str(), primary, gids.data(), &count) < 0) return {primary};
  }
  gids.resize(static_cast<std::size_t>(count));
  std::vector<gid_t> out{primary};
  for (gid_t gid : gids) push_unique(out, gid);
  return out;
}

std::vector<uid_t> SystemAccounts::entry_uids(std::string_view name) const {
  if (local_)
    if (std::vector<uid_t> uids = local_->entry_uids(name); !uids.empty()) return uids;
  auto uid = accounts::system_user_id(name);
  if (!uid) return {};
  return {static_cast<uid_t>(*uid)};
}

std::optional<gid_t> SystemAccounts::entry_gid(std::string_view name) const {
  if (local_)
    if (const auto gid = local_->entry_gid(name)) return gid;
  auto gid = accounts::system_group_id(name);
  if (!gid) return std::nullopt;
  return static_cast<gid_t>(*gid);
}

std::optional<std::string> SystemAccounts::group_name(gid_t gid) const {
  if (local_)
    if (auto name = local_->group_name(gid)) return name;
  auto name = accounts::system_group_name(gid);
  if (!name) return std::nullopt;
  return std::move(*name);
}

std::optional<std::pair<std::string, gid_t>> SystemAccounts::user_by_id(uid_t uid) const {
  if (local_)
    if (auto user = local_->user_by_id(uid)) return user;
  auto user = accounts::system_user_by_uid(uid);
  if (!user) return std::nullopt;
  return std::make_pair(std::move(user->name), static_cast<gid_t>(user->gid));
}

std::optional<std::string_view> list_entry_group(std::string_view entry) {
  for (std::string_view mark : {"+&", "&+", "@", "+"})
    if (entry.starts_with(mark)) return entry.substr(mark.size());
  return std::nullopt;
}

namespace {

// The users and groups a SID names, none when the entry is no SID (then
// it is read as a name, as smbd reads it). A SID is "S-1-" (either case),
// a 48-bit authority and up to 15 32-bit parts, each decimal, leading
// zeros allowed.
struct SidTarget {
  bool everyone = false;
  std::optional<uid_t> uid;
  std::optional<gid_t> gid;
};

std::optional<SidTarget> read_sid(std::string_view entry) {
  constexpr std::uint64_t kPartMax = 0xFFFF'FFFFull;
  constexpr std::size_t kMostParts = 17;  // revision, authority, 15 more
  if (entry.size() < 2 || (entry[0] != 'S' && entry[0] != 's') || entry[1] != '-') return std::nullopt;
  std::vector<std::uint64_t> parts;
  std::string_view rest = entry.substr(2);
  while (true) {
    const std::size_t dash = rest.find('-');
    const std::string_view part = rest.substr(0, dash);
    if (part.empty() || parts.size() == kMostParts) return std::nullopt;
    const std::uint64_t most = parts.size() == 1 ? 0xFFFF'FFFF'FFFFull : kPartMax;
    std::uint64_t n = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint64_t>(c - '0');
      if (n > most) return std::nullopt;
    }
    parts.push_back(n);
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  if (parts.size() < 2 || parts[0] != 1) return std::nullopt;
  SidTarget target;
  const std::uint64_t authority = parts[1];
  const std::span<const std::uint64_t> sub(parts.data() + 2, parts.size() - 2);
  if ((authority == 1 && sub.size() == 1 && sub[0] == 0) ||
      (authority == 5 && sub.size() == 1 && (sub[0] == 2 || sub[0] == 11))) {
    target.everyone = true;
  } else if (authority == 22 && sub.size() == 2 && sub[1] < kPartMax) {
    // (uid_t)-1 and (gid_t)-1 are no IDs.
    if (sub[0] == 1) target.uid = static_cast<uid_t>(sub[1]);
    if (sub[0] == 2) target.gid = static_cast<gid_t>(sub[1]);
  }
  return target;
}

// Adds what an entry (substituted) names to `ids`.
void read_entry(std::string_view entry, const AccountLookup &accounts, IdList &ids) {
  if (entry.empty()) return;
  if (const auto group = list_entry_group(entry)) {
    // The appliance's group of all users stands for every user.
    if (entry.front() == '@' && conf::names_equal(*group, "everyone", conf::Case::kInsensitive))
      ids.uids.push_back(static_cast<uid_t>(-1));
    if (const auto gid = accounts.entry_gid(*group)) ids.gids.push_back(*gid);
  } else if (entry.front() == '&') {
    // A netgroup only: no account of this box is in one.
  } else if (const auto sid = read_sid(entry)) {
    if (sid->everyone) {
      ids.everyone = true;
      ids.uids.push_back(static_cast<uid_t>(-1));
    }
    if (sid->uid) ids.uids.push_back(*sid->uid);
    if (sid->gid) ids.gids.push_back(*sid->gid);
  } else {
    for (uid_t uid : accounts.entry_uids(entry)) ids.uids.push_back(uid);
  }
}

enum class Sequences { kNone, kShare, kSession, kUnknown };

// The "%" sequences of an entry: the widest need among them.
Sequences entry_sequences(std::string_view entry) {
  Sequences need = Sequences::kNone;
  for (std::size_t i = entry.find('%'); i != std::string_view::npos; i = entry.find('%', i + 2)) {
    const char c = i + 1 < entry.size() ? entry[i + 1] : '\0';
    if (c == 'S') {
      if (need == Sequences::kNone) need = Sequences::kShare;
    } else if (c == 'U' || c == 'G') {
      need = Sequences::kSession;
    } else {
      return Sequences::kUnknown;
    }
  }
  return need;
}

// The entry with its sequences filled; none when one cannot be.
std::optional<std::string> substitute(std::string_view entry, std::string_view share, std::string_view user,
                                      const std::optional<std::string> &group) {
  std::string out;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (entry[i] != '%' || i + 1 == entry.size()) {
      out.push_back(entry[i]);
      continue;
    }
    const char c = entry[++i];
    if (c == 'S') {
      out += share;
    } else if (c == 'U') {
      out += user;
    } else if (c == 'G' && group) {
      out += *group;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace

IdList AccessSnapshot::ids(std::string_view share, ListKind kind) const {
  // A share without the list names nobody, which takes no resolving and is
  // not kept: the kept lists are then those of the file, however many
  // names callers ask for while the files stay as they are.
  const auto value = lists_->value(share, kind);
  if (!value) return {};
  std::string key;
  if (memoize_) {
    key = section_key(share);
    key += '\n';
    key += static_cast<char>('0' + static_cast<int>(kind));
    std::lock_guard<std::mutex> hold(memo_mutex_);
    const auto it = memo_.find(key);
    if (it != memo_.end()) return it->second;
  }
  IdList ids;
  for (const std::string &entry : split_user_list(*value)) {
    switch (entry_sequences(entry)) {
      case Sequences::kNone:
        read_entry(entry, *accounts_, ids);
        break;
      case Sequences::kShare:
        if (const auto named = substitute(entry, lists_->written_name(share), {}, std::nullopt))
          read_entry(*named, *accounts_, ids);
        break;
      case Sequences::kSession:
        ids.per_user.push_back(entry);
        break;
      case Sequences::kUnknown:
        break;  // filled from the client: nobody can be known to match
    }
  }
  if (memoize_) {
    std::lock_guard<std::mutex> hold(memo_mutex_);
    memo_.emplace(std::move(key), ids);
  }
  return ids;
}

std::size_t AccessSnapshot::kept_lists() const {
  std::lock_guard<std::mutex> hold(memo_mutex_);
  return memo_.size();
}

void AccessSnapshot::add_session_ids(IdList &ids, std::string_view share, const Session &session) const {
  if (ids.per_user.empty()) return;
  const std::optional<std::string> group = accounts_->group_name(session.primary_gid);
  const std::string_view name = lists_->written_name(share);
  for (const std::string &entry : ids.per_user)
    if (const auto named = substitute(entry, name, session.user, group)) read_entry(*named, *accounts_, ids);
}

namespace {

struct Cached {
  std::string root;
  FileStamp smb, passwd, group;
  std::vector<std::pair<std::string, FileStamp>> included;  // host paths smb.conf's lists came from too
  std::shared_ptr<const ShareListTable> lists;
  std::shared_ptr<const AccountTables> tables;  // the root's account files
  std::shared_ptr<const AccessSnapshot> snapshot;
};

std::mutex g_cache_mutex;
Cached g_cache;

}  // namespace

Result<std::shared_ptr<const AccessSnapshot>> access_snapshot() {
  const std::string root = frame::appliance_root();
  const bool system = root.empty();
  const std::string smb_host = frame::host_path(paths::kSmbConfLink);
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const FileStamp smb = FileStamp::of(smb_host, now);
  const FileStamp passwd = FileStamp::of(frame::host_path(paths::kPasswd), now);
  const FileStamp group = FileStamp::of(frame::host_path(paths::kGroup), now);

  // The mutex guards only the copy in and the store out, never the reads
  // of the files: smb.conf's read waits for its lock, and a thread that
  // holds that lock must still be able to ask for access. Two threads that
  // both find the cache stale both read; either result is current.
  Cached prev;
  {
    std::lock_guard<std::mutex> hold(g_cache_mutex);
    prev = g_cache;
  }
  const bool reuse = g_reuse.load(std::memory_order_relaxed) && prev.root == root && prev.snapshot;
  const bool same_lists = reuse && prev.smb.settled && prev.smb == smb &&
                          std::all_of(prev.included.begin(), prev.included.end(), [&](const auto &file) {
                            return file.second.settled && FileStamp::of(file.first, now) == file.second;
                          });
  const bool same_accounts = reuse && prev.passwd.settled && prev.group.settled && prev.passwd == passwd &&
                             prev.group == group;
  if (same_lists && same_accounts) return prev.snapshot;

  Cached next;
  next.root = root;
  next.smb = smb;
  next.passwd = passwd;
  next.group = group;
  if (same_lists) {
    next.lists = prev.lists;
    next.included = prev.included;
  } else {
    auto text = conf::read_text_if_present(paths::kSmbConfLink, {.names = conf::Case::kInsensitive});
    if (!text) return text.status();
    // Each included file is stamped before it is read, as smb.conf is, and
    // read once however many lines include it.
    std::unordered_map<std::string, std::optional<std::string>> texts;
    // A file that is there but cannot be read fails the lookup, as smb.conf
    // does: leaving it out could leave out a deny.
    const auto read_included = [&](const std::string &logical) -> Result<std::optional<std::string_view>> {
      const std::string host = frame::host_path(logical);
      auto [it, first] = texts.try_emplace(host);
      if (first) {
        next.included.emplace_back(host, FileStamp::of(host, now));
        auto included = frame::read_whole_file(host);
        if (!included) {
          // Samba opens a folder as a file that ends at once: it includes
          // nothing and reads on.
          struct stat st {};
          if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return included.status();
          included = std::optional<std::string>(std::string());
        }
        it->second = std::move(*included);
      }
      if (!it->second) return std::optional<std::string_view>();
      return std::optional<std::string_view>(*it->second);
    };
    // No smb.conf: no share has a list.
    auto lists = ShareListTable::parse(text->value_or(std::string()), read_included);
    if (!lists) return lists.status();
    next.lists = std::make_shared<const ShareListTable>(std::move(*lists));
  }
  if (same_accounts) {
    next.tables = prev.tables;
  } else if (auto tables = AccountTables::load(frame::host_path(paths::kPasswd), frame::host_path(paths::kGroup))) {
    next.tables = std::move(*tables);
  } else if (!system) {
    return tables.status();
  }
  // On the system root the directory's accounts change without any file
  // changing: names the files lack are asked for on every call.
  auto snapshot = std::make_shared<AccessSnapshot>();
  snapshot->lists_ = next.lists;
  if (system) snapshot->accounts_ = std::make_shared<const SystemAccounts>(next.tables);
  else snapshot->accounts_ = next.tables;
  snapshot->memoize_ = !system;
  next.snapshot = std::move(snapshot);
  std::shared_ptr<const AccessSnapshot> out = next.snapshot;
  std::lock_guard<std::mutex> hold(g_cache_mutex);
  g_cache = std::move(next);
  return out;
}

void set_access_reuse(bool reuse) { g_reuse.store(reuse, std::memory_order_relaxed); }

}  // namespace nas::shares
