// The user and group database: its creation from the account files, the
// id lookup of an add, and the operations on /etc/config/user_group.db.
#include <kelvix/userdb.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/sandbox_test.h"
#include "tests/userdb/userdb_test_support.h"

namespace nas::testing {
namespace {

// The tests here exercise the user and group database and the profile calls built on it, inside a
// sandbox tree whose real paths come from host(). Most create the database with
// Init_User_Group_DB, because the other operations answer NAS_ERR_DB and create nothing while it
// is absent. Results are checked on two sides: the code a call returns, and the stored rows read
// back through a separate Peer connection. Listings of the config folder, taken before and after,
// show whether a call left extra files. Tests about processes competing for the database fork
// children that all start at one signal.
constexpr char kDb[] = "/etc/config/user_group.db";

using Rows = std::vector<std::vector<std::string>>;

// rows() opens a new Peer for each call and drops it on return, so a check sees what is committed
// in the file at that moment and no connection of the fixture outlives it. That matters here,
// because tests delete the database and create it again under the same name.
class UserGroupDbTest : public SandboxTest {
 protected:
  Rows rows(const std::string &sql) {
    Peer peer(host(kDb));
    return peer.rows(sql);
  }
  // The result includes names that begin with a dot, so a hidden temporary file would show up in a
  // comparison too. A folder that cannot be opened gives an empty set, the same as an empty
  // folder.
  std::set<std::string> config_files() {
    std::set<std::string> names;
    if (DIR *d = ::opendir(host("/etc/config").c_str())) {
      while (const dirent *e = ::readdir(d)) names.insert(e->d_name);
      ::closedir(d);
    }
    names.erase(".");
    names.erase("..");
    return names;
  }
};

// Runs `body(i)` for i in [0, count) in that many child processes, all
// started at once (they wait for a pipe to close), and returns what each
// returned (a NAS code, 0 for success), or -1000 for a child that did not
// exit normally.
std::vector<int> run_together(int count, const std::function<int(int)> &body) {
  // Nothing is ever written to this pipe: it serves only as a starting signal. A read returns at
  // end of file once every copy of the write end is closed, so each child must close the copy it
  // inherited, or it would hold itself back for good. The parent closes its copy after the last
  // fork, which lets all children go together.
  int start[2];
  // The vector has full length even when nothing could be started. Callers loop over the codes and
  // compare each one, so an empty vector would let them pass without a single check.
  if (::pipe(start) != 0) return std::vector<int>(static_cast<std::size_t>(count), -1000);
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(start[1]);
      // The byte is never filled, as the read ends at end of file. The child then leaves by _exit,
      // which runs no destructors or exit handlers of the test process it was copied from.
      char byte;
      (void)!::read(start[0], &byte, 1);
      ::_exit(-body(i));
    }
    // A failed fork is recorded as well, as -1, so that the position of each code still matches
    // its index i.
    children.push_back(pid);
  }
  ::close(start[0]);
  ::close(start[1]);
  std::vector<int> codes;
  for (pid_t pid : children) {
    int status = 0;
    // The check on pid comes first for a reason: waitpid(-1) would wait for any child and take the
    // status of another entry. A child killed by a signal fails WIFEXITED and is reported as
    // -1000.
    const bool exited = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
    // An exit status carries only eight bits and no sign, so the child negates its code and this
    // line negates it back: -52 leaves as 52 and returns as -52. Codes from 0 down to -255 survive
    // the trip, and -1000 lies outside that range, so it cannot be confused with one of them.
    codes.push_back(exited ? -WEXITSTATUS(status) : -1000);
  }
  return codes;
}

// The account files are replaced by lines on both sides of each visibility limit, and the tables
// are then compared in full, so an account that should be hidden fails the test just as a missing
// one does.
TEST_F(UserGroupDbTest, InitFillsTheDatabaseWithTheVisibleAccounts) {
  const std::string long_name(100, 'L');
  // Ids 99, 65534 and 100000 must not appear among the users, while 0, 500 and 99999 must. Alice's
  // comment field is kept up to its first comma, the comments "pdc" and "both" give an empty full
  // name, and the line without fields is skipped without failing the creation.
  write("/etc/passwd",
        "admin:x:0:0:administrator:/share/homes/admin:/bin/sh\n"
        "httpdusr:x:99:0:web server:/tmp:/bin/false\n"
        "alice:x:500:100:Alice Liddell,Room 1,555-1234:/share/homes/alice:/bin/sh\n"
        "dom1:x:1000:100:pdc:/tmp:/bin/false\n"
        "dom2:x:1001:100:both:/tmp:/bin/false\n"
        "long:x:1002:100:" + long_name + ":/tmp:/bin/false\n"
        "edge:x:99999:100::/tmp:/bin/false\n"
        "far:x:100000:100:Far Away:/tmp:/bin/false\n"
        "guest:x:65534:65534:guest:/tmp:/bin/false\n"
        "broken line without fields\n");
  // Groups do not share the upper limit of users: 200000 is listed here, though user 100000 is
  // not. Ids 50 and 65534 stay hidden.
  write("/etc/group",
        "administrators:x:0:admin\n"
        "sys:x:50:\n"
        "everyone:x:100:admin,alice\n"
        "big:x:200000:\n"
        "guest:x:65534:guest\n");
  // The listing is taken after the account files are written and before the database exists, so
  // the only difference allowed later is user_group.db itself.
  const std::set<std::string> before = config_files();
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);

  EXPECT_EQ(rows("SELECT table_name, table_version, misc FROM TABLE_VERSION"),
            (Rows{{"address books table", "0.9.2", ""}}));
  EXPECT_EQ(rows("SELECT uid, FN, N, EMAIL, NOTE, TEL FROM USER_INFO ORDER BY id"),
            (Rows{{"0", "admin", "administrator", "", "", ""},
                  {"500", "alice", "Alice Liddell", "", "", ""},
                  {"1000", "dom1", "", "", "", ""},
                  {"1001", "dom2", "", "", "", ""},
                  {"1002", "long", long_name.substr(0, 79), "", "", ""},
                  {"99999", "edge", "", "", "", ""}}));
  EXPECT_EQ(rows("SELECT uid, FN, N FROM GROUP_INFO ORDER BY id"),
            (Rows{{"0", "administrators", ""}, {"100", "everyone", ""}, {"200000", "big", ""}}));
  EXPECT_EQ(Check_Address_Book_DB(kDb), NAS_OK);

  struct stat st;
  ASSERT_EQ(::stat(host(kDb).c_str(), &st), 0);
  // The exact value relies on a umask that takes none of these bits away: with 022, 0644 & ~022 is
  // still 0644, whereas 077 would leave 0600.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  std::set<std::string> expected = before;
  expected.insert("user_group.db");
  EXPECT_EQ(config_files(), expected) << "no temporary or journal file is left";
}

