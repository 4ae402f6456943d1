// Atomic, durable replacement of a file.
//
// The new content goes to a unique temporary in the same folder as the real
// file (links followed, so a link stays a link), created with
// O_EXCL|O_NOFOLLOW|O_CLOEXEC, given the old file's mode and owner, fsynced
// (prepare) and renamed over the real path; then the folder is fsynced. Until the
// rename the old file is untouched, and the temporary is removed on every
// path that does not get that far.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "frame/status.h"
#include "frame/unique_fd.h"

namespace nas::frame {

class AtomicFile {
 public:
  // Starts the replacement of the file at `host_path`. A file that does not
  // exist yet is created with `new_mode`. NAS_ERR_OPEN when the real path
  // is something other than a regular file or when the temporary
  // cannot be created.
  static Result<AtomicFile> begin(const std::string &host_path, mode_t new_mode = 0644);

  AtomicFile(AtomicFile &&other) noexcept;
  AtomicFile &operator=(AtomicFile &&) = delete;
  AtomicFile(const AtomicFile &) = delete;
  AtomicFile &operator=(const AtomicFile &) = delete;
  ~AtomicFile();

  // Appends to the new content. Small pieces are only gathered here and
  // reach the temporary in prepare(). NAS_ERR_FAIL when the write fails (a
  // full disk), and for any write after prepare(); the replacement is then
  // abandoned.
  Status write(std::string_view data);

  // Hands what is still gathered to the temporary and starts its
  // writeback, without an fsync. A caller replacing several files writes
  // each out before preparing any: the first fsync's journal commit then
  // carries every temporary, and the later fsyncs have little left to wait
  // for. NAS_ERR_FAIL as write().
  Status write_out();

  // Makes the new content complete on disk: what is still gathered is
  // written, the temporary fsynced and closed, so that only the rename is
  // left to commit(). A caller replacing several files prepares each before
  // committing any: a full disk or an I/O error then shows while every old
  // file is still in place. Done once (later calls succeed at once after a
  // success, and fail after a failure); commit() does it when the caller
  // has not. NAS_ERR_FAIL on a failed
  // step: the temporary is then removed and the old file unchanged.
  Status prepare();

  // Whether commit() fsyncs the folder. kByCaller is for a caller that
  // commits a second file in the same folder right after and lets that
  // commit's folder fsync make both renames durable at once.
  enum class FolderSync { kNow, kByCaller };

  // Makes the new content the file: prepare() when not yet done, then the
  // rename. NAS_ERR_FAIL on a failed step: before the rename the old file
  // is then unchanged; when only the folder fsync (kNow) fails, the new
  // content is in place but its durability across a crash is not confirmed
  // (NAS_ERR_FAIL then whatever the cause, lack of memory included).
  Status commit(FolderSync folder_sync = FolderSync::kNow);
  // Whether commit() put the new content in place, also when it then
  // failed at the folder fsync: a caller must not undo such a change.
  bool replaced() const { return temp_path_.empty() && !failed_; }

  const std::string &real_path() const { return real_path_; }

 private:
  AtomicFile(std::string real_path, std::string temp_path, UniqueFd fd)
      : real_path_(std::move(real_path)), temp_path_(std::move(temp_path)), fd_(std::move(fd)) {}
  Status write_through(std::string_view data);
  Status flush_pending();
  // Starts the writeback of what was written since the last hand-off.
  void hand_off();
  void abandon();

  std::string real_path_;
  std::string temp_path_;
  UniqueFd fd_;
  std::string pending_;
  std::size_t written_ = 0;     // bytes in the temporary
  std::size_t handed_off_ = 0;  // of those, given to writeback
  bool failed_ = false;
};

// Removes the temporaries that replacements of `real_path` left behind when
// their process died before its commit. Only for a caller that holds the
// file's exclusive lock (file_lock.h), on a file whose writers all take it:
// a live writer's temporary would go too.
void remove_stale_temporaries(const std::string &real_path);

// Replaces the file at `host_path` with `content` in one atomic step.
Status write_file_atomically(const std::string &host_path, std::string_view content,
                             mode_t new_mode = 0644);

// Writes all of `data` to `fd`, retrying short writes and EINTR.
// Returns false with errno set on failure.
bool write_all(int fd, std::string_view data);

// fsyncs the folder `dir`. Returns false with errno set on failure.
bool sync_directory(const std::string &dir);

}  // namespace nas::frame
