#include "shares/share_section.h"

#include "frame/buffer.h"
#include "shares/share_name.h"

namespace nas::shares {

namespace {

bool breaks_line(std::string_view value) { return value.find_first_of("\r\n") != std::string_view::npos; }

// A terminated copy of a fixed text field; none when the field lacks its
// terminator.
template <std::size_t N>
std::optional<std::string> field_text(const char (&field)[N]) {
  const std::size_t len = frame::bounded_length(field, N);
  if (len == N) return std::nullopt;
  return std::string(field, len);
}

// A list name must stay one quoted entry of a comma list on one line.
Status list_name(const char *field, std::string &out) {
  const std::size_t len = frame::bounded_length(field, NAS_SHARE_USER_SIZE);
  if (len == NAS_SHARE_USER_SIZE) return Status(NAS_ERR_BAD_ARG);
  for (std::size_t i = 0; i < len; ++i) {
    const auto c = static_cast<unsigned char>(field[i]);
    if (c < 32 || c == 127 || c == '"' || c == ',') return Status(NAS_ERR_ILLEGAL_NAME);
  }
  out.assign(field, len);
  return Status::ok();
}

Status list_names(int32_t count, const char (*names)[NAS_SHARE_USER_SIZE], std::vector<std::string> &out) {
  if (count < 0 || (count > 0 && names == nullptr)) return Status(NAS_ERR_BAD_ARG);
  out.resize(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) NAS_RETURN_IF_ERROR(list_name(names[i], out[static_cast<std::size_t>(i)]));
  return Status::ok();
}

std::string quoted_list(const std::vector<std::string> &names) {
  std::string out;
  for (const std::string &n : names) {
    if (!out.empty()) out += ',';
    out += '"';
    out += n;
    out += '"';
  }
  return out;
}

const char *yes_no(bool b) { return b ? "yes" : "no"; }

}  // namespace

Result<NewShare> new_share_from_record(const NAS_SHARE_CREATE_INFO &info) {
  NewShare share;
  // A name that fills its field without a terminator is longer than 64
  // characters, before any trimming could bring it under.
  const std::size_t name_length = frame::bounded_length(info.name, sizeof info.name);
  if (name_length == sizeof info.name) return Status(NAS_ERR_ILLEGAL_NAME);
  share.name = trim_share_name(std::string_view(info.name, name_length));
  NAS_RETURN_IF_ERROR(check_share_name_legal(share.name));

  auto comment = field_text(info.comment);
  auto path = field_text(info.path);
  if (!comment || !path || breaks_line(*comment) || breaks_line(*path)) return Status(NAS_ERR_BAD_ARG);
  if (path->empty() || path->front() != '/') return Status(NAS_ERR_BAD_ARG);
  // smb.conf keeps no blank at the end of a value: the section would name
  // the folder without it, another folder than the one made here (perhaps
  // another share's).
  if (std::string_view(" \t\v\f").find(path->back()) != std::string_view::npos) return Status(NAS_ERR_BAD_ARG);
  share.comment = std::move(*comment);
  share.path = std::move(*path);

  const std::pair<std::string *, std::optional<std::string>> texts[] = {
      {&share.encryption, field_text(info.encryption)},
      {&share.snapsync_enc, field_text(info.snapsync_enc)},
      {&share.snapsync_alais, field_text(info.snapsync_alais)},
      {&share.encryption_status, field_text(info.encryption_status)},
      {&share.savekey, field_text(info.savekey)},
      {&share.encryption_timestamp, field_text(info.encryption_timestamp)},
  };
  for (const auto &[target, text] : texts) {
    if (!text || breaks_line(*text)) return Status(NAS_ERR_BAD_ARG);
    *target = *text;
  }

  NAS_RETURN_IF_ERROR(list_names(info.read_count, info.read_names, share.read_names));
  NAS_RETURN_IF_ERROR(list_names(info.write_count, info.write_names, share.write_names));

  share.hidden = info.hidden == 1;
  share.oplocks = info.oplocks == 1;
  share.ftp_write_only = info.ftp_write_only == 1;
  share.recycle_bin = info.recycle_bin == 1;
  share.recycle_bin_administrators_only = info.recycle_bin_administrators_only == 1;
  share.is_gx = info.is_gx == 1;
  share.vbox = info.vbox == 1;
  share.smb_encrypt_mode = info.smb_encrypt_mode;
  share.mangled_names_mode = info.mangled_names_mode;
  return share;
}

std::optional<std::string> snapshot_dir(const std::string &path, const std::string &name) {
  std::size_t third = std::string::npos;
  for (std::size_t pos = 0, seen = 0; (pos = path.find('/', pos)) != std::string::npos; ++pos)
    if (++seen == 3) {
      third = pos;
      break;
    }
  if (third == std::string::npos) return std::nullopt;
  return path.substr(0, third) + "/_.share/" + name + "/.snapshot";
}

std::vector<ShareKey> share_section_keys(const NewShare &s, const SectionFacts &facts) {
  std::vector<ShareKey> keys;
  keys.emplace_back("comment", s.comment);
  keys.emplace_back("path", s.path);
  keys.emplace_back("browsable", s.hidden ? "no" : "yes");
  keys.emplace_back("oplocks", yes_no(s.oplocks));
  keys.emplace_back("ftp write only", yes_no(s.ftp_write_only));
  keys.emplace_back("recycle bin", yes_no(s.recycle_bin));
  keys.emplace_back("recycle bin administrators only", yes_no(s.recycle_bin_administrators_only));
  keys.emplace_back("vbox", yes_no(s.vbox));
  if (s.is_gx) keys.emplace_back("is_gx", "yes");
  keys.emplace_back("public", "yes");
  keys.emplace_back("invalid users", "");
  const std::string read_list = quoted_list(s.read_names);
  const std::string write_list = quoted_list(s.write_names);
  keys.emplace_back("read list", read_list);
  keys.emplace_back("write list", write_list);
  std::string valid = "root";
  if (!read_list.empty()) valid += "," + read_list;
  if (!write_list.empty()) valid += "," + write_list;
  keys.emplace_back("valid users", std::move(valid));
  keys.emplace_back("inherit permissions", "yes");

  if (facts.snapshot_keys) {
    if (auto dir = snapshot_dir(s.path, s.name)) {
      keys.emplace_back("shadow:snapdir", std::move(*dir));
      keys.emplace_back("shadow:basedir", s.path);
      keys.emplace_back("shadow:sort", "desc");
      keys.emplace_back("shadow:format", "@GMT-%Y.%m.%d-%H:%M:%S");
    }
  }

  if (s.smb_encrypt_mode == NAS_SMB_ENCRYPT_MANDATORY) keys.emplace_back("smb encrypt", "mandatory");
  if (s.smb_encrypt_mode == NAS_SMB_ENCRYPT_DISABLED) keys.emplace_back("smb encrypt", "disabled");
  const std::pair<const char *, const std::string *> texts[] = {
      {"encryption", &s.encryption},         {"snapsync_enc", &s.snapsync_enc},
      {"snapsync_alais", &s.snapsync_alais}, {"encryption_status", &s.encryption_status},
      {"savekey", &s.savekey},               {"encryption_timestamp", &s.encryption_timestamp},
  };
  for (const auto &[key, value] : texts)
    if (!value->empty()) keys.emplace_back(key, *value);

  if (facts.check_valid) keys.emplace_back("streams_depot:check_valid", "yes");
  if (facts.strict_allocate) keys.emplace_back("strict allocate", "yes");
  if (facts.mangled_names) keys.emplace_back("mangled names", *facts.mangled_names);
  return keys;
}

}  // namespace nas::shares