// A full name longer than the 79 bytes a new row keeps is cut before the
// character that would not fit whole: a row never ends in part of a UTF-8
// character (which every reader would show as a broken one). Text that is
// not UTF-8 is cut at the byte.
TEST_F(UserGroupDbTest, InitCutsALongFullNameAtACharacter) {
  auto times = [](int n, const std::string &s) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char *user;
    std::string full_name;
    std::string stored;
  };
  // The limit of 79 bytes falls differently in each case. Forty two-byte characters make 80 bytes,
  // and 39 of them (78) fit whole. In "exact", 1 + 26 * 3 = 79 fills the limit to the last byte
  // and only the "b" goes. In "four", the character would need bytes 78 to 81, so the text ends at
  // 77. In "latin", the byte e9 could begin a three-byte character, but no continuation byte
  // follows it, so the cut stays at 79.
  const std::vector<Case> cases = {
      {"two", times(40, "\xc3\xa9"), times(39, "\xc3\xa9")},
      {"three", times(27, "\xe2\x82\xac"), times(26, "\xe2\x82\xac")},
      {"exact", "a" + times(26, "\xe2\x82\xac") + "b", "a" + times(26, "\xe2\x82\xac")},
      {"four", std::string(77, 'a') + "\xf0\x9f\x98\x80", std::string(77, 'a')},
      {"latin", std::string(78, 'a') + "\xe9\xe9", std::string(78, 'a') + "\xe9"},
  };
  std::string passwd;
  int uid = 1000;
  // The ids run from 1000 to 1004, inside the visible range, so each case gets a row and can fail
  // only by its stored name.
  for (const Case &c : cases)
    passwd += std::string(c.user) + ":x:" + std::to_string(uid++) + ":100:" + c.full_name + ":/tmp:/bin/false\n";
  write("/etc/passwd", passwd);
  write("/etc/group", "everyone:x:100:\n");
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  for (const Case &c : cases)
    EXPECT_EQ(rows(std::string("SELECT N FROM USER_INFO WHERE FN = '") + c.user + "'"), (Rows{{c.stored}})) << c.user;
}

// The database gets the mode SQLite gives one it creates itself (an
// address book): 0644 less the umask, so a umask that keeps files private
// keeps this one private too.
TEST_F(UserGroupDbTest, InitGivesTheModeOfADatabaseSqliteCreates) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    // The umask belongs to the whole process. It is put back before the first ASSERT, because a
    // failed ASSERT returns from the test at once and would leave the changed mask to the tests
    // that follow.
    const mode_t old_mask = ::umask(mask);
    const int init = Init_User_Group_DB();
    const int book = Address_Book_DB_Create_Tbl("/etc/config/book.db");
    ::umask(old_mask);
    ASSERT_EQ(init, NAS_OK) << mask;
    ASSERT_EQ(book, NAS_OK) << mask;
    struct stat db {}, by_sqlite {};
    ASSERT_EQ(::stat(host(kDb).c_str(), &db), 0) << mask;
    ASSERT_EQ(::stat(host("/etc/config/book.db").c_str(), &by_sqlite), 0) << mask;
    // For the three masks the expected modes are 0644, 0600 and 0644. The next check compares with
    // the address book made under the same mask, so the two ways of creating a database are held
    // to each other as well as to the number.
    EXPECT_EQ(db.st_mode & 07777, 0644u & ~mask) << mask;
    EXPECT_EQ(db.st_mode & 07777, by_sqlite.st_mode & 07777) << mask;
    // Both files must go before the next round. An existing database is left alone by the
    // creation, so it would keep the mode it got under the previous mask.
    ASSERT_EQ(::unlink(host(kDb).c_str()), 0);
    ASSERT_EQ(::unlink(host("/etc/config/book.db").c_str()), 0);
  }
}

TEST_F(UserGroupDbTest, InitLeavesAnExistingFileAlone) {
  struct Case {
    const char *label;
    std::string content;  // empty: a dangling symbolic link
  };
  // The content is built from a real database with an added version row of 0.9.1. The inner block
  // ends the Peer before the file is read, so the bytes are taken with no connection of this test
  // still open on it.
  std::string old_db;
  {
    ASSERT_EQ(Address_Book_DB_Create_Tbl("/etc/config/old.db"), NAS_OK);
    Peer peer(host("/etc/config/old.db"));
    ASSERT_EQ(peer.exec("INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.1', '')"), SQLITE_OK);
  }
  old_db = read("/etc/config/old.db");
  const Case cases[] = {
      {"older version", old_db},
      {"not a database", "junk junk junk"},
      {"empty file", std::string()},
  };
  // Success is expected even for content SQLite could not open: what counts is that the name is
  // taken, not what the file holds. The comparison covers all bytes, so an upgrade or repair in
  // place would fail it. The empty content makes a file of zero bytes, and the dangling link is
  // tried after the loop.
  for (const Case &c : cases) {
    write(kDb, c.content);
    EXPECT_EQ(Init_User_Group_DB(), NAS_OK) << c.label;
    EXPECT_EQ(read(kDb), c.content) << c.label;
    ::unlink(host(kDb).c_str());
  }
  // The link's name is taken although its target does not exist. A creation that followed the link
  // would make missing.db in the same folder, which is what the last check looks for.
  ASSERT_EQ(::symlink("missing.db", host(kDb).c_str()), 0);
  EXPECT_EQ(Init_User_Group_DB(), NAS_OK) << "dangling link";
  EXPECT_FALSE(exists("/etc/config/missing.db")) << "dangling link";
}

