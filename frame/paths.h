// The table of every absolute path the library uses. These are logical
// appliance paths; resolve them with host_path() before touching them.
// Add new paths here, never as literals elsewhere.
#pragma once

namespace nas::paths {

// Account files.
inline constexpr char kPasswd[] = "/etc/passwd";
inline constexpr char kShadow[] = "/etc/shadow";
inline constexpr char kGroup[] = "/etc/group";
inline constexpr char kConfigGroup[] = "/etc/config/group";
inline constexpr char kPdcGroup[] = "/etc/config/pdcgroup";

// Name caches of the directory services, one name a line (frame/name_list.h):
// the Windows domain's users and groups (filled by the domain refresh from
// wbinfo) and the LDAP directory's users and groups.
inline constexpr char kAccountCacheDir[] = "/var/cache/kelvix_nas";
inline constexpr char kDomainUserCache[] = "/var/cache/kelvix_nas/domain_users";
inline constexpr char kDomainGroupCache[] = "/var/cache/kelvix_nas/domain_groups";
inline constexpr char kLdapUserCache[] = "/var/cache/kelvix_nas/ldap_users";
inline constexpr char kLdapGroupCache[] = "/var/cache/kelvix_nas/ldap_groups";

// Configuration files.
inline constexpr char kSmbConf[] = "/etc/config/smb.conf";
inline constexpr char kSmbConfLink[] = "/etc/smb.conf";
inline constexpr char kSystemConf[] = "/etc/config/Kelvix.conf";
inline constexpr char kVolumeConf[] = "/etc/volume.conf";
inline constexpr char kRemoteDeviceConf[] = "/etc/config/remote_device.conf";
inline constexpr char kUserGroupDb[] = "/etc/config/user_group.db";
inline constexpr char kEncMigrateConf[] = "/etc/config/enc_migrate.conf";
inline constexpr char kVpkgVolConf[] = "/etc/config/vpkg_vol.conf";
// Marker files of share creation: while they exist, the storage keys are
// left alone; a pending Samba update package suppresses snapshot keys.
inline constexpr char kIgnoreStrictAllocate[] = "/etc/config/ignore_strict_allocate";
inline constexpr char kIgnoreCheckValid[] = "/etc/config/ignore_check_valid";
inline constexpr char kSambaUpdatePackage[] = "/mnt/HDA_ROOT/update_pkg/samba.tgz";

// Logs written by the platform stand-ins.
inline constexpr char kLogDir[] = "/var/log/kelvix_nas";
inline constexpr char kEventLog[] = "/var/log/kelvix_nas/event.log";
inline constexpr char kStorageLog[] = "/var/log/kelvix_nas/storage.log";
inline constexpr char kServicesLog[] = "/var/log/kelvix_nas/services.log";

// Kernel and mount tables.
inline constexpr char kProcMounts[] = "/proc/mounts";

// Folders.
inline constexpr char kTmpDir[] = "/tmp";
inline constexpr char kShareRoot[] = "/share";
inline constexpr char kExternalShareRoot[] = "/share/external";
inline constexpr char kExternalDiskPrefix[] = "/share/external/sdw";
inline constexpr char kDevDir[] = "/dev";
inline constexpr char kWebShareDir[] = "/home/httpd";

// The machine's null device, where a discarded stream of a started program
// goes. A device of the machine: opened as it is, never under the root.
inline constexpr char kNullDevice[] = "/dev/null";
// This process's own descriptors, listed by the machine's /proc.
inline constexpr char kOwnDescriptors[] = "/proc/self/fd";

// Tools.
inline constexpr char kShell[] = "/bin/sh";
inline constexpr char kInitDisk[] = "/etc/init.d/init_disk.sh";
inline constexpr char kWbinfo[] = "/usr/bin/wbinfo";
inline constexpr char kAfpScript[] = "/etc/init.d/atalk.sh";
inline constexpr char kFtpScript[] = "/etc/init.d/ftp.sh";
// Samba's control tool: the appliance's own build first, then a system one.
inline constexpr const char *kSmbcontrol[] = {"/usr/local/samba/bin/smbcontrol", "/usr/bin/smbcontrol"};

}  // namespace nas::paths
