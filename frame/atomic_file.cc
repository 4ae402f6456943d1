#include "frame/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>
#include <utility>

#include "frame/random_name.h"
#include "frame/real_path.h"

namespace nas::frame {

namespace {

constexpr std::size_t kFlushThreshold = 1 << 16;
// Content written beyond this since the last hand-off is given to the
// kernel's writeback at once.
constexpr std::size_t kWritebackChunk = 1 << 18;
constexpr int kTempAttempts = 64;
constexpr std::size_t kSuffixLength = 8;

// Temporaries are named "." + base name + ".tmp." + suffix, in the real
// file's folder: the sweep below removes every name of that form, so the
// form must be one that nobody gives a file of their own (".smb.conf.2026"
// is an administrator's copy).
std::string temp_prefix(const std::string &base) { return "." + base + ".tmp."; }

std::string random_suffix() {
  std::string out(kSuffixLength, '\0');
  fill_random_name(out.data(), out.size());
  return out;
}

}  // namespace

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool sync_directory(const std::string &dir) {
  UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return false;
  return ::fsync(fd.get()) == 0;
}

Result<AtomicFile> AtomicFile::begin(const std::string &host_path, mode_t new_mode) {
  auto real = resolve_real_path(host_path);
  if (!real) return real.status();
  const std::string dir = dir_name(*real);
  const std::string base = real->substr(real->rfind('/') + 1);

  struct stat old {};
  const bool exists = ::stat(real->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return status_from_errno(errno, NAS_ERR_OPEN);
  // Only a regular file can be replaced: a rename over a folder fails at
  // commit, after a caller may have committed other files with it.
  if (exists && !S_ISREG(old.st_mode)) return Status(NAS_ERR_OPEN);

  for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
    std::string temp = dir + "/" + temp_prefix(base) + random_suffix();
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return status_from_errno(errno, NAS_ERR_OPEN);
    }
    // Moved, not copied: from the open on nothing may throw before the
    // temporary has an owner that removes it.
    AtomicFile file(std::move(*real), std::move(temp), std::move(fd));
    const mode_t mode = exists ? (old.st_mode & 07777) : new_mode;
    bool ok = ::fchmod(file.fd_.get(), mode) == 0;
    if (ok && exists) {
      struct stat mine {};
      ok = ::fstat(file.fd_.get(), &mine) == 0;
      if (ok && (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid))
        ok = ::fchown(file.fd_.get(), old.st_uid, old.st_gid) == 0;
    }
    if (!ok) return status_from_errno(errno, NAS_ERR_FAIL);  // file's destructor removes it
    return file;
  }
  return Status(NAS_ERR_OPEN);
}

AtomicFile::AtomicFile(AtomicFile &&other) noexcept
    : real_path_(std::move(other.real_path_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      fd_(std::move(other.fd_)),
      pending_(std::move(other.pending_)),
      written_(other.written_),
      handed_off_(other.handed_off_),
      failed_(other.failed_) {}

AtomicFile::~AtomicFile() { abandon(); }

void AtomicFile::abandon() {
  fd_.reset();
  if (!temp_path_.empty()) ::unlink(temp_path_.c_str());
  temp_path_.clear();
}

Status AtomicFile::write_through(std::string_view data) {
  if (failed_ || !fd_) return Status(NAS_ERR_FAIL);
  if (!write_all(fd_.get(), data)) {
    failed_ = true;
    return status_from_errno(errno, NAS_ERR_FAIL);
  }
  written_ += data.size();
  // Starting the writeback of a large file while the rest of it is still
  // being produced lets the device work alongside the caller, so commit's
  // fsync waits only for the tail.
  if (written_ - handed_off_ >= kWritebackChunk) hand_off();
  return Status::ok();
}

void AtomicFile::hand_off() {
  // A hint: fsync still makes the content durable and reports any I/O
  // error, so its result is not needed.
  (void)::sync_file_range(fd_.get(), static_cast<off_t>(handed_off_), static_cast<off_t>(written_ - handed_off_),
                          SYNC_FILE_RANGE_WRITE);
  handed_off_ = written_;
}

Status AtomicFile::flush_pending() {
  NAS_RETURN_IF_ERROR(write_through(pending_));
  pending_.clear();
  return Status::ok();
}

Status AtomicFile::write_out() {
  NAS_RETURN_IF_ERROR(flush_pending());
  // Blocks are given to delayed-allocation data only at writeback: without
  // it the first fsync's journal commit would not carry this temporary's
  // blocks, and its own fsync would need a commit of its own.
  if (written_ > handed_off_) hand_off();
  return Status::ok();
}

Status AtomicFile::write(std::string_view data) {
  // Content after prepare() (which closed the temporary) would never reach
  // the file: refusing it keeps commit() from putting a shorter file in place.
  if (!fd_) failed_ = true;
  if (failed_) return Status(NAS_ERR_FAIL);
  if (pending_.size() + data.size() < kFlushThreshold) {
    pending_.append(data);
    return Status::ok();
  }
  // A large piece goes straight to the file rather than through a copy.
  NAS_RETURN_IF_ERROR(flush_pending());
  return write_through(data);
}

Status AtomicFile::prepare() {
  if (!fd_ && !failed_) return Status::ok();  // prepared already
  Status st = flush_pending();  // fails at once after a failed step, which abandons below
  if (st.is_ok() && ::fsync(fd_.get()) != 0) st = status_from_errno(errno, NAS_ERR_FAIL);
  if (st.is_ok() && fd_.close() != 0) st = status_from_errno(errno, NAS_ERR_FAIL);
  if (!st.is_ok()) {
    failed_ = true;
    abandon();
    return st;
  }
  return Status::ok();
}

Status AtomicFile::commit(FolderSync folder_sync) {
  NAS_RETURN_IF_ERROR(prepare());
  if (temp_path_.empty()) return Status(NAS_ERR_FAIL);  // committed already
  // Named before the rename: once the new content is in place, a lack of
  // memory must not turn the replacement into a reported failure.
  const std::string dir = folder_sync == FolderSync::kNow ? dir_name(real_path_) : std::string();
  if (::rename(temp_path_.c_str(), real_path_.c_str()) != 0) {
    const Status st = status_from_errno(errno, NAS_ERR_FAIL);
    failed_ = true;
    abandon();
    return st;
  }
  temp_path_.clear();
  // The new name is in place; an fsync failure of the folder only weakens
  // durability across a crash, but it is still reported, always as
  // NAS_ERR_FAIL: a lack of kernel memory to open the folder must not read
  // as NAS_ERR_NO_MEMORY, which says that nothing was changed.
  if (folder_sync == FolderSync::kNow && !sync_directory(dir)) return Status(NAS_ERR_FAIL);
  return Status::ok();
}

void remove_stale_temporaries(const std::string &real_path) {
  const std::string dir = dir_name(real_path);
  const std::string prefix = temp_prefix(real_path.substr(real_path.rfind('/') + 1));
  UniqueDir d(::opendir(dir.c_str()));
  if (!d) return;
  while (const dirent *e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name.size() != prefix.size() + kSuffixLength || name.substr(0, prefix.size()) != prefix) continue;
    if (name.find_first_not_of(kRandomNameAlphabet, prefix.size()) != std::string_view::npos) continue;
    (void)::unlinkat(::dirfd(d.get()), e->d_name, 0);
  }
}

Status write_file_atomically(const std::string &host_path, std::string_view content, mode_t new_mode) {
  auto file = AtomicFile::begin(host_path, new_mode);
  if (!file) return file.status();
  NAS_RETURN_IF_ERROR(file->write(content));
  return file->commit();
}

}  // namespace nas::frame