// A writer that died in a transaction leaves its rollback journal or
// write-ahead log beside the database. When the database file is then
// deleted and made again, what was left belongs to the old file: the new
// one must not be rolled back or rolled forward by it.
TEST_F(UserGroupDbTest, InitIgnoresWhatADeletedDatabaseLeftBehind) {
  struct Case {
    const char *label;
    const char *crashed_write;  // run by a child that then dies
    const char *left_over;      // the file it leaves
  };
  // Each statement is chosen to leave its file behind. With a cache of one page, 300 rows with
  // notes of 500 bytes (about 150,000 bytes) cannot stay in memory, so SQLite writes pages to the
  // database before any commit and needs the journal to undo them. In WAL mode the update is
  // committed to the log, and only a checkpoint, normally done when the last connection closes,
  // would move it into the database.
  const Case cases[] = {
      {"rollback journal",
       "PRAGMA cache_size = 1; BEGIN;"
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
       " INSERT INTO USER_INFO (uid, FN, NOTE) SELECT 1000 + i, 'u' || i, printf('%.500c', 'x') FROM n;",
       "user_group.db-journal"},
      {"write-ahead log", "PRAGMA journal_mode = WAL; UPDATE USER_INFO SET N = 'in the log';",
       "user_group.db-wal"},
  };
  const Rows fresh = {{"admin", "administrator"}, {"alice", "Alice"}, {"bob", "Bob"}, {"carol", "Carol"}};
  for (const Case &c : cases) {
    ASSERT_EQ(Init_User_Group_DB(), NAS_OK) << c.label;
    // The old database is made to differ from a new one: bob is gone and each full name is "old".
    // If anything of the old file were applied to the new one, the comparison with the fresh rows
    // could show it.
    ASSERT_EQ(Peer(host(kDb)).exec("DELETE FROM USER_INFO WHERE FN = 'bob'; UPDATE USER_INFO SET N = 'old'"),
              SQLITE_OK)
        << c.label;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The connection is opened after the fork, since a SQLite connection must not be carried
      // into a child process. _exit then skips the Peer's destructor, so the connection is never
      // closed in the orderly way that would remove the file under test.
      Peer peer(host(kDb));
      ::_exit(peer.exec(c.crashed_write) == SQLITE_OK ? 0 : 1);  // no rollback, no checkpoint
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid) << c.label;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.label;
    // This guards the test itself: without a file left behind, the checks below would pass and
    // prove nothing.
    ASSERT_TRUE(config_files().count(c.left_over)) << c.label;
    ASSERT_EQ(::unlink(host(kDb).c_str()), 0) << c.label;

    ASSERT_EQ(Init_User_Group_DB(), NAS_OK) << c.label;
    // The count goes through the library and the rows below through a Peer, so the new database is
    // opened by both. SQLite looks for a journal or log when it reads a database, so either
    // opening could have brought old content back.
    EXPECT_EQ(User_Group_DB_Query_Count(1, 0, 0, 0), 4) << c.label;
    EXPECT_EQ(rows("SELECT FN, N FROM USER_INFO ORDER BY id"), fresh) << c.label;
    EXPECT_EQ(rows("PRAGMA integrity_check"), (Rows{{"ok"}})) << c.label;
    EXPECT_FALSE(config_files().count(c.left_over)) << c.label;
    ASSERT_EQ(::unlink(host(kDb).c_str()), 0) << c.label;
  }
}

TEST_F(UserGroupDbTest, InitWithoutItsFolderCreatesNothing) {
  ASSERT_EQ(std::system(("rm -rf " + host("/etc/config")).c_str()), 0);
  // The creation does not make the missing folder. The code is NAS_ERR_DB, in contrast to
  // NAS_ERR_DB_INSERT for an account file that is there but cannot be read.
  EXPECT_EQ(Init_User_Group_DB(), NAS_ERR_DB);
  EXPECT_FALSE(exists("/etc/config"));
}

// A missing passwd file counts as one without accounts: the user table exists and is empty, and
// the three sandbox groups are still written.
TEST_F(UserGroupDbTest, InitWithoutAPasswdFileStillWritesGroups) {
  ASSERT_EQ(::unlink(host("/etc/passwd").c_str()), 0);
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_INFO"), (Rows{{"0"}}));
  EXPECT_EQ(rows("SELECT group_concat(FN) FROM GROUP_INFO"), (Rows{{"administrators,everyone,staff"}}));
}

TEST_F(UserGroupDbTest, InitWithAnUnreadableAccountFilePublishesNothing) {
  const char *const files[] = {"/etc/passwd", "/etc/group"};
  const std::set<std::string> before = config_files();
  for (const char *file : files) {
    const std::string content = read(file);
    ASSERT_EQ(::unlink(host(file).c_str()), 0) << file;
    // A folder under the file's name makes reading fail for any user. Taking away permissions
    // would not do so when the tests run as root.
    ASSERT_EQ(::mkdir(host(file).c_str(), 0755), 0) << file;  // there, but not readable as a file
    EXPECT_EQ(Init_User_Group_DB(), NAS_ERR_DB_INSERT) << file;
    EXPECT_EQ(config_files(), before) << file << ": neither the database nor its temporary is left";
    ASSERT_EQ(::rmdir(host(file).c_str()), 0) << file;
    write(file, content);
  }
  // Creation works again once both files are restored. Had a failed attempt left a partly filled
  // database under the final name, this call would have kept it and reported success, so the row
  // count is checked as well.
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM GROUP_INFO"), (Rows{{"3"}}));
}

