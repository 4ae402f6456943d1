// Internal outcome types: Status (a result code) and Result<T> (a value or
// a code). Codes are the public NAS_* numbers, so the facade passes them on.
#pragma once

#include <kelvix/result.h>

#include <cerrno>
#include <optional>
#include <utility>

namespace nas {

class [[nodiscard]] Status {
 public:
  constexpr Status() = default;
  constexpr explicit Status(int code) : code_(code) {}
  static constexpr Status ok() { return Status(); }

  constexpr bool is_ok() const { return code_ == NAS_OK; }
  constexpr explicit operator bool() const { return is_ok(); }
  constexpr int code() const { return code_; }

 private:
  int code_ = NAS_OK;
};

// The one place where errno becomes a result code: an exhausted allocation
// is always NAS_ERR_NO_MEMORY, everything else the code of the failed step.
inline Status status_from_errno(int err, int step_code) {
  return Status(err == ENOMEM ? NAS_ERR_NO_MEMORY : step_code);
}

// A step's failure reported as `code`, except that an exhausted allocation
// stays NAS_ERR_NO_MEMORY; success passes through.
inline Status failure_as(const Status &st, int code) {
  return st.is_ok() || st.code() == NAS_ERR_NO_MEMORY ? st : Status(code);
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Status status) : status_(status) {}      // NOLINT: implicit by design

  bool is_ok() const { return value_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  Status status() const { return is_ok() ? Status::ok() : status_; }
  int code() const { return status().code(); }

  T &value() & { return *value_; }
  const T &value() const & { return *value_; }
  T &&value() && { return std::move(*value_); }
  T *operator->() { return &*value_; }
  const T *operator->() const { return &*value_; }
  T &operator*() & { return *value_; }
  const T &operator*() const & { return *value_; }

 private:
  std::optional<T> value_;
  Status status_{NAS_ERR_FAIL};
};

}  // namespace nas

// Propagates a failed Status from the current function.
#define NAS_RETURN_IF_ERROR(expr)              \
  do {                                         \
    ::nas::Status nas_status_ = (expr);        \
    if (!nas_status_.is_ok()) return nas_status_; \
  } while (0)
