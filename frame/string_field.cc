#include "frame/string_field.h"

namespace nas::frame {

namespace {

// Where field n (from 1) begins and ends in `text`.
struct FieldSpan {
  std::size_t begin;
  std::size_t end;
};

std::optional<FieldSpan> find_field(std::string_view text, std::size_t n, char sep) {
  if (n == 0 || text.empty()) return std::nullopt;
  std::size_t begin = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const std::size_t next = text.find(sep, begin);
    if (next == std::string_view::npos) return std::nullopt;
    begin = next + 1;
  }
  const std::size_t end = text.find(sep, begin);
  return FieldSpan{begin, end == std::string_view::npos ? text.size() : end};
}

}  // namespace

std::size_t field_count(std::string_view text, char sep) {
  if (text.empty()) return 0;
  std::size_t n = 1;
  for (char c : text) n += c == sep ? 1 : 0;
  return n;
}

std::optional<std::string_view> field_at(std::string_view text, std::size_t n, char sep) {
  const auto span = find_field(text, n, sep);
  if (!span) return std::nullopt;
  return text.substr(span->begin, span->end - span->begin);
}

Status set_field(std::string &text, std::size_t n, char sep, std::string_view value) {
  if (value.find(sep) != std::string_view::npos) return Status(NAS_ERR_BAD_ARG);
  const auto span = find_field(text, n, sep);
  if (!span) return Status(NAS_ERR_FAIL);
  text.replace(span->begin, span->end - span->begin, value);
  return Status::ok();
}

Status insert_field(std::string &text, std::size_t n, char sep, std::string_view value) {
  if (value.find(sep) != std::string_view::npos) return Status(NAS_ERR_BAD_ARG);
  const std::size_t count = field_count(text, sep);
  if (n == 0 || n > count + 1) return Status(NAS_ERR_FAIL);
  if (count == 0) {
    text.assign(value);
  } else if (n == count + 1) {
    text.reserve(text.size() + 1 + value.size());
    text += sep;
    text += value;
  } else {
    const std::size_t at = find_field(text, n, sep)->begin;
    std::string piece(value);
    piece += sep;
    text.insert(at, piece);
  }
  return Status::ok();
}

Status remove_field(std::string &text, std::size_t n, char sep) {
  const auto span = find_field(text, n, sep);
  if (!span) return Status(NAS_ERR_FAIL);
  if (span->end < text.size()) {
    text.erase(span->begin, span->end + 1 - span->begin);  // with the separator after it
  } else if (span->begin > 0) {
    text.erase(span->begin - 1);  // the last field, with the separator before it
  } else {
    text.clear();  // the only field
  }
  return Status::ok();
}

}  // namespace nas::frame
