/*
 * Share access rights: who may read or write a share, kept only in the user
 * lists of the share's smb.conf section ("valid users", "read list",
 * "write list", "invalid users", "admin users", "admin only").
 *
 * Conventions
 * - Access entries are texts "name(L)": a user name, or a group name with a
 *   leading "@", then one access letter in parentheses (any case):
 *     w  read and write     (out of read list, invalid users; into write
 *                            list, valid users)
 *     r  read only          (out of write list, invalid users; into read
 *                            list, valid users)
 *     i  deny               (out of valid users, write list, read list;
 *                            into invalid users)
 *     e  no explicit right  (out of read list, write list, valid users,
 *                            invalid users)
 *     u  share administrator (into admin users)
 *     o  "admin only" member (into admin only)
 *     d  no longer share administrator (out of admin users)
 *   "out of" removes the first entry equal without regard to case, "into"
 *   appends the name when no equal entry is there. An entry without both
 *   parentheses, with more than one letter, with an empty name, a name
 *   longer than 261 bytes (cut to a list entry's size it would name
 *   another account) or a name holding a control character or a comma is
 *   skipped, as is an unknown letter.
 * - List kinds: 'R' or 'r' is "read list", 'W' or 'w' "write list", any
 *   other letter "invalid users".
 * - Access levels: 0 no access (denied or not listed), 1 read only, 2 read
 *   and write. Write wins over read; "invalid users" wins over both.
 * - Share names are matched without regard to case. Strings are
 *   NUL-terminated; the caller keeps what it passes.
 * - Lookups keep what they parsed of smb.conf and the account files between
 *   calls and check it against each file (device, inode, size, modification
 *   time) on every call, so a change by any writer is seen by the next one.
 * - List entries in the lookups below are read as smbd reads them:
 *   - a SID ("S-1-" with "S" in either case, then decimal parts, leading
 *     zeros allowed, each within 32 bits, the authority within 48):
 *     "S-1-22-1-N" is the user of ID N, "S-1-22-2-N" the group of ID N (N
 *     below 2^32 - 1); "S-1-1-0" (Everyone), "S-1-5-2" (Network) and
 *     "S-1-5-11" (Authenticated Users) cover every user, whatever the
 *     every-user choice; any other SID covers nobody here. That includes
 *     the SIDs smbd gives this box's own accounts (its machine SID and a
 *     RID, "S-1-5-21-..."), which smbd does resolve: a deny written with
 *     one denies in smbd but not in these lookups. A text that is no SID
 *     ("S-1-22-1-+5", a part too wide) is read as a name; a SID after a
 *     group mark ("@S-1-...") is a group name.
 *   - "%S" (the share's name as its section header spells it), "%U" (the
 *     user looked up) and "%G" (that user's primary group) are replaced
 *     where they stand, then the entry is read as any other ("@%G" is the
 *     primary group, "x%U" the user named x followed by the user's name).
 *     An entry with any other "%" sequence covers nobody: those are filled
 *     from the client or the server (%m, %I, %L ...), or, as "%u" and
 *     "%g", are still empty when smbd checks the lists.
 */
#ifndef KELVIX_SHARE_ACCESS_H
#define KELVIX_SHARE_ACCESS_H

#include <sys/types.h>

#include <kelvix/export.h>
#include <kelvix/share.h>
#include <kelvix/share_record.h>

KELVIX_BEGIN_DECLS

/* The ID standing for every user in Get_NAS_ID_List_For_Share_Ex: the
 * entry "@everyone" (any case) gives it, beside the group's own ID. */
#define NAS_EVERY_USER_ID ((uid_t)-1)