// One account file at a time in each state it can be in, the other as the
// sandbox has it. A file that open() does not find, a dangling link among
// them, holds no accounts; one that is there but cannot be read as a file
// leaves no database at all.
TEST_F(UserGroupDbTest, InitByTheStateOfEachAccountFile) {
  enum class State { kMissing, kDanglingLink, kLinkLoop, kFolder, kLinkToFolder };
  struct Case {
    const char *label;
    const char *file;
    State state;
    int expected;
    // A single row holds both lists. group_concat over an empty table yields NULL, which the Peer
    // shows as "<null>", so an empty table can be told from one with an empty name. Cases that
    // expect a failure leave this empty and never compare it.
    Rows names;  // the names of USER_INFO and GROUP_INFO of a new database
  };
  const std::string users = "admin,alice,bob,carol";
  const std::string groups = "administrators,everyone,staff";
  const Case cases[] = {
      {"passwd missing", "/etc/passwd", State::kMissing, NAS_OK, {{"<null>", groups}}},
      {"passwd a dangling link", "/etc/passwd", State::kDanglingLink, NAS_OK, {{"<null>", groups}}},
      {"passwd a link to itself", "/etc/passwd", State::kLinkLoop, NAS_ERR_DB_INSERT, {}},
      {"passwd a folder", "/etc/passwd", State::kFolder, NAS_ERR_DB_INSERT, {}},
      {"passwd a link to a folder", "/etc/passwd", State::kLinkToFolder, NAS_ERR_DB_INSERT, {}},
      {"group missing", "/etc/group", State::kMissing, NAS_OK, {{users, "<null>"}}},
      {"group a dangling link", "/etc/group", State::kDanglingLink, NAS_OK, {{users, "<null>"}}},
      {"group a link to itself", "/etc/group", State::kLinkLoop, NAS_ERR_DB_INSERT, {}},
      {"group a folder", "/etc/group", State::kFolder, NAS_ERR_DB_INSERT, {}},
      {"group a link to a folder", "/etc/group", State::kLinkToFolder, NAS_ERR_DB_INSERT, {}},
  };
  const std::set<std::string> before = config_files();
  std::set<std::string> with_db = before;
  with_db.insert("user_group.db");
  // The target folder lies outside /etc/config, so it does not disturb the listings of that
  // folder, and it is shared by the passwd and the group case.
  const std::string folder = host("/tmp/account-folder");
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  for (const Case &c : cases) {
    const std::string content = read(c.file);
    const std::string file = host(c.file);
    ASSERT_EQ(::unlink(file.c_str()), 0) << c.label;
    switch (c.state) {
      case State::kMissing:
        break;
      case State::kDanglingLink:
        ASSERT_EQ(::symlink("no-such-file", file.c_str()), 0) << c.label;
        break;
      case State::kLinkLoop:
        // The link names itself, so open() fails with too many levels of links and not with "no
        // such file". That is why it belongs with the unreadable files, unlike the dangling link.
        ASSERT_EQ(::symlink(file.c_str(), file.c_str()), 0) << c.label;
        break;
      case State::kFolder:
        ASSERT_EQ(::mkdir(file.c_str(), 0755), 0) << c.label;
        break;
      case State::kLinkToFolder:
        ASSERT_EQ(::symlink(folder.c_str(), file.c_str()), 0) << c.label;
        break;
    }
    EXPECT_EQ(Init_User_Group_DB(), c.expected) << c.label;
    if (c.expected == NAS_OK) {
      EXPECT_EQ(config_files(), with_db) << c.label << ": the database and nothing else";
      EXPECT_EQ(rows("SELECT (SELECT group_concat(FN) FROM USER_INFO), (SELECT group_concat(FN) FROM GROUP_INFO)"),
                c.names)
          << c.label;
      // The next case needs the name free: with the database still there, the creation would leave
      // it as it is and the old rows would be compared.
      ASSERT_EQ(::unlink(host(kDb).c_str()), 0) << c.label;
    } else {
      EXPECT_EQ(config_files(), before) << c.label << ": neither the database nor its temporary is left";
    }
    if (c.state != State::kMissing) {
      ASSERT_EQ(std::remove(file.c_str()), 0) << c.label;
    }
    write(c.file, content);
  }
}

// Eight processes create the database at the same moment. Those that come second must also report
// success, and the single version row and the single set of users show that their work was not
// added to the first one's.
TEST_F(UserGroupDbTest, ConcurrentInitsMakeOneDatabase) {
  constexpr int kProcesses = 8;
  for (int code : run_together(kProcesses, [](int) { return Init_User_Group_DB(); })) EXPECT_EQ(code, NAS_OK);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM TABLE_VERSION"), (Rows{{"1"}}));
  EXPECT_EQ(rows("SELECT group_concat(FN) FROM USER_INFO"), (Rows{{"admin,alice,bob,carol"}}));
}

// The rows of alice and staff are deleted first, so that adding them again has to take the id from
// the account files. An id of -1 asks for that lookup, and any other id is stored without
// comparing it with an account, as ghost with 7 shows.
TEST_F(UserGroupDbTest, AddLooksUpAMissingId) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  ASSERT_EQ(User_Group_DB_Delete_Info("alice", 1), NAS_OK);
  ASSERT_EQ(User_Group_DB_Delete_Info("staff", 2), NAS_OK);
  struct Case {
    const char *label;
    int type;
    const char *name;
    long long uid;
    int expected;
    long long stored_uid;
  };
  const Case cases[] = {
      {"user looked up", 1, "alice", -1, NAS_OK, 500},
      {"user in another case", 1, "BOB", -1, NAS_OK, 501},
      {"group looked up", 2, "staff", -1, NAS_OK, 101},
      {"given uid is kept", 1, "ghost", 7, NAS_OK, 7},
      {"unknown user", 1, "mallory", -1, -52, -1},
      {"unknown group", 2, "nogroup", -1, -52, -1},
      {"a group name is no user", 1, "staff", -1, -52, -1},
      {"type 3 needing a lookup", 3, "alice", -1, NAS_ERR_OUT_OF_RANGE, -1},
      {"type 3 with an id", 3, "alice", 5, NAS_ERR_OUT_OF_RANGE, 5},
  };
  for (const Case &c : cases) {
    Record r(c.type, c.name, c.uid);
    EXPECT_EQ(User_Group_DB_Add_Info(r.ptr()), c.expected) << c.label;
    // The id that was found is written back into the caller's record: alice goes in with -1 and
    // comes out with 500. A refused add leaves the record's id as it was, be it -1 or 5.
    EXPECT_EQ(r->uid, c.stored_uid) << c.label;
    if (c.expected == NAS_OK) {
      Record got;
      EXPECT_EQ(User_Group_DB_Query_By_Name(c.name, c.type, got.ptr()), NAS_OK) << c.label;
      EXPECT_EQ(got->uid, c.stored_uid) << c.label;
    }
  }
  // A refused lookup must not leave a row with the id -1 behind. The name staff is included
  // because it exists as a group only.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_INFO WHERE FN IN ('mallory', 'staff')"), (Rows{{"0"}}));
  EXPECT_EQ(User_Group_DB_Add_Info(nullptr), NAS_ERR_INVALID);
}

