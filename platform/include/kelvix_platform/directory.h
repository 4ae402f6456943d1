/*
 * Directory (LDAP) lookups of the appliance (stand-in).
 *
 * On a plain Linux box the directory is represented by two cache files of
 * names, one a line (CR before the line end ignored, empty lines ignored),
 * in the form `wbinfo -u` prints; whatever synchronises the appliance with
 * its LDAP server writes them:
 *   <root>/var/cache/kelvix_nas/ldap_users     the directory's user names
 *   <root>/var/cache/kelvix_nas/ldap_groups    the directory's group names
 * The directory is in use when /etc/config/Kelvix.conf says so:
 *   [LDAP]
 *   Enable = TRUE
 * (a switch of the configuration-file service: 1, yes, true or on in any
 * case; anything else, or no such field, is off).
 *
 * Names compare without regard to ASCII case; a found name's stored spelling
 * is written over the caller's, which keeps its length. A null or empty
 * name, or one holding a line end, is never found.
 */
#ifndef KELVIX_PLATFORM_DIRECTORY_H
#define KELVIX_PLATFORM_DIRECTORY_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/* 1 when the LDAP directory is enabled, else 0 (also when Kelvix.conf
 * cannot be read). */
KELVIX_API int Is_LDAP_Enable(void);

/* 1 when the directory lists the user `name` (NUL-terminated, changed in
 * place to the stored spelling); 0 when it does not or its cache cannot be
 * read, `name` then untouched. */
KELVIX_API int Get_Exact_LDAP_User_Name(char *name);

/* As Get_Exact_LDAP_User_Name for the directory's groups. */
KELVIX_API int Get_Exact_LDAP_Group_Name(char *name);

KELVIX_END_DECLS

#endif /* KELVIX_PLATFORM_DIRECTORY_H */