/*
 * Sets the access of `share` to `entries[0..count-1]`: in every share
 * section of that name (as Samba compares section names: without case,
 * each run of blanks as one, the blanks just inside the brackets kept, so
 * "[team docs]" and "[Team  Docs]" are both edited; a name longer than a
 * record's name field compared whole, not as the 64 characters the field
 * holds of it), read list, write
 * list, valid users and invalid
 * users are emptied, "root" goes into valid users, then each entry applies
 * in order (letters w, r and i only). The file is written (smb.conf lock,
 * atomic rewrite) only when at least one entry applied; the FTP service is
 * told either way once the records were read. Returns 0 (also for an unknown share, which changes
 * nothing); -1 when smb.conf holds no share at all, is missing or cannot
 * be read (a message "Set_Share_Privilege: no smb share information" on
 * stderr); NAS_ERR_BAD_ARG (-2) for a null share, or null entries with a
 * positive count; NAS_ERR_OPEN (-3), no message and the FTP service not
 * told, when smb.conf's lock cannot be taken; NAS_ERR_NO_MEMORY (-10),
 * nothing written and no message, when smb.conf cannot be read or parsed
 * whole for lack of memory, or memory runs out while the entries are
 * applied (an entry, or "root", that could not be added would leave the
 * lists short of it); else the negative code of smb_write_info when
 * the rewrite fails (nothing written then, but for a failed flush of
 * smb.conf's folder after the new file was in place, as smb_write_info
 * says).
 */
KELVIX_API int Set_Share_Privilege(const char *share, char *const entries[], int count);

/*
 * As Set_Share_Privilege, on the chain that `handle` holds (from Open_SMB),
 * with all seven letters; `clear` non-zero first empties read list, write
 * list, valid users and invalid users; "root" always goes into valid users.
 * When "Enable_User_Permission" in section "VWEB" of
 * /etc/config/Kelvix.conf is 1, the same share, entries and flag first go
 * to the platform's Set_Share_Privilege_Dav. Nothing is written here:
 * Close_And_Sync_SMB writes the chain. Returns 0 (also for an unknown
 * share); -1 when the handle holds no chain; NAS_ERR_BAD_ARG (-2) for a
 * null handle or share, or null entries with a positive count;
 * NAS_ERR_NO_MEMORY (-10) when memory runs out, the chain then as it was
 * (the edits apply to all records of the share or to none).
 */
KELVIX_API int Set_Share_Privilege_Ex(SMB_SHARE_RECORD **handle, const char *share, char *const entries[],
                                      int count, int clear);

/*
 * The entries of the list `kind` of `share`, read from /etc/smb.conf as
 * Get_NAS_User_Security_For_Share below reads it (what the share takes
 * from [global], "copy" and "include" included; the share name trimmed of
 * leading, trailing and repeated blanks).
 * The value is split as share_record.h says: at commas, blanks or
 * semicolons outside double quotes, quotes removed, empty entries dropped.
 * With a null `list` or capacity 0: the number of entries. Otherwise at
 * most `capacity` entries are stored in order, each cut to
 * NAS_SHARE_USER_SIZE - 1 bytes, and their number is returned. A missing key or an empty value has 0 entries.
 * NAS_ERR_BAD_ARG (-2) for a null share or a negative capacity.
 */
KELVIX_API int Get_NAS_User_List_For_Share(const char *share, char kind, char (*list)[NAS_SHARE_USER_SIZE],
                                           int capacity);

