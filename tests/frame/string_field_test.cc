#include <kelvix/result.h>
#include <kelvix/string_field.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "frame/file_lock.h"
#include "tests/support/sandbox_test.h"

namespace {

constexpr char kUntouched[] = "untouched";

// ---------------------------------------------------------------- fields

struct GetCase {
  const char *name;
  const char *text;
  int field_no;
  char sep;
  int rc;
  const char *value;  // expected buffer (kUntouched when nothing is copied)
};

TEST(StringField, GetReadsOneFieldAndFailsPastTheLast) {
  const GetCase cases[] = {
      {"first", "alice,@staff,bob", 1, ',', NAS_OK, "alice"},
      {"middle", "alice,@staff,bob", 2, ',', NAS_OK, "@staff"},
      {"last", "alice,@staff,bob", 3, ',', NAS_OK, "bob"},
      {"past the last", "alice,@staff,bob", 4, ',', NAS_ERR_FAIL, kUntouched},
      {"far past the last", "alice,@staff,bob", 400, ',', NAS_ERR_FAIL, kUntouched},
      {"empty middle field", "a,,c", 2, ',', NAS_OK, ""},
      {"empty first field", ",a", 1, ',', NAS_OK, ""},
      {"empty last field", "a,", 2, ',', NAS_OK, ""},
      {"only separators", ",", 2, ',', NAS_OK, ""},
      {"empty text has no field", "", 1, ',', NAS_ERR_FAIL, kUntouched},
      {"colon list", "alice:x:500:100", 3, ':', NAS_OK, "500"},
      {"other separator is text", "alice:x:500", 1, ',', NAS_OK, "alice:x:500"},
      {"blanks are kept", " a , b ", 2, ',', NAS_OK, " b "},
      {"field zero", "a,b", 0, ',', NAS_ERR_BAD_ARG, kUntouched},
      {"negative field", "a,b", -1, ',', NAS_ERR_BAD_ARG, kUntouched},
      {"NUL separator", "a,b", 1, '\0', NAS_ERR_BAD_ARG, kUntouched},
  };
  for (const GetCase &c : cases) {
    char buf[32];
    std::strcpy(buf, kUntouched);
    EXPECT_EQ(Get_String_Field(c.text, c.field_no, c.sep, buf, sizeof buf), c.rc) << c.name;
    EXPECT_STREQ(buf, c.value) << c.name;
  }
  char buf[8] = "x";
  EXPECT_EQ(Get_String_Field(nullptr, 1, ',', buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_STREQ(buf, "x");
}

TEST(StringField, GetCutsToTheBufferAndTestsExistenceWithoutOne) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(Get_String_Field("administrators,b", 1, ',', buf, 4), NAS_OK);
  EXPECT_STREQ(buf, "adm");
  EXPECT_EQ(buf[4], '#') << "wrote past the size";
  EXPECT_EQ(Get_String_Field("ab,c", 1, ',', buf, 1), NAS_OK);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(Get_String_Field("ab,c", 2, ',', nullptr, 0), NAS_OK);
  EXPECT_EQ(Get_String_Field("ab,c", 3, ',', nullptr, 0), NAS_ERR_FAIL);
}

// A C caller may cut a text down to one of its fields in place, the
// buffer being the text itself: the copy must allow the overlap.
TEST(StringField, GetIntoTheTextItself) {
  struct Row {
    const char *text;
    int field_no;
    const char *field;
  };
  for (const Row &row : {Row{"a,bcdefghijklmnopqrstuvwxyz", 2, "bcdefghijklmnopqrstuvwxyz"},
                         Row{"abcdefghijklmnopqrstuvwxyz,b", 1, "abcdefghijklmnopqrstuvwxyz"}}) {
    char text[40];
    std::strcpy(text, row.text);
    EXPECT_EQ(Get_String_Field(text, row.field_no, ',', text, sizeof text), NAS_OK) << row.text;
    EXPECT_STREQ(text, row.field) << row.text;
  }
}

TEST(StringField, WalkingTheFieldsVisitsEachOnce) {
  const char *list = "\"alice\",@\"staff\",,bob";
  std::vector<std::string> seen;
  char buf[32];
  for (int i = 1; Get_String_Field(list, i, ',', buf, sizeof buf) == NAS_OK; ++i) seen.emplace_back(buf);
  EXPECT_EQ(seen, (std::vector<std::string>{"\"alice\"", "@\"staff\"", "", "bob"}));
}

// Set, Insert and Remove share the in-place contract; one table for all.
enum class Op { kSet, kInsert, kRemove };

struct EditCase {
  const char *name;
  Op op;
  const char *text;
  int field_no;
  char sep;
  const char *value;
  int size;  // capacity passed (0: the whole test buffer)
  int rc;
  const char *result;  // the text afterwards
};

int run_edit(const EditCase &c, char *text, int capacity) {
  const int size = c.size != 0 ? c.size : capacity;
  switch (c.op) {
    case Op::kSet: return Set_String_Field(text, c.field_no, c.sep, c.value, size);
    case Op::kInsert: return Insert_String_Field(text, c.field_no, c.sep, c.value, size);
    case Op::kRemove: return Remove_String_Field(text, c.field_no, c.sep);
  }
  return 1;
}

TEST(StringField, EditsChangeOneFieldOrNothing) {
  const EditCase cases[] = {
      {"set middle", Op::kSet, "a,b,c", 2, ',', "xyz", 0, NAS_OK, "a,xyz,c"},
      {"set first", Op::kSet, "a,b,c", 1, ',', "x", 0, NAS_OK, "x,b,c"},
      {"set last to empty", Op::kSet, "a,b,c", 3, ',', "", 0, NAS_OK, "a,b,"},
      {"set an empty field", Op::kSet, "a,,c", 2, ',', "b", 0, NAS_OK, "a,b,c"},
      {"set the only field empty", Op::kSet, "a", 1, ',', "", 0, NAS_OK, ""},
      {"set colon field", Op::kSet, "alice:x:500", 2, ':', "!", 0, NAS_OK, "alice:!:500"},
      {"set past the last", Op::kSet, "a,b", 3, ',', "x", 0, NAS_ERR_FAIL, "a,b"},
      {"set in empty text", Op::kSet, "", 1, ',', "x", 0, NAS_ERR_FAIL, ""},
      {"set value with separator", Op::kSet, "a,b", 1, ',', "x,y", 0, NAS_ERR_BAD_ARG, "a,b"},
      {"set field zero", Op::kSet, "a,b", 0, ',', "x", 0, NAS_ERR_BAD_ARG, "a,b"},
      {"set fits exactly", Op::kSet, "a,b", 2, ',', "bcd", 6, NAS_OK, "a,bcd"},
      {"set one byte short", Op::kSet, "a,b", 2, ',', "bcde", 6, NAS_ERR_BUFFER_TOO_SMALL, "a,b"},
      {"set unterminated text", Op::kSet, "a,b", 1, ',', "x", 3, NAS_ERR_BAD_ARG, "a,b"},

      {"insert first", Op::kInsert, "a,b", 1, ',', "x", 0, NAS_OK, "x,a,b"},
      {"insert middle", Op::kInsert, "a,b", 2, ',', "x", 0, NAS_OK, "a,x,b"},
      {"insert at the end", Op::kInsert, "a,b", 3, ',', "x", 0, NAS_OK, "a,b,x"},
      {"insert past the end", Op::kInsert, "a,b", 4, ',', "x", 0, NAS_ERR_FAIL, "a,b"},
      {"insert into empty text", Op::kInsert, "", 1, ',', "x", 0, NAS_OK, "x"},
      {"insert past the end of empty text", Op::kInsert, "", 2, ',', "x", 0, NAS_ERR_FAIL, ""},
      {"insert empty field at the end", Op::kInsert, "a,b", 3, ',', "", 0, NAS_OK, "a,b,"},
      {"insert empty field first", Op::kInsert, "a", 1, ':', "", 0, NAS_OK, ":a"},
      {"insert value with separator", Op::kInsert, "a", 2, ':', "x:y", 0, NAS_ERR_BAD_ARG, "a"},
      {"insert fits exactly", Op::kInsert, "a", 2, ',', "b", 4, NAS_OK, "a,b"},
      {"insert one byte short", Op::kInsert, "a", 2, ',', "bc", 4, NAS_ERR_BUFFER_TOO_SMALL, "a"},

      {"remove first", Op::kRemove, "a,b,c", 1, ',', nullptr, 0, NAS_OK, "b,c"},
      {"remove middle", Op::kRemove, "a,b,c", 2, ',', nullptr, 0, NAS_OK, "a,c"},
      {"remove last", Op::kRemove, "a,b,c", 3, ',', nullptr, 0, NAS_OK, "a,b"},
      {"remove past the last", Op::kRemove, "a,b,c", 4, ',', nullptr, 0, NAS_ERR_FAIL, "a,b,c"},
      {"remove the only field", Op::kRemove, "a", 1, ',', nullptr, 0, NAS_OK, ""},
      {"remove empty last field", Op::kRemove, "a,", 2, ',', nullptr, 0, NAS_OK, "a"},
      {"remove empty middle field", Op::kRemove, "a,,c", 2, ',', nullptr, 0, NAS_OK, "a,c"},
      {"remove from empty text", Op::kRemove, "", 1, ',', nullptr, 0, NAS_ERR_FAIL, ""},
      {"remove colon field", Op::kRemove, "alice:x:500", 2, ':', nullptr, 0, NAS_OK, "alice:500"},
      {"remove field zero", Op::kRemove, "a,b", 0, ',', nullptr, 0, NAS_ERR_BAD_ARG, "a,b"},
  };
  for (const EditCase &c : cases) {
    char text[16];
    std::memset(text, '#', sizeof text);
    std::memcpy(text, c.text, std::strlen(c.text) + 1);
    EXPECT_EQ(run_edit(c, text, sizeof text), c.rc) << c.name;
    EXPECT_STREQ(text, c.result) << c.name;
    // No byte beyond the longer of the old and the new text is touched.
    for (std::size_t i = std::max(std::strlen(c.text), std::strlen(c.result)) + 1; i < sizeof text; ++i)
      EXPECT_EQ(text[i], '#') << c.name << " byte " << i;
  }
}

TEST(StringField, EditsRefuseNullArguments) {
  char text[8] = "a,b";
  EXPECT_EQ(Set_String_Field(nullptr, 1, ',', "x", 8), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Set_String_Field(text, 1, ',', nullptr, 8), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Insert_String_Field(text, 1, ',', nullptr, 8), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Insert_String_Field(text, 1, ',', "x", 0), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Remove_String_Field(nullptr, 1, ','), NAS_ERR_BAD_ARG);
  EXPECT_STREQ(text, "a,b");
}

// ---------------------------------------------------------------- lines

class OneString : public nas::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    write("/etc/config/list",
          "root:x:0:0:root:/root:/bin/sh\n"
          "alice:x:500:100::/home/alice:/bin/sh\n"
          "alice:x:501:100:second alice:/home/alice2:/bin/sh\n"
          "::empty first field\n"
          "\n"
          "last:x:9");  // no final line feed
  }
};

