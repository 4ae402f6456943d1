// A private temporary file under the appliance root, removed when the
// handle goes: where a tool's output is collected before it is used.
#pragma once

#include <string>
#include <string_view>

#include "frame/status.h"
#include "frame/unique_fd.h"

namespace nas::frame {

class TempFile {
 public:
  // Creates "<logical_prefix>XXXXXX" (random suffix) with O_EXCL and mode
  // 0600. NAS_ERR_OPEN when it cannot be created.
  static Result<TempFile> create(std::string_view logical_prefix);

  TempFile(TempFile &&other) noexcept;
  TempFile &operator=(TempFile &&) = delete;
  TempFile(const TempFile &) = delete;
  TempFile &operator=(const TempFile &) = delete;
  ~TempFile();

  // The logical path, for the runner and other root-relative callers.
  const std::string &logical() const { return logical_; }
  // The whole content as it is now. NAS_ERR_FAIL when it cannot be read.
  Result<std::string> read_all() const;

 private:
  TempFile(std::string logical, std::string host, UniqueFd fd)
      : logical_(std::move(logical)), host_(std::move(host)), fd_(std::move(fd)) {}

  std::string logical_;
  std::string host_;
  UniqueFd fd_;
};

}  // namespace nas::frame
