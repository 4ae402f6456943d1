#include "tools/sandbox/sandbox.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "frame/atomic_file.h"
#include "frame/paths.h"
#include "frame/quoting.h"
#include "frame/real_path.h"
#include "frame/unique_fd.h"

namespace nas::sandbox {

namespace {

constexpr char kPasswd[] =
    "admin:x:0:0:administrator:/share/homes/admin:/bin/sh\n"
    "httpdusr:x:99:0:web server:/tmp:/bin/false\n"
    "alice:x:500:100:Alice:/share/homes/alice:/bin/sh\n"
    "bob:x:501:100:Bob:/share/homes/bob:/bin/sh\n"
    "carol:x:502:100:Carol:/share/homes/carol:/bin/sh\n"
    "guest:x:65534:65534:guest:/tmp:/bin/false\n";

constexpr char kGroup[] =
    "administrators:x:0:admin\n"
    "everyone:x:100:admin,alice,bob,carol\n"
    "staff:x:101:bob\n"
    "guest:x:65534:guest\n";

constexpr char kShadow[] =
    "admin:!:20000:0:99999:7:::\n"
    "httpdusr:!:20000:0:99999:7:::\n"
    "alice:!:20000:0:99999:7:::\n"
    "bob:!:20000:0:99999:7:::\n"
    "carol:!:20000:0:99999:7:::\n"
    "guest:!:20000:0:99999:7:::\n";

constexpr char kSmbConf[] =
    "[global]\n"
    "workgroup = WORKGROUP\n"
    "server string = Kelvix NAS\n"
    "security = user\n"
    "map to guest = Bad User\n";

constexpr char kSystemConf[] =
    "[System]\n"
    "Server Name = KELVIX-NAS\n"
    "Default Volume = 1\n";

constexpr char kVolumeConf[] =
    "[VOL_1]\n"
    "volName = DataVol1\n"
    "mappingName = CACHEDEV1_DATA\n"
    "driveNo = 1\n"
    "fsType = 9\n"
    "status = Ready\n";

constexpr char kProcMounts[] = "/dev/mapper/cachedev1 /share/CACHEDEV1_DATA ext4 rw,relatime 0 0\n";

const char *const kFolders[] = {"/etc/config", "/etc/init.d", "/share/CACHEDEV1_DATA", "/share/homes",
                                "/proc", "/tmp", "/var/log/kelvix_nas", "/bin", "/sbin", "/usr/bin",
                                "/usr/sbin", "/usr/local/bin", "/usr/local/sbin", "/usr/local/samba/bin"};

Status make_dirs(const std::string &path, mode_t mode = 0755) {
  for (std::size_t pos = 1; pos != std::string::npos;) {
    pos = path.find('/', pos + 1);
    const std::string part = path.substr(0, pos);
    if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return status_from_errno(errno, NAS_ERR_FAIL);
  }
  return Status::ok();
}

bool is_empty_dir(const std::string &dir) {
  UniqueDir d(::opendir(dir.c_str()));
  if (!d) return errno == ENOENT;
  while (const dirent *e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") return false;
  }
  return true;
}

// The machine's own program for a logical tool path: the same path, or the
// same name in /usr/bin or /bin.
std::string machine_tool(const std::string &logical) {
  const std::string name = logical.substr(logical.rfind('/') + 1);
  for (const std::string &candidate : {logical, "/usr/bin/" + name, "/bin/" + name, "/usr/sbin/" + name}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

}  // namespace

const std::vector<std::string> &linked_tools() {
  static const std::vector<std::string> tools = {
      "/bin/sh",   "/bin/mv",    "/bin/ln",    "/bin/rm",    "/bin/cp",          "/bin/cat",
      "/bin/echo", "/bin/true",  "/bin/false", "/bin/mkdir", "/bin/chmod",       "/bin/chown",
      "/bin/df",   "/bin/sleep", "/bin/kill",  "/bin/ls",    "/usr/bin/uuidgen", "/bin/keyctl"};
  return tools;
}

const std::vector<std::string> &recorded_tools() {
  static const std::vector<std::string> tools = {
      "/usr/bin/passwd",    "/usr/local/bin/chage", "/usr/local/samba/bin/smbpasswd",
      "/sbin/mount.ecryptfs", "/bin/umount",        "/usr/bin/crontab",
      paths::kInitDisk,          paths::kAfpScript,      paths::kFtpScript};
  return tools;
}

Status write_file(const std::string &root, std::string_view logical, std::string_view content, unsigned mode) {
  const std::string path = root + std::string(logical);
  NAS_RETURN_IF_ERROR(make_dirs(frame::dir_name(path)));
  return frame::write_file_atomically(path, content, static_cast<mode_t>(mode));
}

namespace {

// The first lines of every recording stand-in: log the argument vector.
std::string recording_script(const std::string &root, std::string_view logical, std::string_view what) {
  const std::string log = frame::single_quoted(root + kToolLog);
  const std::string name = frame::single_quoted(logical);
  return "#!/bin/sh\n"
         "# Recording stand-in: logs its argument vector" + std::string(what) + ".\n"
         "{ printf '%s' " + name + "; for a in \"$@\"; do printf '\\t%s' \"$a\"; done; printf '\\n'; } >> " + log +
         "\n";
}

std::string printed_lines(const std::vector<std::string> &names) {
  std::string words;
  for (const std::string &n : names) words += " " + frame::single_quoted(n);
  return "printf '%s\\n'" + words;
}

// wbinfo: the domain's names for -u and -g, a failure for anything else.
Status install_wbinfo(const std::string &root) {
  const std::string script = recording_script(root, paths::kWbinfo, " and prints the domain's names") +
                             "case \"$1\" in\n"
                             "  -u) " + printed_lines(domain_users()) + " ;;\n"
                             "  -g) " + printed_lines(domain_groups()) + " ;;\n"
                             "  *) echo \"wbinfo stand-in: $1 not supported\" >&2; exit 1 ;;\n"
                             "esac\n";
  return write_file(root, paths::kWbinfo, script, 0755);
}

}  // namespace

const std::vector<std::string> &domain_users() {
  static const std::vector<std::string> names = {"Administrator", "Dave", "erin.lee"};
  return names;
}

const std::vector<std::string> &domain_groups() {
  static const std::vector<std::string> names = {"Domain Users", "Domain Admins", "Sales"};
  return names;
}

Status install_recorder(const std::string &root, std::string_view logical) {
  return write_file(root, logical, recording_script(root, logical, " and changes nothing") + "exit 0\n", 0755);
}

Status lay_out(const std::string &dir) {
  if (dir.empty() || dir.front() != '/') return Status(NAS_ERR_BAD_ARG);
  NAS_RETURN_IF_ERROR(make_dirs(frame::dir_name(dir)));
  // The root is made here, or, when it is already there, looked at after
  // the attempt, so that nobody can slip a folder of their own in between.
  // Such a folder must be ours, closed to others and empty: whoever else
  // can write in it could swap a folder of the layout for a link while it
  // is laid out, and send the account files elsewhere.
  if (::mkdir(dir.c_str(), 0755) != 0) {
    if (errno != EEXIST) return status_from_errno(errno, NAS_ERR_FAIL);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || !is_empty_dir(dir))
      return Status(NAS_ERR_EXISTS);
  }
  for (const char *folder : kFolders) NAS_RETURN_IF_ERROR(make_dirs(dir + folder));
  if (::chmod((dir + "/tmp").c_str(), 01777) != 0) return status_from_errno(errno, NAS_ERR_FAIL);

  NAS_RETURN_IF_ERROR(write_file(dir, paths::kPasswd, kPasswd));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kGroup, kGroup));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kShadow, kShadow, 0600));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kSmbConf, kSmbConf));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kSystemConf, kSystemConf));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kVolumeConf, kVolumeConf));
  NAS_RETURN_IF_ERROR(write_file(dir, paths::kProcMounts, kProcMounts));
  if (::symlink("config/smb.conf", (dir + paths::kSmbConfLink).c_str()) != 0)
    return status_from_errno(errno, NAS_ERR_FAIL);

  for (const std::string &tool : linked_tools()) {
    const std::string target = machine_tool(tool);
    if (target.empty()) continue;  // not on this machine: callers see 256
    if (::symlink(target.c_str(), (dir + tool).c_str()) != 0) return status_from_errno(errno, NAS_ERR_FAIL);
  }
  for (const std::string &tool : recorded_tools()) NAS_RETURN_IF_ERROR(install_recorder(dir, tool));
  NAS_RETURN_IF_ERROR(install_wbinfo(dir));
  return Status::ok();
}

}  // namespace nas::sandbox