struct LineCase {
  const char *name;
  int field_no;
  const char *key;
  const char *line;  // nullptr: no line matches
};

TEST_F(OneString, FindsTheFirstLineWhoseFieldEqualsTheKey) {
  const LineCase cases[] = {
      {"first field", 1, "alice", "alice:x:500:100::/home/alice:/bin/sh"},
      {"third field", 3, "501", "alice:x:501:100:second alice:/home/alice2:/bin/sh"},
      {"empty field matches empty key", 1, "", "::empty first field"},
      {"line without final line feed", 1, "last", "last:x:9"},
      {"case matters", 1, "Alice", nullptr},
      {"prefix is no match", 1, "ali", nullptr},
      {"field past the end of every line", 9, "x", nullptr},
      {"key with separator never matches", 1, "alice:x", nullptr},
  };
  for (const LineCase &c : cases) {
    char buf[128];
    std::strcpy(buf, kUntouched);
    const int rc = SYS_Get_One_String("/etc/config/list", c.field_no, ':', c.key, buf, sizeof buf);
    if (c.line == nullptr) {
      EXPECT_EQ(rc, 0) << c.name;
      EXPECT_STREQ(buf, kUntouched) << c.name;
    } else {
      EXPECT_EQ(rc, static_cast<int>(std::strlen(c.line) + 1)) << c.name;
      EXPECT_STREQ(buf, c.line) << c.name;
      EXPECT_EQ(SYS_Get_One_String("/etc/config/list", c.field_no, ':', c.key, nullptr, 0), rc)
          << c.name << ": size needed";
    }
  }
}

