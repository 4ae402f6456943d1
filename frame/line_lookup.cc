#include "frame/line_lookup.h"

#include "frame/line_reader.h"
#include "frame/string_field.h"

namespace nas::frame {

Result<std::optional<std::string>> find_line_by_field(const std::string &host_path, std::size_t n, char sep,
                                                      std::string_view key) {
  auto reader = LineReader::open(host_path);
  if (!reader) return failure_as(reader.status(), NAS_ERR_OPEN);
  for (std::string_view line; reader->next(line);) {
    const auto field = field_at(line, n, sep);
    if (field && *field == key) return std::optional<std::string>(std::string(line));
  }
  NAS_RETURN_IF_ERROR(reader->status());
  return std::optional<std::string>();
}

}  // namespace nas::frame
