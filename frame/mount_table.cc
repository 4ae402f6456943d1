#include "frame/mount_table.h"

#include "frame/appliance_root.h"
#include "frame/line_reader.h"
#include "frame/paths.h"

namespace nas::frame {

namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// One blank-separated word of a mount-table line, escapes decoded.
std::string decode_word(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\' && i + 3 < word.size() && is_octal(word[i + 1]) && is_octal(word[i + 2]) &&
        is_octal(word[i + 3])) {
      out += static_cast<char>((word[i + 1] - '0') * 64 + (word[i + 2] - '0') * 8 + (word[i + 3] - '0'));
      i += 3;
    } else {
      out += word[i];
    }
  }
  return out;
}

// Splits off the next word of `line` at blanks.
std::string_view next_word(std::string_view &line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) {
    line = {};
    return {};
  }
  const std::size_t end = line.find_first_of(" \t", start);
  const std::string_view word = line.substr(start, end == std::string_view::npos ? end : end - start);
  line = end == std::string_view::npos ? std::string_view() : line.substr(end);
  return word;
}

}  // namespace

Result<std::vector<MountEntry>> read_mount_table() {
  std::vector<MountEntry> table;
  auto reader = LineReader::open(host_path(paths::kProcMounts));
  if (!reader) {
    if (reader.code() == NAS_ERR_NOT_EXIST) return table;
    return failure_as(reader.status(), NAS_ERR_FAIL);
  }
  for (std::string_view line; reader->next(line);) {
    const std::string_view device = next_word(line);
    const std::string_view mount_point = next_word(line);
    const std::string_view fs_type = next_word(line);
    if (fs_type.empty()) continue;
    table.push_back({decode_word(device), decode_word(mount_point), decode_word(fs_type)});
  }
  NAS_RETURN_IF_ERROR(reader->status());
  return table;
}

const MountEntry *mounted_at(const std::vector<MountEntry> &table, std::string_view mount_point) {
  for (auto it = table.rbegin(); it != table.rend(); ++it)
    if (it->mount_point == mount_point) return &*it;
  return nullptr;
}

const MountEntry *mount_of_device(const std::vector<MountEntry> &table, std::string_view device) {
  for (auto it = table.rbegin(); it != table.rend(); ++it)
    if (it->device == device) return &*it;
  return nullptr;
}

}  // namespace nas::frame
