// A database file built under a temporary name beside its final one, so
// that it appears complete or not at all.
#pragma once

#include <string>

#include "frame/status.h"

namespace nas::userdb {

class PendingDatabase {
 public:
  // Creates an empty temporary file in the folder of `final_path`.
  // NAS_ERR_DB when it cannot be created.
  static Result<PendingDatabase> create(const std::string &final_path);

  PendingDatabase(PendingDatabase &&other) noexcept;
  PendingDatabase &operator=(PendingDatabase &&) = delete;
  PendingDatabase(const PendingDatabase &) = delete;
  PendingDatabase &operator=(const PendingDatabase &) = delete;
  // Removes the temporary unless it was published.
  ~PendingDatabase();

  const std::string &path() const { return temp_path_; }

  // Gives the finished file its final name, never replacing a file that
  // appeared there meanwhile (that one is kept and ours dropped).
  // The caller holds an exclusive transaction on the file: a rollback
  // journal or write-ahead log found beside the new name can then only be
  // one that an earlier, deleted file of that name left, and it is removed
  // before any other connection could play it into ours.
  // NAS_ERR_DB when the name cannot be made.
  Status publish();

 private:
  PendingDatabase(std::string final_path, std::string final_journal, std::string final_wal, std::string dir,
                  std::string temp_path, std::string journal_path)
      : final_path_(std::move(final_path)),
        final_journal_(std::move(final_journal)),
        final_wal_(std::move(final_wal)),
        dir_(std::move(dir)),
        temp_path_(std::move(temp_path)),
        journal_path_(std::move(journal_path)) {}
  void discard();

  std::string final_path_;
  std::string final_journal_;  // SQLite's rollback journal and write-ahead
  std::string final_wal_;      // log of the final name
  std::string dir_;  // the folder of both
  std::string temp_path_;
  std::string journal_path_;  // SQLite's rollback journal of the temporary
};

}  // namespace nas::userdb