TEST_F(UserGroupDbTest, OperationsOnTheDatabase) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  for (int i = 0; i < 40; ++i) {
    Record r(1, "user" + std::to_string(i), 1000 + i);
    ASSERT_EQ(User_Group_DB_Add_Info(r.ptr()), NAS_OK) << i;
  }
  // admin, alice, bob, carol, then the 40.
  EXPECT_EQ(User_Group_DB_Query_Count(1, 0, 0, 0), 44);
  EXPECT_EQ(User_Group_DB_Query_Count(2, 0, 0, 0), 3);
  EXPECT_EQ(User_Group_DB_Query_Count(1, 0, 1, 2), NAS_ERR_ILLEGAL_NAME) << "nonzero start";
  EXPECT_EQ(User_Group_DB_Query_Count(1, 2, 0, 0), NAS_ERR_INVALID);
  EXPECT_EQ(User_Group_DB_Query_Count(0, 0, 0, 0), NAS_ERR_OUT_OF_RANGE);

  std::vector<std::string> names;
  // The lambda captures nothing, so it converts to the plain function pointer the query takes, and
  // the vector travels through the argument pointer instead. Column 2 of a listed row is the name,
  // after the row id and the uid.
  auto collect = [](void *arg, int, char **values, char **) {
    static_cast<std::vector<std::string> *>(arg)->push_back(values[2]);
    return 0;
  };
  // The range includes its start and excludes its end, so 10 to 30 gives 20 rows. Counting from 0,
  // the four sandbox users hold positions 0 to 3 and user0 is at 4, which puts user6 at position
  // 10.
  EXPECT_EQ(User_Group_DB_Query(collect, 1, 0, 10, 30, &names), NAS_OK);
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "user6");  // the eleventh row
  // The callback only appends, so the names of the previous listing must be dropped before the
  // next count. A range of 0 to 0 below means all rows.
  names.clear();
  EXPECT_EQ(User_Group_DB_Query(collect, 1, 1, 0, 0, &names), NAS_OK);
  EXPECT_EQ(names.size(), 44u);
  EXPECT_EQ(User_Group_DB_Query(collect, 1, 2, 0, 0, &names), NAS_ERR_INVALID);
  EXPECT_EQ(User_Group_DB_Query(collect, 1, 0, 30, 10, &names), NAS_ERR_INVALID);
  EXPECT_EQ(User_Group_DB_Query(collect, 5, 0, 0, 0, &names), NAS_ERR_OUT_OF_RANGE);

  // The two calls treat a missing row differently: an update reports an error, while a delete
  // succeeds, as the row is gone either way. The final count of 43 is therefore 44 less alice
  // alone.
  Record ghost(1, "ghost", 1);
  EXPECT_EQ(User_Group_DB_Update_Info(ghost.ptr()), NAS_ERR_DB_UPDATE);
  EXPECT_EQ(User_Group_DB_Delete_Info("ghost", 1), NAS_OK);
  // The row is loaded into the record first, so the update carries her other values with it. The
  // full name is read back afterwards to show that changing the telephone did not clear it.
  Record alice;
  ASSERT_EQ(User_Group_DB_Query_By_Name("alice", 1, alice.ptr()), NAS_OK);
  alice.set(&Address_Book_Info::TEL, "555");
  EXPECT_EQ(User_Group_DB_Update_Info(alice.ptr()), NAS_OK);
  EXPECT_EQ(rows("SELECT TEL, N FROM USER_INFO WHERE FN = 'alice'"), (Rows{{"555", "Alice"}}));
  EXPECT_EQ(User_Group_DB_Delete_Info("alice", 1), NAS_OK);
  Record gone;
  EXPECT_EQ(User_Group_DB_Query_By_Name("alice", 1, gone.ptr()), NAS_ERR_ILLEGAL_NAME);
  EXPECT_EQ(User_Group_DB_Query_Count(1, 0, 0, 0), 43);
  EXPECT_EQ(User_Group_DB_Delete_Info(nullptr, 1), NAS_ERR_INVALID);
  EXPECT_EQ(User_Group_DB_Query_By_Name(nullptr, 1, gone.ptr()), NAS_ERR_INVALID);
  EXPECT_EQ(User_Group_DB_Update_Info(nullptr), NAS_ERR_INVALID);
}

