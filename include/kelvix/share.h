/*
 * Shared folders: creation, removal, the name rules and the share list.
 *
 * Conventions
 * - A share is a section of /etc/config/smb.conf (also reached as
 *   /etc/smb.conf) that has a "comment" key; the section "printers" is
 *   never a share. Share names are compared without regard to case.
 * - Strings are NUL-terminated bytes. Fixed-size text fields of the
 *   records below must hold their terminator within the field.
 * - Paths are logical appliance paths, resolved under the appliance root.
 * - Results are 0 or a negative code of <kelvix/result.h>; counts are 0 or
 *   positive; tests answer 1 or 0. Out-parameters are untouched on failure.
 * - Writers of smb.conf hold its lock ("<real path>.lckfile") for the whole
 *   read-modify-write and replace the file atomically.
 */
#ifndef KELVIX_SHARE_H
#define KELVIX_SHARE_H

#include <stdint.h>

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

#define NAS_SHARE_NAME_SIZE 65     /* 64 characters and the terminator */
#define NAS_SHARE_COMMENT_SIZE 129
#define NAS_SHARE_PATH_SIZE 257
#define NAS_SHARE_USER_SIZE 262    /* one user or "@group" of an access list */
#define NAS_SHARE_FLAG_SIZE 8      /* the short encryption texts */
#define NAS_SHARE_LONG_TEXT_SIZE 32

/* smb_encrypt_mode */
#define NAS_SMB_ENCRYPT_DISABLED 0  /* "smb encrypt = disabled" */
#define NAS_SMB_ENCRYPT_MANDATORY 1 /* "smb encrypt = mandatory" */
/* mangled_names_mode; any other value follows the [global] setting */
#define NAS_MANGLED_NAMES_NO 1
#define NAS_MANGLED_NAMES_YES 2

/*
 * What Create_NAS_Share needs to know about a new share, filled by the
 * caller. read_names / write_names point to read_count / write_count
 * entries of NAS_SHARE_USER_SIZE bytes each: user names, or group names
 * with a leading "@"; they may be null when their count is 0.
 */
typedef struct nas_share_create_info {
  char name[NAS_SHARE_NAME_SIZE];
  char comment[NAS_SHARE_COMMENT_SIZE];
  char path[NAS_SHARE_PATH_SIZE];             /* absolute folder path */
  int32_t read_count;
  const char (*read_names)[NAS_SHARE_USER_SIZE];
  int32_t write_count;
  const char (*write_names)[NAS_SHARE_USER_SIZE];
  int32_t hidden;                             /* 1: "browsable = no" */
  int32_t oplocks;                            /* 1: "yes" */
  int32_t ftp_write_only;                     /* 1: "yes" */
  int32_t recycle_bin;                        /* 1: "yes" */
  int32_t recycle_bin_administrators_only;    /* 1: "yes" */
  int32_t is_gx;                              /* 1: cluster global share */
  char encryption[NAS_SHARE_FLAG_SIZE];       /* each text: written when not empty */
  char snapsync_enc[NAS_SHARE_FLAG_SIZE];
  char snapsync_alais[NAS_SHARE_LONG_TEXT_SIZE];
  char encryption_status[NAS_SHARE_FLAG_SIZE];
  char savekey[NAS_SHARE_FLAG_SIZE];
  char encryption_timestamp[NAS_SHARE_LONG_TEXT_SIZE];
  int32_t smb_encrypt_mode;                   /* NAS_SMB_ENCRYPT_*, other: no key */
  int32_t mangled_names_mode;                 /* NAS_MANGLED_NAMES_*, other: global */
  int32_t vbox;                               /* 1: "yes" */
} NAS_SHARE_CREATE_INFO;

/*
 * 0 when `name` may name a share: 1 to 64 characters, not "." or ".."
 * and accepted by the platform's Is_Legal_String (none of
 * "\"/\\+=.:|*?<>[];,%" and no control character).
 * NAS_ERR_ILLEGAL_NAME (-24) otherwise, also for a null name.
 */
KELVIX_API int Check_Share_Name_Legal(const char *name);

/*
 * 1 when `name` is kept for the appliance's own shares: after leading
 * blanks it begins with "USBDisk" or "eSATADisk", or it begins with
 * "Network Recycle Bin " (all without regard to case); else 0 (also for a
 * null name).
 */
KELVIX_API int Is_Reserved_Share(const char *name);

