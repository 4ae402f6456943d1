/*
 * Account lookup and classification.
 *
 * Conventions
 * - Names are NUL-terminated byte strings compared without regard to ASCII
 *   case. A user name has at most 32 characters (buffers of 33 bytes), a
 *   group name at most 256 (buffers of 257 bytes). A null or empty name, a
 *   longer one, or one holding ":" or a line end matches no account.
 * - The "exact name" calls correct the caller's name in place to the stored
 *   spelling; it has the same length, so the caller's buffer always holds it.
 *   On failure the name is untouched.
 * - Local accounts are the appliance root's /etc/passwd and /etc/group
 *   (lines that are not well-formed entries are skipped). The "system
 *   account database" is the system's (NSS) on the machine's own root and
 *   the root's files otherwise.
 * - Names the local files lack are looked up in the LDAP directory when it
 *   is enabled (<kelvix_platform/directory.h>) and in the Windows domain,
 *   whose names are cached in
 *     /var/cache/kelvix_nas/domain_users    the output of `wbinfo -u`
 *     /var/cache/kelvix_nas/domain_groups   the output of `wbinfo -g`
 *   (one name a line; empty lines and a CR before the line end ignored),
 *   replaced atomically by Refresh_Domain_Name_Cache.
 * - Group types are kept in /etc/config/pdcgroup, an INI file of one field
 *   per group name before any section header, whose value is the type as a
 *   decimal number ("Domain Admins = 2").
 * - Tests (Is_*) answer 1 or 0, and 0 on any failure.
 */
#ifndef KELVIX_ACCOUNTS_H
#define KELVIX_ACCOUNTS_H

#include <kelvix/export.h>
#include <stdint.h>

KELVIX_BEGIN_DECLS

#define NAS_USER_NAME_MAX 32
#define NAS_GROUP_NAME_MAX 256

/* The "no such id" value of get_uid_by_name / get_gid_by_name. */
#define NAS_NO_ID ((uint32_t)-1)

/* Values of NAS_Get_User_Type. */
#define NAS_USER_TYPE_UNKNOWN 0
#define NAS_USER_TYPE_LOCAL 1
#define NAS_USER_TYPE_DOMAIN 2
#define NAS_USER_TYPE_BOTH 3

/* --- ids --- */

/* The uid / gid the system account database gives `name` (matched exactly),
 * or NAS_NO_ID (all bits set) when it gives none. */
KELVIX_API uint32_t get_uid_by_name(const char *name);
KELVIX_API uint32_t get_gid_by_name(const char *name);

/* The uid of the user `name` means (its exact name settled first, so any
 * case finds it), or NAS_ERR_NO_ID (-17) when there is none or it exceeds
 * INT32_MAX. */
KELVIX_API int Get_System_User_ID(const char *name);

/* The gid of the group named exactly `name`, or NAS_ERR_NO_ID (-17). */
KELVIX_API int Get_System_Group_ID(const char *name);

/* Number of /etc/passwd entries whose uid is not hidden; 0 when the file
 * cannot be read. */
KELVIX_API int get_total_user_count(void);

/* --- exact names --- */

/* Settles which user `name` means: the first /etc/passwd entry equal to it
 * without regard to case; else, without LDAP, the domain's user list; with
 * LDAP, the directory and then the domain. Returns 0 with `name` changed to
 * the stored spelling; NAS_ERR_NO_USER (-12) when no account has the name;
 * NAS_ERR_FAIL (-1) when /etc/passwd cannot be read; NAS_ERR_BAD_ARG (-2)
 * for a null name. */
KELVIX_API int Get_Exact_System_User_Name(char *name);
KELVIX_API int Get_Exact_NAS_User_Name(char *name); /* the same */

/* As Get_Exact_System_User_Name for groups and /etc/group. */
KELVIX_API int Get_Exact_System_Group_Name(char *name);
KELVIX_API int Get_Exact_NAS_Group_Name(char *name); /* the same */

/* The domain's user / group list alone: 0 with `name` changed to the
 * cached spelling; NAS_ERR_NO_USER (-12) when the domain has no such name
 * (or nothing is cached yet); NAS_ERR_FAIL (-1) when the cache cannot be
 * read; NAS_ERR_BAD_ARG (-2) for a null name. */
