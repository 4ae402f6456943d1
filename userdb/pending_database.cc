#include "userdb/pending_database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "frame/atomic_file.h"
#include "frame/real_path.h"
#include "frame/unique_fd.h"

namespace nas::userdb {

Result<PendingDatabase> PendingDatabase::create(const std::string &final_path) {
  const std::string base = final_path.substr(final_path.rfind('/') + 1);
  std::string temp = frame::dir_name(final_path) + "/." + base + ".XXXXXX";
  UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) return Status(errno == ENOMEM ? NAS_ERR_NO_MEMORY : NAS_ERR_DB);
  PendingDatabase pending(final_path, std::move(temp));
  // The mode SQLite gives a database it creates itself.
  if (::fchmod(fd.get(), 0644) != 0) return Status(NAS_ERR_DB);
  return pending;
}

PendingDatabase::PendingDatabase(PendingDatabase &&other) noexcept
    : final_path_(std::move(other.final_path_)), temp_path_(std::exchange(other.temp_path_, {})) {}

PendingDatabase::~PendingDatabase() { discard(); }

void PendingDatabase::discard() {
  if (temp_path_.empty()) return;
  ::unlink(temp_path_.c_str());
  ::unlink((temp_path_ + "-journal").c_str());
  temp_path_.clear();
}

Status PendingDatabase::publish() {
  // link() fails on an existing name where rename() would replace it.
  const bool linked = ::link(temp_path_.c_str(), final_path_.c_str()) == 0;
  const int err = errno;
  discard();
  if (!linked && err != EEXIST) return Status(NAS_ERR_DB);
  if (linked && !frame::sync_directory(frame::dir_name(final_path_))) return Status(NAS_ERR_DB);
  return Status::ok();
}

}  // namespace nas::userdb
