#include "frame/name_list.h"

#include "frame/line_reader.h"
#include "frame/text_compare.h"

namespace nas::frame {

namespace {

std::string_view list_entry(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

Result<std::string> find_listed_name(const std::string &host_path, std::string_view name) {
  Result<LineReader> reader = LineReader::open(host_path);
  if (!reader) return Status(reader.code() == NAS_ERR_NOT_EXIST ? NAS_ERR_NO_USER : NAS_ERR_FAIL);
  if (name.empty() || name.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos)
    return Status(NAS_ERR_NO_USER);
  for (std::string_view line; reader->next(line);) {
    const std::string_view entry = list_entry(line);
    if (compare_ignoring_case(entry, name) == 0) return std::string(entry);
  }
  if (!reader->status()) return reader->status();
  return Status(NAS_ERR_NO_USER);
}

std::string name_list_from_output(std::string_view output, std::size_t &count) {
  std::string list;
  count = 0;
  while (!output.empty()) {
    const std::size_t end = output.find('\n');
    const std::string_view entry = list_entry(output.substr(0, end));
    output = end == std::string_view::npos ? std::string_view{} : output.substr(end + 1);
    if (entry.empty() || entry.find('\0') != std::string_view::npos) continue;
    list.append(entry);
    list += '\n';
    ++count;
  }
  return list;
}

}  // namespace nas::frame
