#include <kelvix/conf.h>
#include <kelvix/result.h>
#include <kelvix/share.h>
#include <kelvix/share_record.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/conf_file.h"
#include "frame/ini.h"
#include "tests/support/sandbox_test.h"

namespace {

constexpr char kSmbConf[] = "/etc/config/smb.conf";
constexpr char kVolume[] = "/share/CACHEDEV1_DATA";

class ShareCreate : public nas::testing::SandboxTest {
 protected:
  static NAS_SHARE_CREATE_INFO info(const std::string &name, const std::string &path = "") {
    NAS_SHARE_CREATE_INFO i{};
    std::snprintf(i.name, sizeof i.name, "%s", name.c_str());
    std::snprintf(i.path, sizeof i.path, "%s", path.empty() ? (std::string(kVolume) + "/docs").c_str() : path.c_str());
    std::strcpy(i.comment, "team files");
    return i;
  }
  // A name field filled to its end without a terminator; its last
  // `blanks` bytes are blanks, which trimming would take off.
  static NAS_SHARE_CREATE_INFO unterminated_name(std::size_t blanks = 0) {
    NAS_SHARE_CREATE_INFO i = info("x");
    std::memset(i.name, 'a', sizeof i.name);
    std::memset(i.name + sizeof i.name - blanks, ' ', blanks);
    return i;
  }
  std::string section_of(const std::string &name) const {
    const std::string text = read(kSmbConf);
    const auto start = text.find("[" + name + "]\n");
    if (start == std::string::npos) return "";
    const auto end = text.find("\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
  }
  // The storage trace and the service calls' log.
  std::string trace() const {
    return read("/var/log/kelvix_nas/storage.log") + read("/var/log/kelvix_nas/services.log");
  }
};

TEST_F(ShareCreate, SectionHoldsEveryKeyInOrder) {
  const char reads[][NAS_SHARE_USER_SIZE] = {"bob", "@staff"};
  const char writes[][NAS_SHARE_USER_SIZE] = {"alice"};
  NAS_SHARE_CREATE_INFO i = info("  docs ");
  i.read_count = 2;
  i.read_names = reads;
  i.write_count = 1;
  i.write_names = writes;
  i.oplocks = 1;
  i.smb_encrypt_mode = NAS_SMB_ENCRYPT_MANDATORY;
  std::strcpy(i.encryption_status, "0");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  // The sandbox volume is of type 9: both storage keys are "yes".
  EXPECT_EQ(section_of("docs"),
            "[docs]\n"
            "comment = team files\n"
            "path = /share/CACHEDEV1_DATA/docs\n"
            "browsable = yes\n"
            "oplocks = yes\n"
            "ftp write only = no\n"
            "recycle bin = no\n"
            "recycle bin administrators only = no\n"
            "vbox = no\n"
            "public = yes\n"
            "invalid users = \n"
            "read list = \"bob\",\"@staff\"\n"
            "write list = \"alice\"\n"
            "valid users = root,\"bob\",\"@staff\",\"alice\"\n"
            "inherit permissions = yes\n"
            "shadow:snapdir = /share/CACHEDEV1_DATA/_.share/docs/.snapshot\n"
            "shadow:basedir = /share/CACHEDEV1_DATA/docs\n"
            "shadow:sort = desc\n"
            "shadow:format = @GMT-%Y.%m.%d-%H:%M:%S\n"
            "smb encrypt = mandatory\n"
            "encryption_status = 0\n"
            "streams_depot:check_valid = yes\n"
            "strict allocate = yes\n"
            "mangled names = no\n");
  struct stat st {};
  ASSERT_EQ(::stat(host("/share/CACHEDEV1_DATA/docs").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0777u);
  EXPECT_EQ(read("/etc/config/enc_migrate.conf"),
            "[docs]\nenc_migrate_type = 0\nenc_migrate_status = 0\nenc_migrate_percent = 0\n");
  const std::string log = trace();
  for (const char *call : {"FTP_Create_Conf", "Set_Recycle_Conf:", "Renew_Vbox_Syncing_Folder_Config: 1",
                           "Enable_DeskhubStation_by_ShareFolder: 1 docs"})
    EXPECT_NE(log.find(call), std::string::npos) << call << "\n" << log;
}

// The one rewrite leaves what setting the keys one by one through the
// configuration-file service would leave, byte for byte, whatever the last
// line of the file: the new header begins a line of its own, also after a
// last line that lacks its line feed or is continued on the next.
TEST_F(ShareCreate, OneRewriteEqualsTheKeyByKeySequence) {
  const struct {
    const char *row;
    const char *ending;
  } rows[] = {
      {"no line feed", "path = /share/CACHEDEV1_DATA/other"},
      {"continued", "path = /share/CACHEDEV1_DATA/other\ncomment = x \\\n"},
      {"two marks", "path = /share/CACHEDEV1_DATA/other\ncomment = x\\\\\n"},
      {"mark, no line feed", "path = /share/CACHEDEV1_DATA/other\ncomment = x \\"},
      {"continued, then blank", "path = /share/CACHEDEV1_DATA/other\ncomment = x \\\n  \t"},
  };
  const std::string global = read(kSmbConf);
  for (const auto &r : rows) {
    const std::string before = global + "[other]\ncomment = x\n" + r.ending;
    write(kSmbConf, before);
    write("/etc/config/replay.conf", before);
    ::unlink(host("/etc/config/enc_migrate.conf").c_str());
    NAS_SHARE_CREATE_INFO i = info("docs");
    std::strcpy(i.snapsync_alais, "alias");
    ASSERT_EQ(Create_NAS_Share(&i), NAS_OK) << r.row;
    const std::string after = read(kSmbConf);
    std::vector<std::pair<std::string, std::string>> keys;
    nas::conf::visit(after, [&](const nas::conf::Entry &e) {
      if (!e.is_header && e.section == "docs") keys.emplace_back(e.key, e.value);
    });
    ASSERT_GT(keys.size(), 20u) << r.row << "\n" << after;
    for (const auto &[k, v] : keys)
      ASSERT_TRUE(nas::conf::set_field("/etc/config/replay.conf", "docs", k, v).is_ok()) << r.row << ": " << k;
    EXPECT_EQ(read("/etc/config/replay.conf"), after) << r.row;
    EXPECT_EQ(nas::conf::find_value(after, "other", "path", nas::conf::Case::kSensitive),
              "/share/CACHEDEV1_DATA/other")
        << r.row;
    EXPECT_EQ(Is_NAS_Share("docs"), 1) << r.row;
  }
}

TEST_F(ShareCreate, BadInputChangesNothing) {
  write(kSmbConf, read(kSmbConf) + "[Existing]\ncomment = e\npath = /share/CACHEDEV1_DATA/e\n"
                                    "[my  docs]\ncomment = m\npath = /share/CACHEDEV1_DATA/m\n");
  struct Row {
    const char *what;
    NAS_SHARE_CREATE_INFO info;
    int expected;
  };
  std::vector<Row> rows = {
      {"65 characters", unterminated_name(), NAS_ERR_ILLEGAL_NAME},
      {"65 characters, the last two blanks", unterminated_name(2), NAS_ERR_ILLEGAL_NAME},
      {"dot", info("."), NAS_ERR_ILLEGAL_NAME},
      {"dot dot", info(".."), NAS_ERR_ILLEGAL_NAME},
      {"empty", info("  "), NAS_ERR_ILLEGAL_NAME},
      {"Printers", info("Printers"), NAS_ERR_EXISTS},
      {"PRINT$", info("PRINT$"), NAS_ERR_EXISTS},
      {"printer$", info("printer$"), NAS_ERR_EXISTS},
      {"global", info("global"), NAS_ERR_EXISTS},
      {"GLOBAL", info("GLOBAL"), NAS_ERR_EXISTS},
      {"existing in other case", info("existing"), NAS_ERR_EXISTS},
      // Samba reads these as [global], and "[my  docs]" as the share "my docs".
      {"globals", info("Globals"), NAS_ERR_EXISTS},
      {"global with blanks inside", info("glo bal"), NAS_ERR_EXISTS},
      {"existing with a run of blanks", info("my docs"), NAS_ERR_EXISTS},
      // smb.conf would name the folder without the blank.
      {"path ending in a blank", info("docs", "/share/CACHEDEV1_DATA/docs "), NAS_ERR_BAD_ARG},
      {"path ending in a tab", info("docs", "/share/CACHEDEV1_DATA/docs\t"), NAS_ERR_BAD_ARG},
      {"tab inside", info("a\tb"), NAS_ERR_ILLEGAL_NAME},
      {"escape", info("a\x1b"), NAS_ERR_ILLEGAL_NAME},
      {"line feed", info("a\nb"), NAS_ERR_ILLEGAL_NAME},
      {"relative path", info("docs", "share/docs"), NAS_ERR_BAD_ARG},
      {"path with LF", info("docs", "/share/CACHEDEV1_DATA/docs\npublic = yes"), NAS_ERR_BAD_ARG},
      {"path with CR", info("docs", "/share/CACHEDEV1_DATA/docs\r"), NAS_ERR_BAD_ARG},
      {"parent missing", info("docs", "/share/NOVOL/docs"), NAS_ERR_NOT_EXIST},
  };
  for (char c : std::string("\"/\\+=.:|*?<>[];,%"))
    rows.push_back({"illegal character", info(std::string("a") + c + "b"), NAS_ERR_ILLEGAL_NAME});
  Row comment_lf{"comment with LF", info("docs"), NAS_ERR_BAD_ARG};
  std::strcpy(comment_lf.info.comment, "x\n[global]\nbrowsable = no");
  rows.push_back(comment_lf);
  Row comment_cr{"comment with CR", info("docs"), NAS_ERR_BAD_ARG};
  std::strcpy(comment_cr.info.comment, "x\ry");
  rows.push_back(comment_cr);
  Row comment_backslash{"comment joining the next line", info("docs"), NAS_ERR_BAD_ARG};
  std::strcpy(comment_backslash.info.comment, "x \\");
  rows.push_back(comment_backslash);

  const std::string before = read(kSmbConf);
  for (Row &row : rows) {
    EXPECT_EQ(Create_NAS_Share(&row.info), row.expected) << row.what;
    EXPECT_EQ(read(kSmbConf), before) << row.what;
    EXPECT_FALSE(exists("/etc/config/enc_migrate.conf")) << row.what;
    EXPECT_FALSE(exists("/share/CACHEDEV1_DATA/docs")) << row.what;
    EXPECT_FALSE(exists("/share/CACHEDEV1_DATA/docs ")) << row.what;
  }
  EXPECT_EQ(Create_NAS_Share(nullptr), NAS_ERR_BAD_ARG);
}

TEST_F(ShareCreate, GlobalIsRefusedWithOrWithoutBrowsable) {
  for (const char *global : {"[global]\nworkgroup = W\n", "[global]\nworkgroup = W\nbrowsable = yes\n", ""}) {
    write(kSmbConf, global);
    NAS_SHARE_CREATE_INFO i = info("global");
    EXPECT_EQ(Create_NAS_Share(&i), NAS_ERR_EXISTS) << global;
    EXPECT_EQ(read(kSmbConf), global);
  }
}

TEST_F(ShareCreate, NamesAtTheLimitAndTwice) {
  NAS_SHARE_CREATE_INFO longest = info(std::string(64, 'n'), "/share/CACHEDEV1_DATA/longest");
  EXPECT_EQ(Create_NAS_Share(&longest), NAS_OK);
  EXPECT_EQ(Is_NAS_Share(std::string(64, 'N').c_str()), 1);
  NAS_SHARE_CREATE_INFO docs = info("docs");
  EXPECT_EQ(Create_NAS_Share(&docs), NAS_OK);
  const std::string once = read(kSmbConf);
  NAS_SHARE_CREATE_INFO again = info("DOCS", "/share/CACHEDEV1_DATA/docs2");
  EXPECT_EQ(Create_NAS_Share(&again), NAS_ERR_EXISTS);
  EXPECT_EQ(read(kSmbConf), once);
  EXPECT_FALSE(exists("/share/CACHEDEV1_DATA/docs2"));
}

TEST_F(ShareCreate, NoNamesGiveRootOnly) {
  NAS_SHARE_CREATE_INFO i = info("docs");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  const std::string s = section_of("docs");
  EXPECT_NE(s.find("\nread list = \nwrite list = \nvalid users = root\n"), std::string::npos) << s;
}

TEST_F(ShareCreate, MarkerFilesAndWebFolder) {
  write("/mnt/HDA_ROOT/update_pkg/samba.tgz", "pkg");
  write("/etc/config/ignore_strict_allocate", "");
  ASSERT_EQ(::mkdir(host("/home").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(host("/home/httpd").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(host("/home/httpd/docs").c_str(), 0755), 0);
  write("/etc/config/vpkg_vol.conf", "[app]\nShare_Add_Action = touch " + host("/hook-ran") + "\n");
  NAS_SHARE_CREATE_INFO i = info("docs");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  const std::string s = section_of("docs");
  EXPECT_EQ(s.find("shadow:"), std::string::npos) << s;
  EXPECT_EQ(s.find("strict allocate"), std::string::npos) << s;
  EXPECT_NE(s.find("streams_depot:check_valid = yes"), std::string::npos) << s;
  EXPECT_EQ(s.find("mangled names"), std::string::npos) << s;
  EXPECT_EQ(trace().find("Enable_DeskhubStation_by_ShareFolder"), std::string::npos);
  EXPECT_FALSE(exists("/hook-ran"));
}

TEST_F(ShareCreate, MangledNamesModes) {
  struct Row {
    const char *name;
    int mode;
    const char *global;
    const char *expected;
  };
  const Row rows[] = {
      {"m_yes", NAS_MANGLED_NAMES_YES, "", "yes"},
      {"m_no", NAS_MANGLED_NAMES_NO, "mangled names = yes\n", "no"},
      {"m_global_yes", 0, "mangled names = yes\n", "yes"},
      {"m_global_none", 0, "", "no"},
  };
  for (const Row &row : rows) {
    write(kSmbConf, std::string("[global]\nworkgroup = W\n") + row.global);
    NAS_SHARE_CREATE_INFO i = info(row.name, std::string(kVolume) + "/" + row.name);
    i.mangled_names_mode = row.mode;
    ASSERT_EQ(Create_NAS_Share(&i), NAS_OK) << row.name;
    EXPECT_NE(section_of(row.name).find(std::string("\nmangled names = ") + row.expected + "\n"), std::string::npos)
        << row.name << "\n" << section_of(row.name);
  }
}

TEST_F(ShareCreate, HooksGetTheNameAsOneQuotedWord) {
  const std::string log = host("/hooks.log");
  write("/etc/config/vpkg_vol.conf",
        "[first]\nShare_Add_Action = cd " + root() + " && printf '[%s]\\n' #share_name# #share_name# >> " + log +
            "\n[no hook]\nother = 1\n[second]\nShare_Add_Action = printf 'second %s\\n' #share_name# >> " + log + "\n"
            "[too long]\nShare_Add_Action = true " + std::string(600, 'x') + "\n");
  const std::string name = "it's $(touch pwned) `id` x";
  NAS_SHARE_CREATE_INFO i = info(name, std::string(kVolume) + "/hooked");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  EXPECT_EQ(read("/hooks.log"), "[" + name + "]\n[" + name + "]\nsecond " + name + "\n");
  EXPECT_FALSE(exists("/pwned"));
  EXPECT_NE(trace().find("not run"), std::string::npos);
}

// A package may quote the placeholder itself, as it would for a name with
// blanks: the name stays one word there too, and the shell runs nothing in
// it.
TEST_F(ShareCreate, HooksQuotingThePlaceholderRunNothingInTheName) {
  const std::string log = host("/hooks.log");
  write("/etc/config/vpkg_vol.conf",
        "[double]\nShare_Add_Action = cd " + root() + " && printf 'd[%s]\\n' \"#share_name#\" >> " + log + "\n"
        "[single]\nShare_Add_Action = cd " + root() + " && printf 's[%s]\\n' '#share_name#' >> " + log + "\n"
        "[inside]\nShare_Add_Action = cd " + root() + " && printf 'i[%s]\\n' \"x-#share_name#-y\" >> " + log + "\n");
  int n = 0;
  for (const std::string name : {"$(touch pwned) `touch pwned2` x", "it's $HOME x"}) {
    std::remove(log.c_str());
    NAS_SHARE_CREATE_INFO i = info(name, std::string(kVolume) + "/hooked" + std::to_string(++n));
    ASSERT_EQ(Create_NAS_Share(&i), NAS_OK) << name;
    EXPECT_EQ(read("/hooks.log"), "d[" + name + "]\ns[" + name + "]\ni[x-" + name + "-y]\n") << name;
    EXPECT_FALSE(exists("/pwned")) << name;
    EXPECT_FALSE(exists("/pwned2")) << name;
  }
}

// The name reaches a hook's shell only as an argument, never as shell text:
// even where the command's quotes are not what a scan of them takes them
// for (single quotes inside a command substitution inside double quotes),
// nothing in the name runs.
TEST_F(ShareCreate, HooksNeverRunTheName) {
  write("/etc/config/vpkg_vol.conf", "[nested]\nShare_Add_Action = cd " + root() +
                                         " && printf '%s' \"$(printf '%s' '#share_name#')\" > /dev/null\n");
  const std::string name = "x' & touch pwned & '";
  NAS_SHARE_CREATE_INFO i = info(name, std::string(kVolume) + "/nested");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  EXPECT_FALSE(exists("/pwned"));
}

// The name is one word wherever the placeholder stands: in double quotes
// inside a command substitution, inside a function, after "set --".
TEST_F(ShareCreate, HooksGetTheNameAsOneWordInSubstitutionsAndFunctions) {
  const std::string log = host("/hooks.log");
  write("/etc/config/vpkg_vol.conf",
        "[nested]\nShare_Add_Action = printf 'n[%s]\\n' \"$(printf '%s' \"#share_name#\")\" >> " + log + "\n"
        "[func]\nShare_Add_Action = f() { printf 'f[%s]\\n' #share_name#; }; f inner >> " + log + "\n"
        "[args]\nShare_Add_Action = set -- other; printf 'a[%s]\\n' #share_name# >> " + log + "\n");
  const std::string name = "a b";
  NAS_SHARE_CREATE_INFO i = info(name, std::string(kVolume) + "/oneword");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  EXPECT_EQ(read("/hooks.log"), "n[a b]\nf[a b]\na[a b]\n");
}

TEST_F(ShareCreate, FailedStepLeavesNothing) {
  // enc_migrate.conf cannot be written (a folder stands in its place).
  ASSERT_EQ(::mkdir(host("/etc/config/enc_migrate.conf").c_str(), 0755), 0);
  const std::string before = read(kSmbConf);
  NAS_SHARE_CREATE_INFO i = info("docs");
  EXPECT_LT(Create_NAS_Share(&i), 0);
  EXPECT_EQ(read(kSmbConf), before);
  EXPECT_FALSE(exists("/share/CACHEDEV1_DATA/docs"));
  EXPECT_EQ(Create_NAS_Share(&i), NAS_ERR_FAIL) << "a file that cannot be written";
  EXPECT_EQ(read(kSmbConf), before);
  // An existing folder is kept when creation fails.
  ASSERT_EQ(::mkdir(host("/share/CACHEDEV1_DATA/docs").c_str(), 0755), 0);
  EXPECT_LT(Create_NAS_Share(&i), 0);
  EXPECT_TRUE(exists("/share/CACHEDEV1_DATA/docs"));
}

TEST_F(ShareCreate, EncMigrateKeepsOtherSections) {
  write("/etc/config/enc_migrate.conf", "[old]\nenc_migrate_type = 1\n");
  NAS_SHARE_CREATE_INFO i = info("docs");
  ASSERT_EQ(Create_NAS_Share(&i), NAS_OK);
  EXPECT_EQ(read("/etc/config/enc_migrate.conf"),
            "[old]\nenc_migrate_type = 1\n[docs]\nenc_migrate_type = 0\nenc_migrate_status = 0\n"
            "enc_migrate_percent = 0\n");
}

TEST_F(ShareCreate, RemoveListAndTest) {
  for (const char *name : {"docs", "Media", "backup"}) {
    NAS_SHARE_CREATE_INFO i = info(name, std::string(kVolume) + "/" + name);
    ASSERT_EQ(Create_NAS_Share(&i), NAS_OK) << name;
  }
  write(kSmbConf, read(kSmbConf) + "[printers]\ncomment = p\n[nocomment]\npath = /x\n[Glo bal]\ncomment = g\n");
  char list[3][NAS_SHARE_NAME_SIZE];
  std::memset(list, 'z', sizeof list);
  EXPECT_EQ(Get_NAS_Share_List(nullptr, 0), 3);
  char small[2][NAS_SHARE_NAME_SIZE];
  std::memset(small, 'z', sizeof small);
  EXPECT_EQ(Get_NAS_Share_List(small, 2), NAS_ERR_NO_MEMORY);
  EXPECT_EQ(small[0][0], 'z');
  EXPECT_EQ(Get_NAS_Share_List(list, 3), 3);
  EXPECT_STREQ(list[0], "docs");
  EXPECT_STREQ(list[1], "Media");
  EXPECT_STREQ(list[2], "backup");
  EXPECT_EQ(Get_NAS_Share_List(list, -1), NAS_ERR_BAD_ARG);
  EXPECT_EQ(Is_NAS_Share("MEDIA"), 1);
  EXPECT_EQ(Is_NAS_Share(" media  "), 1) << "the name is trimmed as at creation";
  EXPECT_EQ(Is_NAS_Share("printers"), 0);
  EXPECT_EQ(Is_NAS_Share("global"), 0);
  EXPECT_EQ(Is_NAS_Share("none"), 0);
  EXPECT_EQ(Is_NAS_Share(nullptr), 0);

  const std::string before = read(kSmbConf);
  EXPECT_EQ(Remove_NAS_Share("none"), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(Remove_NAS_Share("global"), NAS_ERR_NOT_EXIST);
  EXPECT_EQ(Remove_NAS_Share(""), NAS_ERR_EMPTY_NAME);
  EXPECT_EQ(Remove_NAS_Share(nullptr), NAS_ERR_EMPTY_NAME);
  EXPECT_EQ(read(kSmbConf), before);

  EXPECT_EQ(Remove_NAS_Share("media "), NAS_OK) << "the name is trimmed as at creation";
  EXPECT_EQ(Is_NAS_Share("Media"), 0);
  EXPECT_EQ(read(kSmbConf).find("[Media]"), std::string::npos);
  EXPECT_NE(read(kSmbConf).find("[docs]"), std::string::npos);
  EXPECT_TRUE(exists("/share/CACHEDEV1_DATA/Media"));
  EXPECT_EQ(read("/etc/config/enc_migrate.conf").find("[Media]"), std::string::npos);
  EXPECT_NE(read("/etc/config/enc_migrate.conf").find("[docs]"), std::string::npos);
  const std::string log = trace();
  for (const char *call : {"Refresh_Samba", "Reconfig_AFP", "Enable_DeskhubStation_by_ShareFolder: 0 Media"})
    EXPECT_NE(log.find(call), std::string::npos) << call;
}

// Samba takes "[team docs]" and "[Team  Docs]" for one share: it is listed
// once, and its removal takes every section of it, or Samba would still
// serve the share that was reported removed.
TEST_F(ShareCreate, SectionsThatSambaMergesAreOneShare) {
  write(kSmbConf,
        "[global]\nworkgroup = W\n[team docs]\ncomment = a\npath = /share/a\n[other]\ncomment = o\n"
        "[Team  Docs]\ncomment = b\nread only = no\n");
  char list[3][NAS_SHARE_NAME_SIZE];
  EXPECT_EQ(Get_NAS_Share_List(nullptr, 0), 2);
  EXPECT_EQ(Get_NAS_Share_List(list, 3), 2);
  EXPECT_STREQ(list[0], "team docs");
  EXPECT_STREQ(list[1], "other");
  EXPECT_EQ(Remove_NAS_Share("team docs"), NAS_OK);
  EXPECT_EQ(Is_NAS_Share("team docs"), 0);
  EXPECT_EQ(read(kSmbConf), "[global]\nworkgroup = W\n[other]\ncomment = o\n");
}

// Samba takes "Comment" and "COM MENT" for the comment key: such a section
// is a share it serves, listed, removable, and no second section of its
// name may be made (Samba would merge the two). A line that begins with
// "comment" starts a record, and so makes a share too.
TEST_F(ShareCreate, ACommentKeySpeltOtherwiseMakesAShare) {
  write(kSmbConf, "[global]\nworkgroup = W\n[pub]\nComment = p\npath = /share/pub\n[team]\nCOM MENT = t\n"
                  "[notes]\ncomments = n\n");
  char list[3][NAS_SHARE_NAME_SIZE];
  EXPECT_EQ(Get_NAS_Share_List(list, 3), 3);
  EXPECT_STREQ(list[0], "pub");
  EXPECT_STREQ(list[1], "team");
  EXPECT_STREQ(list[2], "notes");
  const NAS_SHARE_CREATE_INFO i = info("PUB");
  EXPECT_EQ(Create_NAS_Share(&i), NAS_ERR_EXISTS);
  EXPECT_EQ(Remove_NAS_Share("team"), NAS_OK);
  EXPECT_EQ(read(kSmbConf), "[global]\nworkgroup = W\n[pub]\nComment = p\npath = /share/pub\n[notes]\ncomments = n\n");
}

// The share list is the share records' list: the lines before the first
// header are [global]'s to Samba and make no share (a file that starts with
// a byte-order mark has its first header there), and a "comment" line
// without "=" starts a record as any line that begins with "comment" does.
TEST_F(ShareCreate, ShareListIsTheRecordsList) {
  struct Row {
    const char *what, *text;
    std::vector<std::string> shares;
  };
  const Row rows[] = {
      {"comment before the first header", "comment = all\n[global]\nworkgroup = W\n[docs]\ncomment = d\n", {"docs"}},
      {"byte-order mark", "\xEF\xBB\xBF[pub]\ncomment = p\n[docs]\ncomment = d\n", {"docs"}},
      {"comment without a value", "[global]\nworkgroup = W\n[docs]\ncomment\npath = /share/docs\n", {"docs"}},
  };
  for (const Row &row : rows) {
    write(kSmbConf, row.text);
    std::vector<std::string> records;
    SMB_SHARE_RECORD *chain = SMB_Get_Share_Info();
    for (const SMB_SHARE_RECORD *r = chain; r != nullptr; r = r->next) records.emplace_back(r->name);
    SMB_Free_Share_Info(chain);
    EXPECT_EQ(records, row.shares) << row.what;
    char list[4][NAS_SHARE_NAME_SIZE];
    const int count = Get_NAS_Share_List(list, 4);
    EXPECT_EQ(std::vector<std::string>(list, list + std::max(count, 0)), row.shares) << row.what;
    EXPECT_EQ(Is_NAS_Share(""), 0) << row.what;
    EXPECT_EQ(Is_NAS_Share("docs"), 1) << row.what;
    EXPECT_EQ(Remove_NAS_Share("docs"), NAS_OK) << row.what;
    EXPECT_EQ(read(kSmbConf).find("[docs]"), std::string::npos) << row.what;
  }
}

// Creation and removal sweep the temporaries that writers killed before
// their rename left beside smb.conf and enc_migrate.conf, as the other
// writers of those files do: a killed creation leaves one of each.
TEST_F(ShareCreate, TemporariesOfKilledWritersAreSwept) {
  const char *const stale[] = {"/etc/config/.smb.conf.tmp.Ab3dE6gH", "/etc/config/.enc_migrate.conf.tmp.Ab3dE6gH"};
  struct Step {
    const char *what;
    int (*run)();
  };
  const Step steps[] = {
      {"creation",
       [] {
         const NAS_SHARE_CREATE_INFO i = info("docs");
         return Create_NAS_Share(&i);
       }},
      {"removal", [] { return Remove_NAS_Share("docs"); }},
  };
  for (const Step &step : steps) {
    for (const char *f : stale) write(f, "left by a killed writer");
    EXPECT_EQ(step.run(), 0) << step.what;
    for (const char *f : stale) EXPECT_FALSE(exists(f)) << step.what << ": " << f;
  }
}

// The platform answers "mangled names" while the caller holds smb.conf's
// write lock (a web page that edits the file around a share creation): it
// must not wait on that lock. Run in a child that an alarm ends if it hangs.
TEST_F(ShareCreate, PlatformReadsDoNotWaitOnTheCallersLock) {
  NAS_SHARE_CREATE_INFO i = info("docs");
  i.mangled_names_mode = 0;  // follow the [global] setting: the platform is asked
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::alarm(10);
    const int handle = Ini_Conf_Write_Lock_File("/etc/config/smb.conf");
    const int rc = handle > 0 ? Create_NAS_Share(&i) : -100;
    ::_exit(rc == NAS_OK && Ini_Conf_Unlock_File(handle) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "the child hung on its own lock";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(section_of("docs"), "");
}

}  // namespace