// A partial update writes the named columns only; every refused call
// writes nothing.
TEST_F(UserGroupDbTest, UpdateColumnsSetsOnlyTheNamedColumns) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  ASSERT_EQ(Set_System_User_Email_Ex("alice", "alice@example.com"), NAS_OK);
  const std::string select = "SELECT uid, N, TEL, EMAIL, NOTE FROM USER_INFO WHERE FN = 'alice'";
  ASSERT_EQ(rows(select), (Rows{{"500", "Alice", "", "alice@example.com", ""}}));

  // The record holds values that must not reach the row: the uid 777 and the email are set but not
  // named in the first call, so 500 and the old address stay. Naming TEL twice is accepted.
  Record change(1, "alice", 777);
  change.set(&Address_Book_Info::N, "Alice L.");
  change.set(&Address_Book_Info::TEL, "555");
  change.set(&Address_Book_Info::EMAIL, "not written");
  const char *const names[] = {"TEL", "N", "TEL"};
  EXPECT_EQ(User_Group_DB_Update_Columns(change.ptr(), names, 3), NAS_OK);
  EXPECT_EQ(rows(select), (Rows{{"500", "Alice L.", "555", "alice@example.com", ""}}));
  // The uid is written only now that it is named. NOTE is null in the record, so the row gets an
  // empty text, while the record itself keeps its null.
  const char *const uid_and_note[] = {"uid", "NOTE"};
  EXPECT_EQ(User_Group_DB_Update_Columns(change.ptr(), uid_and_note, 2), NAS_OK);
  EXPECT_EQ(rows(select), (Rows{{"777", "Alice L.", "555", "alice@example.com", ""}}))
      << "a null text field stores the empty text";
  EXPECT_EQ(change.get(&Address_Book_Info::NOTE), "<null>") << "the record is not changed";

  const Rows after = rows(select);
  Record ghost(1, "ghost", 1);
  Record nameless(1, "", 1);
  // Copying a null text over the old one releases the old block and returns null, which gives a
  // record whose name is null and not merely empty.
  nameless->FN = Address_Book_DB_Copy(nameless->FN, nullptr);
  struct Refused {
    const char *label;
    const Address_Book_Info *record;
    const char *const *columns;
    int count;
    int expected;
  };
  const char *const tel[] = {"TEL"};
  const char *const with_null[] = {"TEL", nullptr};
  const char *const fn[] = {"FN"};
  const char *const id[] = {"id"};
  const char *const lower[] = {"tel"};
  const char *const unknown[] = {"TEL", "PHONE"};
  // The names are matched exactly, including their case. The key and the row id are refused
  // although both are columns of the table, and one bad name refuses the whole call even when a
  // valid one comes before it.
  const Refused refused[] = {
      {"null record", nullptr, tel, 1, NAS_ERR_INVALID},
      {"null FN", nameless.ptr(), tel, 1, NAS_ERR_INVALID},
      {"null columns", change.ptr(), nullptr, 1, NAS_ERR_INVALID},
      {"no column", change.ptr(), tel, 0, NAS_ERR_INVALID},
      {"negative count", change.ptr(), tel, -1, NAS_ERR_INVALID},
      {"null name", change.ptr(), with_null, 2, NAS_ERR_INVALID},
      {"the key", change.ptr(), fn, 1, NAS_ERR_INVALID},
      {"the row id", change.ptr(), id, 1, NAS_ERR_INVALID},
      {"another case", change.ptr(), lower, 1, NAS_ERR_INVALID},
      {"an unknown name after a known one", change.ptr(), unknown, 2, NAS_ERR_INVALID},
      {"no such row", ghost.ptr(), tel, 1, NAS_ERR_DB_UPDATE},
  };
  // The cases above point at this same record, so the type has to be 1 again before the loop.
  // Otherwise their outcome could be decided by the type and not by the argument each one is
  // about.
  change->type = 3;
  EXPECT_EQ(User_Group_DB_Update_Columns(change.ptr(), tel, 1), NAS_ERR_OUT_OF_RANGE) << "type";
  change->type = 1;
  for (const Refused &c : refused) {
    EXPECT_EQ(User_Group_DB_Update_Columns(c.record, c.columns, c.count), c.expected) << c.label;
    EXPECT_EQ(rows(select), after) << c.label;
  }

  // The record's uid of 1 is not named and so is not stored: the group keeps 101. The type alone
  // selects the table, and alice's row is compared again to show that the user table was not
  // touched.
  Record staff(2, "staff", 1);
  staff.set(&Address_Book_Info::TEL, "556");
  EXPECT_EQ(User_Group_DB_Update_Columns(staff.ptr(), tel, 1), NAS_OK);
  EXPECT_EQ(rows("SELECT uid, TEL FROM GROUP_INFO WHERE FN = 'staff'"), (Rows{{"101", "556"}}));
  EXPECT_EQ(rows(select), after) << "a group's update";
}

// Neither a read nor a write may create the database on the way, since a file made like that would
// later be taken for a finished one and never be filled from the accounts. The getter still
// empties the caller's buffer when it fails.
TEST_F(UserGroupDbTest, BeforeInitNothingIsCreated) {
  char buf[8] = "xxxxxxx";
  Record r;
  EXPECT_EQ(User_Group_DB_Query_By_Name("alice", 1, r.ptr()), NAS_ERR_DB);
  EXPECT_EQ(Get_System_User_TEL_Ex("alice", buf, sizeof buf), NAS_ERR_DB);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(Set_System_User_Email_Ex("alice", "a@example.com"), NAS_ERR_DB);
  Record add(1, "alice");
  EXPECT_EQ(User_Group_DB_Add_Info(add.ptr()), NAS_ERR_DB);
  const char *const email[] = {"EMAIL"};
  EXPECT_EQ(User_Group_DB_Update_Columns(add.ptr(), email, 1), NAS_ERR_DB);
  EXPECT_EQ(User_Group_DB_Query_Count(1, 0, 0, 0), NAS_ERR_DB);
  EXPECT_FALSE(exists(kDb));
}

// The extended profile: each setter writes its column, each getter reads
// its own.
struct ProfileCase {
  const char *label;
  int (*set)(const char *, const char *);  // null: set through an update
  int (*get)(const char *, char *, uint32_t);
  const char *column;
  // A pointer to member lets one loop set whichever field a case is about, also for the items that
  // have no setter and are stored through a full update.
  char *Address_Book_Info::*field;
};

const ProfileCase kProfile[] = {
    {"full name", Set_System_User_Full_Name_Ex, Get_System_User_Full_Name_Ex, "N", &Address_Book_Info::N},
    {"email", Set_System_User_Email_Ex, Get_System_User_Email_Ex, "EMAIL", &Address_Book_Info::EMAIL},
    {"description", Set_System_User_Description_Ex, Get_System_User_Description_Ex, "NOTE",
     &Address_Book_Info::NOTE},
    {"telephone", nullptr, Get_System_User_TEL_Ex, "TEL", &Address_Book_Info::TEL},
    {"address", nullptr, Get_System_User_Address_Ex, "ADR", &Address_Book_Info::ADR},
    {"instant messaging", nullptr, Get_System_User_IM_Ex, "IM", &Address_Book_Info::IM},
};