/*
 * The access level of `user` (looked up exactly in the system user
 * database) to `share`: 0 when the user is unknown or covered by "invalid
 * users", else 2 when covered by "write list", 1 by "read list", 0 when
 * neither. A user is covered by a list that names the user (names compared
 * without case) or one of the user's groups ("@group", "+group", "+&group"
 * or "&+group"; the primary group included; a bare netgroup "&group"
 * covers nobody), by SID or through "%U" and "%G" (see the conventions
 * above; here `user` is the session's user). The lists are read as Samba
 * reads smb.conf: section names compared without case and with runs of
 * blanks as one, the blanks just inside the brackets kept ("[ docs ]" is
 * no share "docs");
 * "[globals]", a [global] name with blanks in it ("[glo bal]") and the
 * lines before the first header being [global], which is no share (level
 * 0 for the share name "global"), key names without
 * case or blanks ("Write List", "writelist"), a list the share does not
 * set taken from what [global] set before the share's section, "copy =
 * share" giving what the section's own lines do not set from a share
 * defined before it (the last copy counting), and "include = FILE" read in
 * place of its line (an absolute logical path; one with "%", which is per
 * client, a missing file, a loop, and includes past 100 deep are not
 * followed; a folder includes nothing, as Samba reads it). An included
 * file that is there but cannot be read fails the lookup as smb.conf does
 * (level 0). What is kept between calls is checked
 * against smb.conf, the included files and the account files. The _Ex form
 * also lets the every-user entry ("@everyone") cover any user; _Ex2 takes
 * that choice as `every_user` (non-zero: yes).
 */
KELVIX_API int Get_NAS_User_Security_For_Share(const char *user, const char *share);
KELVIX_API int Get_NAS_User_Security_For_Share_Ex(const char *user, const char *share);
KELVIX_API int Get_NAS_User_Security_For_Share_Ex2(const char *user, const char *share, int every_user);

/*
 * As Get_NAS_User_Security_For_Share_Ex2, and the smb.conf key of the list
 * that decided the level ("invalid users", "write list", "read list", or ""
 * when the user is unknown or in no list) copied into `list_key` (capacity
 * `size`, truncated and terminated; may be null).
 */
KELVIX_API int Explain_NAS_User_Security_For_Share(const char *user, const char *share, int every_user,
                                                   char *list_key, int size);

/*
 * 1 when the list `kind` of `share` covers the user `uid` whose group IDs
 * are `gids[0..gid_count-1]`: the list holds the user's ID or a SID of
 * every user, or (with `every_user` non-zero) NAS_EVERY_USER_ID before
 * any such match, or one of the listed groups is among `gids`. Entries
 * with "%U" or "%G" are read for the first account whose ID is `uid` (its
 * name and primary group); with no such account they cover nobody. Else
 * 0 (also for a null share, or null gids with a positive count).
 */
KELVIX_API int Found_NAS_Security_For_Share(const char *share, char kind, uid_t uid, const gid_t *gids,
                                            int gid_count, int every_user);

/*
 * The numeric IDs of the entries of the list `kind` of `share`, in list
 * order: user entries (names matched without case) into `*uids`, group
 * entries ("@group" and the other group forms above, names matched
 * exactly) into `*gids`; "@everyone" also puts
 * NAS_EVERY_USER_ID into `*uids`, and so do the SIDs of every user (which
 * cover every user even without the every-user choice); "S-1-22-1-N" gives
 * N in `*uids`, "S-1-22-2-N" N in `*gids`. Left out: names and SIDs that
 * resolve to nothing, entries that cover nobody, and entries with "%U" or
 * "%G", which name another account for each user. Both arrays are
 * allocated with malloc (null when empty) and the caller frees them with
 * free(). Returns 0; NAS_ERR_BAD_ARG (-2) for a
 * null argument; NAS_ERR_NO_MEMORY (-10). When smb.conf, a file it
 * includes that is there, or an account file (/etc/passwd, /etc/group)
 * under a root other than "/", cannot be read (or the included text passes
 * 64 MiB in all): NAS_ERR_OPEN (-3) for a file that cannot be opened or locked,
 * NAS_ERR_NOT_EXIST (-6) for a missing account file, NAS_ERR_FAIL (-1) for
 * a failed read; a missing smb.conf is no error (no share has a list).
 * Out-parameters are untouched on failure.
 */
KELVIX_API int Get_NAS_ID_List_For_Share_Ex(const char *share, char kind, uid_t **uids, int *uid_count,
                                            gid_t **gids, int *gid_count);

KELVIX_END_DECLS

#endif /* KELVIX_SHARE_ACCESS_H */