TEST_F(OneString, SmallBufferGetsACutCopyAndTheSizeNeeded) {
  char buf[8];
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(SYS_Get_One_String("/etc/config/list", 1, ':', "root", buf, 6), 30);
  EXPECT_STREQ(buf, "root:");
  EXPECT_EQ(buf[6], '#');
}

TEST_F(OneString, LinesLongerThanAnyBufferAreMatchedWhole) {
  const std::string long_line = "big," + std::string(300000, 'v');
  write("/etc/config/long", "a,1\n" + long_line + "\nz,2\n");
  std::vector<char> buf(long_line.size() + 1);
  EXPECT_EQ(SYS_Get_One_String("/etc/config/long", 1, ',', "big", buf.data(), static_cast<int>(buf.size())),
            static_cast<int>(long_line.size() + 1));
  EXPECT_EQ(std::string(buf.data()), long_line);
  char small[4];
  EXPECT_EQ(SYS_Get_One_String("/etc/config/long", 1, ',', "z", small, sizeof small), 4);
  EXPECT_STREQ(small, "z,2");
}

TEST_F(OneString, FailuresHaveTheirCodes) {
  char buf[16] = "x";
  EXPECT_EQ(SYS_Get_One_String("/etc/config/missing", 1, ':', "a", buf, sizeof buf), NAS_ERR_OPEN);
  EXPECT_EQ(SYS_Get_One_String("/etc/config", 1, ':', "a", buf, sizeof buf), NAS_ERR_FAIL) << "a folder";
  EXPECT_EQ(SYS_Get_One_String(nullptr, 1, ':', "a", buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_EQ(SYS_Get_One_String("", 1, ':', "a", buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_EQ(SYS_Get_One_String("/etc/config/list", 1, ':', nullptr, buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_EQ(SYS_Get_One_String("/etc/config/list", 0, ':', "a", buf, sizeof buf), NAS_ERR_BAD_ARG);
  EXPECT_STREQ(buf, "x");
}

// A named pipe where the file should be is refused at once: waiting for a
// writer that may never come would hold the caller forever.
TEST_F(OneString, ANamedPipeIsRefusedNotWaitedOn) {
  const std::string pipe = host("/etc/config/pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  std::promise<int> result;
  auto done = result.get_future();
  std::thread reader([&] {
    char buf[16] = "x";
    result.set_value(SYS_Get_One_String("/etc/config/pipe", 1, ':', "a", buf, sizeof buf));
  });
  const bool returned = done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
  if (!returned) {
    // Let the waiting reader go: a writer that opens and closes the pipe.
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  EXPECT_TRUE(returned) << "waited for a writer of the pipe";
  EXPECT_EQ(done.get(), NAS_ERR_OPEN);
}

TEST_F(OneString, ReadsTheFileUnderTheApplianceRoot) {
  char buf[64];
  EXPECT_GT(SYS_Get_One_String("/etc/passwd", 1, ':', "alice", buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "alice:x:500:100:Alice:/share/homes/alice:/bin/sh");
}

// ---------------------------------------------------------------- locks

class NamedLocks : public nas::testing::SandboxTest {};

constexpr char kSmbLock[] = "/etc/config/smb.conf.lckfile";

TEST_F(NamedLocks, HeldUntilUnlockedOnTheRealFilesLock) {
  ASSERT_EQ(NAS_File_Lock("/etc/smb.conf", NAS_FILE_LOCK_EXCLUSIVE), 1);
  EXPECT_TRUE(exists(kSmbLock));
  EXPECT_FALSE(exists("/etc/smb.conf.lckfile"));
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH));
  // Unlocked through the other name of the same file.
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_ERR_FAIL) << "already released";
}

TEST_F(NamedLocks, LockFileSpellingTakesTheSameLock) {
  ASSERT_EQ(NAS_File_Lock(kSmbLock, NAS_FILE_LOCK_EXCLUSIVE), 1);
  EXPECT_FALSE(exists("/etc/config/smb.conf.lckfile.lckfile"));
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH));
  EXPECT_EQ(NAS_File_Unlock("/etc/smb.conf"), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
}

TEST_F(NamedLocks, SharedHoldersAdmitReadersAndNest) {
  ASSERT_EQ(NAS_File_Lock("/etc/config/smb.conf", NAS_FILE_LOCK_SHARED), 1);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH));
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
  ASSERT_EQ(NAS_File_Lock("/etc/config/smb.conf", NAS_FILE_LOCK_EXCLUSIVE), 1);
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH));
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH)) << "back to the shared hold";
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
}