TEST_F(UserGroupDbTest, ProfileItemsOfAUserWithARow) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  for (const ProfileCase &c : kProfile) {
    // The quote, the semicolon and the percent sign would each do damage if the value were pasted
    // into an SQL statement or used as a format string, so reading it back unchanged shows that it
    // is treated as data.
    const std::string value = std::string("it's the ") + c.label + "; 100%";
    if (c.set != nullptr) {
      ASSERT_EQ(c.set("alice", value.c_str()), NAS_OK) << c.label;
    } else {
      // The current row is loaded before one field is changed, so that writing the record back
      // keeps the items stored by the earlier rounds.
      Record r;
      ASSERT_EQ(User_Group_DB_Query_By_Name("alice", 1, r.ptr()), NAS_OK) << c.label;
      r.set(c.field, value);
      ASSERT_EQ(User_Group_DB_Update_Info(r.ptr()), NAS_OK) << c.label;
    }
    EXPECT_EQ(rows(std::string("SELECT ") + c.column + " FROM USER_INFO WHERE FN = 'alice'"), (Rows{{value}}))
        << c.label;
    char buf[64];
    EXPECT_EQ(c.get("alice", buf, sizeof buf), NAS_OK) << c.label;
    EXPECT_EQ(std::string(buf), value) << c.label;
    char small[5] = "zzzz";
    // The size counts the terminating zero: 4 leaves room for the three bytes "it'". Cutting the
    // text is not an error.
    EXPECT_EQ(c.get("alice", small, 4), NAS_OK) << c.label;
    EXPECT_STREQ(small, "it'") << c.label;
    char none[2] = "z";
    EXPECT_EQ(c.get("alice", none, 0), NAS_OK) << c.label;
    EXPECT_STREQ(none, "z") << c.label << ": size 0 writes nothing";
    EXPECT_EQ(c.get("alice", nullptr, 8), NAS_ERR_INVALID) << c.label;
    EXPECT_EQ(c.get(nullptr, buf, sizeof buf), NAS_ERR_INVALID) << c.label;
  }
  // Each item landed in its own column, and the row is still the one row.
  EXPECT_EQ(rows("SELECT COUNT(*), uid FROM USER_INFO WHERE FN = 'alice'"), (Rows{{"1", "500"}}));

  // A cut falls before a character that does not fit whole, not inside it.
  for (const ProfileCase &c : kProfile) {
    Record r;
    ASSERT_EQ(User_Group_DB_Query_By_Name("alice", 1, r.ptr()), NAS_OK) << c.label;
    // The text has four bytes, and the last character takes two of them. A size of 4 leaves three
    // bytes, which would split that character, so only "Zo" is returned, while 5 holds the text
    // and its terminator exactly.
    r.set(c.field, "Zo\xc3\xab");
    ASSERT_EQ(User_Group_DB_Update_Info(r.ptr()), NAS_OK) << c.label;
    char small[5] = "zzzz";
    EXPECT_EQ(c.get("alice", small, 4), NAS_OK) << c.label;
    EXPECT_STREQ(small, "Zo") << c.label;
    EXPECT_EQ(c.get("alice", small, 5), NAS_OK) << c.label;
    EXPECT_STREQ(small, "Zo\xc3\xab") << c.label;
  }
}

