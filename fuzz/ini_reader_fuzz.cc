// libFuzzer target of the INI engine: any bytes are read without a fault,
// and every edit keeps the promises the writers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/ini.h"

namespace {

using nas::conf::Case;

void require(bool condition) {
  if (!condition) std::abort();
}

// The edit is in order, within the text, and applies.
std::string applied(std::string_view text, const nas::conf::Edit &edit) {
  std::size_t pos = 0;
  for (const nas::conf::Splice &s : edit) {
    require(s.begin >= pos && s.end >= s.begin && s.end <= text.size());
    pos = s.end;
  }
  return nas::conf::apply(text, edit);
}

// Every field of the text but those of `section`.`key`, in order.
std::string other_fields(std::string_view text, std::string_view section, std::string_view key, Case mode) {
  std::string out;
  nas::conf::visit(text, [&](const nas::conf::Entry &e) {
    if (e.is_header) return;
    if (nas::conf::names_equal(e.section, section, mode) && nas::conf::names_equal(e.key, key, mode)) return;
    out.append(e.section).append("\x01").append(e.key).append("\x01").append(e.value).append("\x02");
  });
  return out;
}

void check_edits(std::string_view text, std::string_view section, std::string_view key, Case mode) {
  const std::string value = "fuzz value";
  auto set = nas::conf::edit_set(text, section, key, value, mode);
  if (set) {
    const std::string after = applied(text, *set);
    require(nas::conf::find_value(after, section, key, mode) == std::string_view(value));
    // A line added at the end comes after the line feed a last line lacks
    // and the empty lines that end a run open there; each of them takes a
    // mark off a value that ends in more than one, as Samba reads it too.
    std::size_t feeds = 0;
    if (std::string_view(after).starts_with(text))
      while (text.size() + feeds < after.size() && after[text.size() + feeds] == '\n') ++feeds;
    const std::string baseline = std::string(text) + std::string(feeds, '\n');
    require(other_fields(after, section, key, mode) == other_fields(baseline, section, key, mode));
    if (!nas::conf::trim(section).empty()) {
      bool listed = false;
      for (const std::string &name : nas::conf::section_names(after, mode))
        listed = listed || nas::conf::names_equal(name, nas::conf::trim(section), mode);
      require(listed);
    }
  }
  auto removed = nas::conf::edit_remove_field(text, section, key, mode);
  if (removed) {
    const std::string after = applied(text, *removed);
    require(!nas::conf::find_value(after, section, key, mode).has_value());
    require(other_fields(after, section, key, mode) == other_fields(text, section, key, mode));
  }
  auto gone = nas::conf::edit_remove_section(text, section, mode);
  if (gone) {
    const std::string after = applied(text, *gone);
    for (const std::string &name : nas::conf::section_names(after, mode))
      require(!nas::conf::names_equal(name, nas::conf::trim(section), mode));
  }
}

// The lookups that jump from header to header agree with a walk over
// every entry of the text.
void check_lookups(std::string_view text, std::string_view section, std::string_view key, Case mode) {
  const std::string_view want_section = nas::conf::trim(section);
  const std::string_view want_key = nas::conf::trim(key);
  std::optional<std::string> last_value;  // a continued value is only lent for the call
  bool header_seen = false;
  std::vector<std::string> headers;
  nas::conf::visit(text, [&](const nas::conf::Entry &e) {
    const bool here = nas::conf::names_equal(e.section, want_section, mode);
    if (e.is_header) {
      header_seen = header_seen || here;
      bool listed = e.section.empty();
      for (const std::string &h : headers) listed = listed || nas::conf::names_equal(h, e.section, mode);
      if (!listed) headers.emplace_back(e.section);
    } else if (here && nas::conf::names_equal(e.key, want_key, mode)) {
      last_value = e.value;
    }
  });
  require(nas::conf::find_value(text, section, key, mode) == last_value);
  require(nas::conf::has_section(text, section, mode) == header_seen);
  require(nas::conf::section_names(text, mode) == headers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  for (Case mode : {Case::kSensitive, Case::kInsensitive}) {
    const auto names = nas::conf::section_names(text, mode);
    // Edit a section and a field that the input names, and ones it does not.
    std::string key = "path";  // a continued key is only lent for the call
    nas::conf::visit(text, [&](const nas::conf::Entry &e) {
      if (!e.is_header && nas::conf::check_key(e.key).is_ok()) key = e.key;
    });
    const std::string last = names.empty() ? "" : names.back();
    for (std::string_view section : {std::string_view(last), std::string_view(""), std::string_view("new section")}) {
      if (!nas::conf::check_section(section).is_ok()) continue;
      check_lookups(text, section, key, mode);
      check_edits(text, section, key, mode);
    }
  }
  return 0;
}
