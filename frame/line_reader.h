// Reading a text file line by line, lines of any length, the last one with
// or without its line feed.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "frame/status.h"
#include "frame/unique_fd.h"

namespace nas::frame {

class LineReader {
 public:
  // NAS_ERR_NOT_EXIST when the file is missing, NAS_ERR_OPEN when it
  // cannot be opened otherwise or is a named pipe or socket (refused at
  // once, never waited on).
  static Result<LineReader> open(const std::string &host_path);

  LineReader(LineReader &&other) noexcept;
  LineReader &operator=(LineReader &&) = delete;
  LineReader(const LineReader &) = delete;
  LineReader &operator=(const LineReader &) = delete;
  ~LineReader();

  // The next line without its line feed, valid until the next call; false
  // at the end of the file or on a read error (see status()).
  bool next(std::string_view &line);
  // After next() returned false: ok at the end of the file, else
  // NAS_ERR_FAIL (or NAS_ERR_NO_MEMORY).
  Status status() const { return status_; }

 private:
  explicit LineReader(UniqueFile file) : file_(std::move(file)) {}

  UniqueFile file_;
  char *buf_ = nullptr;  // grown by getline(), freed by the destructor
  std::size_t capacity_ = 0;
  Status status_;
};

}  // namespace nas::frame