TEST_F(NamedLocks, IsTheLockTheConfigurationCallsTake) {
  ASSERT_EQ(NAS_File_Lock("/etc/config/smb.conf", NAS_FILE_LOCK_EXCLUSIVE), 1);
  // The same thread's FileLock joins the hold instead of waiting for it.
  {
    auto inner = nas::frame::FileLock::acquire(host("/etc/smb.conf"), nas::frame::LockMode::kExclusive);
    ASSERT_TRUE(inner);
  }
  EXPECT_FALSE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_SH)) << "the inner release kept the outer hold";
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_OK);
  EXPECT_TRUE(nas::testing::other_process_can_flock(host(kSmbLock), LOCK_EX));
}

TEST_F(NamedLocks, RefusalsReadAsNotHeld) {
  struct Case {
    const char *name;
    const char *path;
    int mode;
  };
  const Case cases[] = {
      {"null path", nullptr, NAS_FILE_LOCK_SHARED},
      {"empty path", "", NAS_FILE_LOCK_EXCLUSIVE},
      {"mode 1", "/etc/config/smb.conf", 1},
      {"mode 3", "/etc/config/smb.conf", 3},
      {"negative mode", "/etc/config/smb.conf", -1},
      {"folder missing", "/no/such/folder/file", NAS_FILE_LOCK_EXCLUSIVE},
  };
  for (const Case &c : cases) EXPECT_EQ(NAS_File_Lock(c.path, c.mode), 0) << c.name;
  EXPECT_FALSE(exists(kSmbLock)) << "a refused mode created the lock file";
  EXPECT_EQ(NAS_File_Unlock(nullptr), NAS_ERR_BAD_ARG);
  EXPECT_EQ(NAS_File_Unlock(""), NAS_ERR_BAD_ARG);
  EXPECT_EQ(NAS_File_Unlock("/etc/config/smb.conf"), NAS_ERR_FAIL) << "never locked";
}

// ---------------------------------------------------------------- compare

int sign(int v) { return (v > 0) - (v < 0); }

TEST(CompareString, ExactAndIgnoringCase) {
  struct Case {
    const char *name;
    const char *a;
    const char *b;
    int exact;
    int ignoring_case;
  };
  const Case cases[] = {
      {"equal", "docs", "docs", 0, 0},
      {"case differs", "Docs", "docs", -1, 0},
      {"lower sorts after upper exactly", "a", "Z", 1, -1},
      {"different", "abc", "abd", -1, -1},
      {"prefix sorts first", "ab", "abc", -1, -1},
      {"longer sorts last", "abc", "AB", 1, 1},
      {"bytes are unsigned", "\xe9", "e", 1, 1},
      {"no folding beyond ASCII", "\xc9", "\xe9", -1, -1},
      {"both empty", "", "", 0, 0},
      {"both null", nullptr, nullptr, 0, 0},
      {"null before empty", nullptr, "", -1, -1},
      {"empty after null", "", nullptr, 1, 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(sign(compare_string(c.a, c.b)), c.exact) << c.name;
    EXPECT_EQ(sign(compare_case_string(c.a, c.b)), c.ignoring_case) << c.name;
  }
}

}  // namespace