/*
 * Creates the share `info` describes: its folder (created, mode 0777,
 * when missing; the folder's parent must exist), its smb.conf section with
 * every key, its /etc/config/enc_migrate.conf entry; then tells the file
 * services and runs the add-on hooks ("Share_Add_Action" of
 * /etc/config/vpkg_vol.conf). The name is trimmed first (leading and
 * trailing blanks go, runs of blanks become one). The whole section is
 * written in one atomic rewrite of smb.conf under its lock: no reader ever
 * sees part of it, and nothing is written when a step before that rewrite
 * fails.
 * Returns 0, or
 *   NAS_ERR_BAD_ARG (-2)       null info; a text field other than the
 *                              name without its terminator; a negative
 *                              count, or names
 *                              missing for a positive count; a path that is
 *                              not absolute or ends in a blank (smb.conf
 *                              would name the folder without it); a
 *                              comment or path with CR or LF
 *   NAS_ERR_ILLEGAL_NAME (-24) the name breaks the rules of
 *                              Check_Share_Name_Legal (a name field without
 *                              its terminator is too long, whatever blanks
 *                              it ends in); a read or write name
 *                              with a control character, a double quote or
 *                              a comma
 *   NAS_ERR_EXISTS (-8)        "printers", "print$", "printer$", a name
 *                              Samba reads as [global] ("global" or
 *                              "globals", without regard to case or to any
 *                              blank), or a section of that name exists
 *                              (no case, each run of blanks as one)
 *   NAS_ERR_NOT_EXIST (-6)     the folder is missing and so is its parent
 *   NAS_ERR_OPEN (-3)          smb.conf cannot be read or locked
 *   NAS_ERR_FAIL (-1)          a file or the folder cannot be written;
 *                              also when only the flush of smb.conf's
 *                              folder failed after the new file was in
 *                              place: the share is then kept whole (its
 *                              section, folder and entry) and the services
 *                              are told
 *   NAS_ERR_NO_MEMORY (-10)    memory ran out: before the rewrite of
 *                              smb.conf nothing is kept (no section,
 *                              entry or folder made for the share); when
 *                              it runs out in the add-on hooks after the
 *                              rewrite, the share is kept whole and the
 *                              file services have been told
 */
KELVIX_API int Create_NAS_Share(const NAS_SHARE_CREATE_INFO *info);

/*
 * Removes the share `name` (no case; the name and the section names
 * trimmed as by Create_NAS_Share, each run of blanks as one, as Samba
 * names shares): its smb.conf section and its
 * enc_migrate.conf entry go, its folder stays; then the file services are
 * told (FTP, SMB, AFP, recycle bin) and the add-on hooks
 * ("SHARE_DEL_ACTION" of /etc/config/vpkg_vol.conf) run.
 * Returns 0, NAS_ERR_EMPTY_NAME (-25) for a null or empty name,
 * NAS_ERR_NOT_EXIST (-6) when no share has that name, NAS_ERR_OPEN (-3)
 * when smb.conf cannot be read or locked, NAS_ERR_FAIL (-1) when it cannot
 * be written (also when only the flush of its folder failed after the new
 * file was in place, or when the enc_migrate.conf entry could not be
 * removed: the removal then goes on to its end),
 * NAS_ERR_NO_MEMORY (-10) when memory ran out: before the rewrite of
 * smb.conf nothing is changed; after it the section is gone and the file
 * services are told all the same (the enc_migrate.conf entry or the hooks
 * may be left out).
 */
KELVIX_API int Remove_NAS_Share(const char *name);

/* 1 when a share named `name` exists (compared as by Remove_NAS_Share),
 * else 0 (also for a null name or an unreadable smb.conf). */
KELVIX_API int Is_NAS_Share(const char *name);

/*
 * The names of all shares, in file order, into `list` (capacity
 * `capacity` entries of NAS_SHARE_NAME_SIZE bytes, each terminated).
 * With a null list or capacity 0 nothing is stored and the number of
 * shares is returned. Returns the number of shares; NAS_ERR_NO_MEMORY (-10)
 * when `list` cannot hold them all (nothing stored), NAS_ERR_BAD_ARG (-2)
 * for a negative capacity, NAS_ERR_OPEN (-3) when smb.conf cannot be read.
 */
KELVIX_API int Get_NAS_Share_List(char (*list)[NAS_SHARE_NAME_SIZE], int capacity);

KELVIX_END_DECLS

#endif /* KELVIX_SHARE_H */
