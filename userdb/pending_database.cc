#include "userdb/pending_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "frame/atomic_file.h"
#include "frame/random_name.h"
#include "frame/real_path.h"
#include "frame/unique_fd.h"

namespace nas::userdb {

namespace {

constexpr mode_t kDatabaseMode = 0644;
constexpr int kTempAttempts = 64;
constexpr std::size_t kSuffixLength = 6;  // the "XXXXXX" of the temporary's name

}  // namespace

Result<PendingDatabase> PendingDatabase::create(const std::string &final_path) {
  // Every name is made before the file: from then on nothing may throw
  // until the file has an owner that removes it.
  const std::string base = final_path.substr(final_path.rfind('/') + 1);
  std::string dir = frame::dir_name(final_path);
  std::string temp = dir + "/." + base + ".XXXXXX";
  std::string journal = temp + "-journal";
  std::string final_copy = final_path;
  std::string final_journal = final_path + "-journal";
  std::string final_wal = final_path + "-wal";
  // Created with the mode SQLite gives a database it creates itself, 0644
  // less the process's umask (mkstemp's fixed 0600, widened afterwards,
  // would ignore a umask that keeps the file private).
  UniqueFd fd;
  for (int attempt = 0; attempt < kTempAttempts && !fd; ++attempt) {
    frame::fill_random_name(temp.data() + temp.size() - kSuffixLength, kSuffixLength);
    fd.reset(::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kDatabaseMode));
    if (!fd && errno != EEXIST) break;
  }
  if (!fd) return Status(errno == ENOMEM ? NAS_ERR_NO_MEMORY : NAS_ERR_DB);
  journal.replace(0, temp.size(), temp);  // the same length: no allocation
  return PendingDatabase(std::move(final_copy), std::move(final_journal), std::move(final_wal), std::move(dir),
                         std::move(temp), std::move(journal));
}

PendingDatabase::PendingDatabase(PendingDatabase &&other) noexcept
    : final_path_(std::move(other.final_path_)),
      final_journal_(std::move(other.final_journal_)),
      final_wal_(std::move(other.final_wal_)),
      dir_(std::move(other.dir_)),
      temp_path_(std::exchange(other.temp_path_, {})),
      journal_path_(std::move(other.journal_path_)) {}

PendingDatabase::~PendingDatabase() { discard(); }

// Runs in the destructor, also after a lack of memory: it allocates nothing.
void PendingDatabase::discard() {
  if (temp_path_.empty()) return;
  ::unlink(temp_path_.c_str());
  ::unlink(journal_path_.c_str());
  temp_path_.clear();
}

Status PendingDatabase::publish() {
  // link() fails on an existing name where rename() would replace it.
  const bool linked = ::link(temp_path_.c_str(), final_path_.c_str()) == 0;
  const int err = errno;
  if (linked) {
    // SQLite takes a journal or log beside a database's name for the
    // database's own and, when it next reads, rolls the file back to the
    // journal's pages or forward by the log. Any found here were left by an
    // earlier file of this name: one of ours would need the write lock that
    // the caller holds.
    ::unlink(final_journal_.c_str());
    ::unlink(final_wal_.c_str());
  }
  discard();
  if (!linked && err != EEXIST) return Status(NAS_ERR_DB);
  if (linked && !frame::sync_directory(dir_)) return Status(NAS_ERR_DB);
  return Status::ok();
}

}  // namespace nas::userdb
