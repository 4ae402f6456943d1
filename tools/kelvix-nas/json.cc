#include "tools/kelvix-nas/json.h"

#include <cstdio>
#include <string_view>

#include "frame/buffer.h"

namespace nas::cli {

namespace {

// A JSON string of `s`. Text that is not UTF-8 (a Latin-1 comment, a
// tool's raw output) cannot stand in JSON as it is: each byte that starts
// no well-formed sequence becomes U+FFFD.
void quote(std::string &out, const std::string &s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t n = frame::utf8_sequence_length(std::string_view(s).substr(i));
      if (n == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(s, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char esc[8];
          std::snprintf(esc, sizeof esc, "\\u%04x", c);
          out += esc;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

}  // namespace

Json &Json::set(std::string key, Json value) {
  std::get<Members>(value_).emplace_back(std::move(key), std::move(value));
  return *this;
}

Json &Json::push(Json value) {
  std::get<Elements>(value_).push_back(std::move(value));
  return *this;
}

void Json::dump_to(std::string &out) const {
  if (std::holds_alternative<std::nullptr_t>(value_)) {
    out += "null";
  } else if (auto b = std::get_if<bool>(&value_)) {
    out += *b ? "true" : "false";
  } else if (auto n = std::get_if<long long>(&value_)) {
    out += std::to_string(*n);
  } else if (auto s = std::get_if<std::string>(&value_)) {
    quote(out, *s);
  } else if (auto m = std::get_if<Members>(&value_)) {
    out += '{';
    for (std::size_t i = 0; i < m->size(); ++i) {
      if (i) out += ',';
      quote(out, (*m)[i].first);
      out += ':';
      (*m)[i].second.dump_to(out);
    }
    out += '}';
  } else {
    const auto &a = std::get<Elements>(value_);
    out += '[';
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (i) out += ',';
      a[i].dump_to(out);
    }
    out += ']';
  }
}

std::string Json::dump() const {
  std::string out;
  dump_to(out);
  return out;
}

std::string Json::text(int indent) const {
  const std::string pad(static_cast<std::size_t>(indent), ' ');
  if (auto s = std::get_if<std::string>(&value_)) return *s;
  if (auto m = std::get_if<Members>(&value_)) {
    std::string out;
    for (const auto &[key, value] : *m) {
      const bool nested = std::holds_alternative<Members>(value.value_) ||
                          (std::holds_alternative<Elements>(value.value_) && !value.scalar_array());
      out += pad + key + ":" + (nested ? "\n" + value.text(indent + 2) : " " + value.text(indent + 2) + "\n");
    }
    return out;
  }
  if (auto a = std::get_if<Elements>(&value_)) {
    std::string out;
    if (scalar_array()) {
      for (std::size_t i = 0; i < a->size(); ++i) out += (i ? " " : "") + (*a)[i].text();
      return out;
    }
    for (const Json &e : *a) {
      out += e.text(indent);
      if (std::holds_alternative<Members>(e.value_)) out += "\n";
    }
    return out;
  }
  return dump();
}

bool Json::scalar_array() const {
  const auto *a = std::get_if<Elements>(&value_);
  if (!a) return false;
  for (const Json &e : *a)
    if (std::holds_alternative<Members>(e.value_) || std::holds_alternative<Elements>(e.value_)) return false;
  return true;
}

}  // namespace nas::cli