KELVIX_API int Get_Exact_Domain_User_Name(char *name);
KELVIX_API int Get_Exact_Domain_Group_Name(char *name);

/* Runs `wbinfo -u` and `wbinfo -g` (/usr/bin/wbinfo) and, when both
 * succeed, replaces the two domain caches, each atomically; the number of
 * names cached goes to *user_count and *group_count (either may be null).
 * Returns 0; NAS_ERR_OPEN (-3) when the output cannot be collected;
 * NAS_ERR_FAIL (-1) when wbinfo fails or a cache cannot be written, the
 * caches then as they were and the counts untouched (both new files are
 * complete on disk before either is renamed; only a failure of the group
 * cache's own rename, right after the user cache's, leaves the user cache
 * new, and a failed flush of the cache folder after both renames leaves
 * both new). */
KELVIX_API int Refresh_Domain_Name_Cache(int *user_count, int *group_count);

/* --- classification --- */

/* The fixed lists (any case). Reserved users: admin, guest, root, anonymous,
 * httpdusr, [appuser], TimeMachine, dovecot, ssods, xmail. Hidden users: the
 * same less admin. Reserved groups: administrators, everyone, guest,
 * dovecot, xmail, aid_inet. Hidden groups: guest, dovecot, xmail. */
KELVIX_API int Is_Reserved_User(const char *name);
KELVIX_API int Is_Hidden_User(const char *name);
KELVIX_API int Is_Reserved_Group(const char *name);
KELVIX_API int Is_Hidden_Group(const char *name);

/* Hidden ids: uid 1 to 499 and 65534 (0 is visible); gid 1 to 99 and
 * 65534. */
KELVIX_API int Is_Hidden_User_By_Uid(uint32_t uid);
KELVIX_API int Is_Hidden_Group_By_Gid(uint32_t gid);

/* The id test applied to get_uid_by_name / get_gid_by_name of `name`. */
KELVIX_API int Is_Hidden_User_By_Name(const char *name);
KELVIX_API int Is_Hidden_Group_By_Name(const char *name);

/* 1 when /etc/passwd / /etc/group holds the name. */
KELVIX_API int Is_System_Local_User(const char *name);
KELVIX_API int Is_System_Local_Group(const char *name);
/* 1 when the user is a local account (in /etc/passwd): the same test as
 * Is_System_Local_User. */
KELVIX_API int IsLocalUser(const char *name);

/* 1 when the name is local or else known to the directory: with LDAP
 * enabled to the LDAP directory, without it to the domain. */
KELVIX_API int Is_System_User(const char *name);
KELVIX_API int Is_System_Group(const char *name);

/* NAS_USER_TYPE_*: from the comment field of the user's password database
 * entry (found without regard to case): "pdc" domain, "both" both, any other
 * local; unknown when there is no such user. */
KELVIX_API int NAS_Get_User_Type(const char *name);

/* 0 when no group has the name (as Get_Exact_System_Group_Name settles it);
 * else the type stored for its exact name in /etc/config/pdcgroup, 1 when
 * none is stored or the stored value is not a decimal number. */
KELVIX_API int NAS_Get_Group_Type(const char *name);

/* --- membership --- */

/* Copies the name of the user's primary group into `group` (capacity
 * `size` bytes, truncated to fit, always terminated). Returns 0;
 * NAS_ERR_BAD_ARG (-2) for a null argument or size below 1;
 * NAS_ERR_NO_USER (-12) for an unknown user; NAS_ERR_NO_ID (-17) when no
 * group has the user's gid; NAS_ERR_FAIL (-1) when the account files
 * cannot be read. `group` is untouched on failure. */
KELVIX_API int Get_Group_Name_By_User_Name(const char *user, char *group, int size);

/* 1 when `group` is the user's primary group or lists the user as a member
 * (names in any case); 0 otherwise and for a null argument. */
KELVIX_API int User_Belongs_To_Group(const char *user, const char *group);

KELVIX_END_DECLS

#endif /* KELVIX_ACCOUNTS_H */