TEST_F(UserGroupDbTest, ProfileOfAUserWithoutARow) {
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  ASSERT_EQ(User_Group_DB_Delete_Info("alice", 1), NAS_OK);
  for (const ProfileCase &c : kProfile) {
    char buf[8] = "xxxxxxx";
    EXPECT_EQ(c.get("alice", buf, sizeof buf), NAS_ERR_ILLEGAL_NAME) << c.label;
    EXPECT_STREQ(buf, "") << c.label;
  }
  // With no row present, the setter adds one and takes the uid 500 from the account. The full name
  // stays empty, so an add made by a setter does not copy the name from the passwd file as the
  // creation does.
  ASSERT_EQ(Set_System_User_Email_Ex("alice", "alice@example.com"), NAS_OK);
  EXPECT_EQ(rows("SELECT uid, FN, EMAIL, N FROM USER_INFO WHERE FN = 'alice'"),
            (Rows{{"500", "alice", "alice@example.com", ""}}));
  // The second setter finds the row the first one added and updates it: there is still one row,
  // and the email is kept.
  ASSERT_EQ(Set_System_User_Full_Name_Ex("alice", "Alice L."), NAS_OK);
  EXPECT_EQ(rows("SELECT COUNT(*), N, EMAIL FROM USER_INFO WHERE FN = 'alice'"),
            (Rows{{"1", "Alice L.", "alice@example.com"}}));
  // A null value stores the empty text.
  ASSERT_EQ(Set_System_User_Full_Name_Ex("alice", nullptr), NAS_OK);
  EXPECT_EQ(rows("SELECT N FROM USER_INFO WHERE FN = 'alice'"), (Rows{{""}}));

  for (const ProfileCase &c : kProfile) {
    if (c.set == nullptr) continue;
    // A name without an account is refused with the code of the failed id lookup, so a setter
    // cannot create rows for unknown users.
    EXPECT_EQ(c.set("mallory", "x"), -52) << c.label;
    EXPECT_EQ(c.set(nullptr, "x"), NAS_ERR_INVALID) << c.label;
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_INFO WHERE FN = 'mallory'"), (Rows{{"0"}}));
}

// Two processes set different columns of the same user. If a setter read the whole row and wrote
// it back without holding the write lock in between, it could restore an older value of the
// other's column. If both found no row and both added one, the count would be 2.
TEST_F(UserGroupDbTest, ProfileSettersOfOneUserAtOnce) {
  constexpr int kSetsEach = 50;
  using Setter = int (*)(const char *, const char *);
  struct Writer {
    Setter set;
    const char *column;
  };
  const Writer writers[] = {{Set_System_User_Email_Ex, "EMAIL"}, {Set_System_User_Full_Name_Ex, "N"}};
  struct Row {
    const char *what;
    bool row_first;  // false: the user has no row when the setters start
  };
  const Row cases[] = {{"with a row", true}, {"without a row", false}};
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  for (const Row &c : cases) {
    // Each round starts by deleting the row, either the one from the creation or the one left by
    // the round before. Where a row is wanted, the description setter adds it again, and its
    // "kept" also shows that neither writer overwrites a third column.
    ASSERT_EQ(User_Group_DB_Delete_Info("alice", 1), NAS_OK) << c.what;
    if (c.row_first) {
      ASSERT_EQ(Set_System_User_Description_Ex("alice", "kept"), NAS_OK) << c.what;
    }
    const auto codes = run_together(static_cast<int>(std::size(writers)), [&](int i) {
      const Writer &w = writers[i];
      for (int k = 0; k < kSetsEach; ++k) {
        // The values are numbered, so the final row tells whether the last write of each process
        // survived: with 50 sets that is EMAIL49 and N49.
        const int rc = w.set("alice", (std::string(w.column) + std::to_string(k)).c_str());
        if (rc != NAS_OK) return rc;
      }
      return NAS_OK;
    });
    for (int code : codes) EXPECT_EQ(code, NAS_OK) << c.what << ": a setter failed with this code";
    const std::string last = std::to_string(kSetsEach - 1);
    // With one row, MAX simply returns that row's value. Using it beside COUNT keeps the result to
    // a single line even if there were two rows, and the count then shows the difference.
    EXPECT_EQ(rows("SELECT COUNT(*), MAX(EMAIL), MAX(N), MAX(NOTE) FROM USER_INFO WHERE FN = 'alice'"),
              (Rows{{"1", "EMAIL" + last, "N" + last, c.row_first ? "kept" : ""}}))
        << c.what;
  }
}

// The database is never created in this test: these getters read the passwd file directly. They
// also have error codes of their own, NAS_ERR_NO_USER and NAS_ERR_BAD_ARG, where the extended ones
// use NAS_ERR_ILLEGAL_NAME and NAS_ERR_INVALID.
TEST_F(UserGroupDbTest, ProfileItemsFromTheAccountFiles) {
  write("/etc/passwd",
        "alice:x:500:100:Alice Liddell,Room 1:/share/homes/alice:/bin/sh\n"
        "dom1:x:1000:100:pdc:/tmp:/bin/false\n"
        "dom2:x:1001:100:both:/tmp:/bin/false\n"
        "plain:x:1002:100::/tmp:/bin/false\n"
        "zoe:x:1005:100:Zo\xc3\xab:/tmp:/bin/false\n" +
            std::string(32, 'm') + ":x:1003:100:Longest:/tmp:/bin/sh\n" + std::string(33, 'n') +
            ":x:1004:100:Too Long:/tmp:/bin/sh\n");
  // The cases store only pointers to these names, so the strings must be named variables that live
  // as long as the table.
  const std::string longest(32, 'm'), too_long(33, 'n');
  using Getter = int (*)(const char *, char *, int);
  struct Case {
    const char *label;
    Getter get;
    const char *user;
    int size;
    int expected;
    const char *text;  // null: buffer untouched
  };
  // Sizes include the terminator, so 6 holds "Alice" exactly. Names are matched without regard to
  // case. A name of 32 bytes is still found, while one of 33 is reported as no user although its
  // line is in the file. Email and description succeed with an empty text for a known user.
  const Case cases[] = {
      {"full name", Get_System_User_Full_Name, "alice", 64, NAS_OK, "Alice Liddell"},
      {"full name, other case", Get_System_User_Full_Name, "ALICE", 64, NAS_OK, "Alice Liddell"},
      {"full name cut", Get_System_User_Full_Name, "alice", 6, NAS_OK, "Alice"},
      {"full name cut before a character", Get_System_User_Full_Name, "zoe", 4, NAS_OK, "Zo"},
      {"full name of the same size whole", Get_System_User_Full_Name, "zoe", 5, NAS_OK, "Zo\xc3\xab"},
      {"domain origin pdc", Get_System_User_Full_Name, "dom1", 64, NAS_OK, ""},
      {"domain origin both", Get_System_User_Full_Name, "dom2", 64, NAS_OK, ""},
      {"empty comment", Get_System_User_Full_Name, "plain", 64, NAS_OK, ""},
      {"email", Get_System_User_Email, "alice", 64, NAS_OK, ""},
      {"description", Get_System_User_Description, "alice", 64, NAS_OK, ""},
      {"unknown user", Get_System_User_Full_Name, "mallory", 64, NAS_ERR_NO_USER, nullptr},
      {"unknown user email", Get_System_User_Email, "mallory", 64, NAS_ERR_NO_USER, nullptr},
      {"size 0", Get_System_User_Full_Name, "alice", 0, NAS_ERR_BAD_ARG, nullptr},
      {"null user", Get_System_User_Full_Name, nullptr, 64, NAS_ERR_BAD_ARG, nullptr},
      {"name of 32 bytes", Get_System_User_Full_Name, longest.c_str(), 64, NAS_OK, "Longest"},
      {"name past 32 bytes is no user", Get_System_User_Full_Name, too_long.c_str(), 64, NAS_ERR_NO_USER, nullptr},
  };
  for (const Case &c : cases) {
    char buf[64] = "untouched";
    EXPECT_EQ(c.get(c.user, buf, c.size), c.expected) << c.label;
    // A call that fails leaves the buffer as it was, whereas the extended getters empty it when
    // they find no row.
    EXPECT_STREQ(buf, c.text != nullptr ? c.text : "untouched") << c.label;
  }
  char buf[8];
  EXPECT_EQ(Get_System_User_Full_Name("alice", nullptr, 8), NAS_ERR_BAD_ARG);
  // Without the file the answer is NAS_ERR_FAIL and not NAS_ERR_NO_USER, so a caller can tell a
  // missing account file from a missing account.
  ASSERT_EQ(::unlink(host("/etc/passwd").c_str()), 0);
  EXPECT_EQ(Get_System_User_Full_Name("alice", buf, sizeof buf), NAS_ERR_FAIL);
}

TEST_F(UserGroupDbTest, ManyWritersAtOnce) {
  constexpr int kProcesses = 8;
  constexpr int kRowsEach = 200;
  ASSERT_EQ(Init_User_Group_DB(), NAS_OK);
  const auto codes = run_together(kProcesses, [](int p) {
    for (int i = 0; i < kRowsEach; ++i) {
      // Names and ids differ across all processes: the ids run from 10000 to 10000 + 7 * 200 + 199
      // = 11599. Each of the 1600 adds can therefore be counted, and each carries its id, so no
      // account lookup is involved.
      Record r(1, "w" + std::to_string(p) + "_" + std::to_string(i), 10000 + p * kRowsEach + i);
      const int rc = User_Group_DB_Add_Info(r.ptr());
      if (rc != NAS_OK) return rc;
    }
    return NAS_OK;
  });
  for (int code : codes) EXPECT_EQ(code, NAS_OK) << "a writer failed with this code";
  // The total shows that no add reported as successful was lost while the writers competed for the
  // lock. No sandbox user begins with w, so the pattern counts these rows alone, and the distinct
  // ids below rule out a row stored twice in place of another.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM USER_INFO WHERE FN LIKE 'w%'"),
            (Rows{{std::to_string(kProcesses * kRowsEach)}}));
  EXPECT_EQ(rows("SELECT COUNT(DISTINCT uid) FROM USER_INFO WHERE FN LIKE 'w%'"),
            (Rows{{std::to_string(kProcesses * kRowsEach)}}));
}

}  // namespace
}  // namespace nas::testing
