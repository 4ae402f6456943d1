// A small ordered JSON value for the CLI's replies, printed either as one
// JSON object per line (--json) or as readable "key: value" text.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace nas::cli {

class Json {
 public:
  using Members = std::vector<std::pair<std::string, Json>>;
  using Elements = std::vector<Json>;

  Json() : value_(nullptr) {}
  Json(const char *s) : value_(std::string(s)) {}          // NOLINT
  Json(std::string s) : value_(std::move(s)) {}            // NOLINT
  Json(long long n) : value_(n) {}                         // NOLINT
  Json(int n) : value_(static_cast<long long>(n)) {}       // NOLINT
  Json(bool b) : value_(b) {}                              // NOLINT
  static Json object() { Json j; j.value_ = Members{}; return j; }
  static Json array() { Json j; j.value_ = Elements{}; return j; }

  // Adds a member to an object / an element to an array.
  Json &set(std::string key, Json value);
  Json &push(Json value);

  std::string dump() const;
  // Indented "key: value" lines; arrays of scalars on one line.
  std::string text(int indent = 0) const;

 private:
  void dump_to(std::string &out) const;
  bool scalar_array() const;
  std::variant<std::nullptr_t, bool, long long, std::string, Members, Elements> value_;
};

}  // namespace nas::cli
