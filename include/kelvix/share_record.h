/*
 * Share records: the shares of smb.conf as a chain of records, and the
 * writer that puts their user lists back into the file.
 *
 * Conventions
 * - The file is /etc/config/smb.conf under the appliance root
 *   (KELVIX_NAS_ROOT, "/" when unset).
 * - Every share section that has a "comment" line gives one record, in file
 *   order, from that line on (a line beginning with "comment", or one whose
 *   name before "=" Samba takes for it: "Comment", "COMMENT"); the sections
 *   "printers" and "global" (also spelt "globals") never do, in any case
 *   and with any blanks, as Samba names them: these are its printer
 *   service and every share's defaults, never written.
 *   A header line starts with "[" and ends at its first "]"; what follows
 *   on the line is ignored. White space around a line's text, VT and FF
 *   as well as blanks, CR and LF, is dropped before it is read, as Samba
 *   drops it. Text fields are NUL-terminated and cut to
 *   their capacity minus one; a flag is 1 only when its value is exactly
 *   "yes". An absent key leaves its field zeroed.
 * - A user list is a chain of SMB_USER_NODE entries in file order. A group
 *   entry is "@" followed by the group name, a user entry the bare name; no
 *   entry holds a double quote. A list value is read the way Samba reads
 *   it: entries are separated by commas, blanks or semicolons outside
 *   double quotes, the quotes are removed, empty entries dropped; a run of
 *   white space (VT and FF too) counts as its first byte, inside quotes or
 *   not, as Samba reads every run of white space in a line ('"Domain
 *   Users"' with two blanks is "Domain Users", "a<VT> b" the one entry
 *   "a<VT>b"), and the white space around the value is dropped; a NUL
 *   ends the value, as Samba reads each line as a C string. A line (other
 *   than a ";" or "#" comment) whose last non-blank character is a
 *   backslash is joined with the next, as Samba joins it, before it is
 *   read; the writer replaces such a list line with all its continuation
 *   lines.
 * - A key line is taken by the first key that begins it, in the order of
 *   the record's fields. A line that none begins but whose name before "="
 *   is one of the six list keys spelt with other case or blanks ("Write
 *   List", "writelist"), which Samba takes for the same key, sets that list.
 *   A line that begins with a list key sets the list only when its name
 *   before "=" is that key: one without "=" ("write list") or with a longer
 *   name ("write lists = x"), which Samba skips, is neither read nor
 *   rewritten.
 * - The writer replaces each of the six list lines ("invalid users",
 *   "read list", "write list", "valid users", "admin users", "admin only")
 *   that follow the "comment" line of a listed section with
 *       key = "user",@"group",...
 *   (nothing after " = " for an empty list; a blank of an entry that
 *   follows another blank is written after "", so that the run reads back
 *   whole: "Domain", two spaces, "Users" as "Domain "" Users"; an entry
 *   that fills its node, all the reader kept of a longer one, as the
 *   entry of the replaced line that it begins, whole) and copies every
 *   other line byte for byte. A list line that holds no entry (such as
 *   'valid users = ""' or "valid users = ,", which Samba reads as a list
 *   of no one, unlike "valid users = ", no list at all) is copied as it is
 *   while the record's list is empty.
 * - A list of "invalid users", "read list", "write list" or "admin users"
 *   that holds entries while the record's part of its section has no line
 *   for it gets one, after the record's last list line (or its "comment"
 *   line), so that no grant or deny is lost for want of a line. Not where
 *   Samba reads that list for the share from elsewhere, which the line
 *   would replace: [global], another section of the share (lines before
 *   its "comment" line too), or, for every list, a file that includes
 *   another ("include") or a share that copies one ("copy"). "valid users"
 *   (without its line the share is open to everyone, which a list of
 *   "root" and the names granted would end) and "admin only" (the
 *   appliance's own key, which Samba ignores) are written only where the
 *   section has them. When the line goes at the end of a file whose last
 *   line is a run left open there, empty lines close the run first; a "\"
 *   that was text only because nothing followed it is then dropped from
 *   that line's value, as Samba reads it. A chain written back as it was
 *   read adds no line. No other field is written.
 * - A chain and all its lists belong to whoever obtained it and are
 *   released with SMB_Free_Share_Info only. Records and nodes are carved
 *   from one allocation per chain: never pass them to free(), and link into
 *   a list only nodes that the library made.
 * - Writers of smb.conf exclude each other with an exclusive lock on the
 *   real path of smb.conf followed by ".lckfile", the lock the
 *   configuration-file service takes too. The reader takes no lock.
 */
#ifndef KELVIX_SHARE_RECORD_H
#define KELVIX_SHARE_RECORD_H

#include <kelvix/export.h>

#include <stdint.h>

KELVIX_BEGIN_DECLS

#define SMB_SHARE_NAME_SIZE 65     /* 64 characters and the terminator */
#define SMB_SHARE_PATH_SIZE 257
#define SMB_SHARE_COMMENT_SIZE 129
#define SMB_USER_ENTRY_SIZE 264
#define SMB_SHARE_SHORT_TEXT_SIZE 8 /* encryption, snapsync_enc, encryption_status, savekey */
#define SMB_SHARE_LONG_TEXT_SIZE 32 /* snapsync_alais, encryption_timestamp */

/* One entry of a user list. */
typedef struct SMB_USER_NODE {
  char name[SMB_USER_ENTRY_SIZE];
  struct SMB_USER_NODE *next;
} SMB_USER_NODE;

/*
 * One share section. The layout of the appliance's own record has an
 * unnamed area between is_gx and encryption that nobody reads or writes;
 * it is left out here, so encryption follows is_gx directly.
 */
typedef struct SMB_SHARE_RECORD {
  char name[SMB_SHARE_NAME_SIZE];       /* section name without brackets */
  char path[SMB_SHARE_PATH_SIZE];       /* "path" */
  char comment[SMB_SHARE_COMMENT_SIZE]; /* "comment" */
  SMB_USER_NODE *invalid_users;         /* "invalid users" */
  SMB_USER_NODE *read_list;             /* "read list" */
  SMB_USER_NODE *write_list;            /* "write list" */
  SMB_USER_NODE *valid_users;           /* "valid users" */
  SMB_USER_NODE *admin_users;           /* "admin users" */
  SMB_USER_NODE *admin_only;            /* "admin only" */
  struct SMB_SHARE_RECORD *next;        /* next record, or NULL */
  int32_t browsable;                    /* "browsable" */
  int32_t oplocks;                      /* "oplocks" */
  int32_t ftp_write_only;               /* "ftp write only" */
  int32_t recycle_bin;                  /* "recycle bin" */
  int32_t recycle_bin_admin_only;       /* "recycle bin administrators only" */
  int32_t is_gx;                        /* "is_gx": cluster global share */
  char encryption[SMB_SHARE_SHORT_TEXT_SIZE];
  char snapsync_enc[SMB_SHARE_SHORT_TEXT_SIZE];
  char snapsync_alais[SMB_SHARE_LONG_TEXT_SIZE];
  char encryption_status[SMB_SHARE_SHORT_TEXT_SIZE];
  char savekey[SMB_SHARE_SHORT_TEXT_SIZE];
  char encryption_timestamp[SMB_SHARE_LONG_TEXT_SIZE];
  int32_t vbox; /* "vbox": the folder takes part in file sync */
} SMB_SHARE_RECORD;

/*
 * Reads smb.conf into a new chain. Returns its head, or NULL when the file
 * cannot be read, holds no listed section, or memory runs out before the
 * first record. Memory running out later ends the chain (or a list) at
 * what was read. Lines of any length are read whole.
 */
KELVIX_API SMB_SHARE_RECORD *SMB_Get_Share_Info(void);

/*
 * Writes the user lists of `chain` (may be NULL) into smb.conf: under the
 * lock, a new file is written next to the real one, fsynced and renamed
 * over it (mode and owner kept, a link stays a link). The k-th section of a
 * name that has a "comment" line takes the k-th record of that name; a
 * record left without a section of its name (one respelt since the chain
 * was read) goes to the first such section left without a record whose
 * name Samba takes for the same share (other case, runs of blanks). Then
 * the flash-save command "/etc/init.d/init_disk.sh update_flash_config"
 * runs, its output discarded.
 * Returns, when the file was replaced, the wait status of the flash-save
 * command (0 when it succeeded, 256 when it could not be run). Otherwise a
 * negative code and the file is untouched: NAS_ERR_OPEN (-3) when the lock
 * cannot be taken, smb.conf cannot be opened (also when it is missing) or
 * the new file cannot be created, NAS_ERR_READ (-4) when smb.conf cannot be
 * read, NAS_ERR_INVALID (-11) when an entry holds a CR, LF or double quote,
 * NAS_ERR_FAIL (-1) when the new file cannot be written, NAS_ERR_NO_MEMORY
 * (-10). One exception: NAS_ERR_FAIL also when only the flush of
 * smb.conf's folder failed after the new file was in place; the new lists
 * are then in smb.conf (their durability across a crash not confirmed) and
 * the flash-save command does not run.
 */
KELVIX_API int smb_write_info(const SMB_SHARE_RECORD *chain);

/* Releases `chain` (a head from SMB_Get_Share_Info or Open_SMB) with all
 * its records and lists. NULL is a no-op. */
KELVIX_API void SMB_Free_Share_Info(SMB_SHARE_RECORD *chain);

/*
 * Batched editing. `handle` is a caller-owned slot (SMB_SHARE_RECORD *)
 * that holds a chain or NULL.
 * Open_SMB: fills an empty slot with SMB_Get_Share_Info() (NULL when there
 * are no records) and returns 0; -1 when the slot already holds a chain;
 * NAS_ERR_NO_MEMORY (-10) when smb.conf cannot be read or parsed whole for
 * lack of memory (a cut chain is never handed out for writing back);
 * NAS_ERR_BAD_ARG (-2) for a NULL handle. The slot changes only on 0.
 */
KELVIX_API int Open_SMB(SMB_SHARE_RECORD **handle);

/*
 * Writes the slot's chain with smb_write_info, calls FTP_Create_Conf() when
 * refresh_ftp is 1, frees the chain and empties the slot, then calls
 * Refresh_Samba() and Reconfig_AFP(). Returns 0, or the negative code of
 * smb_write_info (the slot is emptied all the same): the file was not
 * replaced, or, for NAS_ERR_FAIL (-1), only the flush of its folder failed
 * after the new lists were in place. -1 when the slot is empty and
 * NAS_ERR_BAD_ARG (-2) for a NULL handle, nothing done.
 */
KELVIX_API int Close_And_Sync_SMB(SMB_SHARE_RECORD **handle, int refresh_ftp);

/* Removes every entry of `list` equal to `name` (exact, case-sensitive)
 * and returns the new head. A NULL name changes nothing. */
KELVIX_API SMB_USER_NODE *Remove_User_From_List(SMB_USER_NODE *list, const char *name);

/* Applies Remove_User_From_List to invalid users, read list, write list
 * and valid users of every record; returns `chain`. */
KELVIX_API SMB_SHARE_RECORD *Remove_User_From_Section(SMB_SHARE_RECORD *chain, const char *name);

/*
 * Reads smb.conf, removes `name` as Remove_User_From_Section does, writes
 * the chain back and frees it. Returns 0 when the file was replaced, else
 * the negative code of smb_write_info (NAS_ERR_FAIL (-1) also when only
 * the flush of smb.conf's folder failed after the new lists were in place,
 * as there); NAS_ERR_NO_MEMORY (-10), nothing
 * written, when smb.conf cannot be read or parsed whole for lack of memory;
 * NAS_ERR_BAD_ARG (-2) for NULL.
 */
KELVIX_API int Remove_User_From_Section_Ex(const char *name);

/*
 * In the chain held by `handle`, removes from every record the first entry
 * equal to `name` without regard to case (double quotes in `name` are
 * ignored) from write list, read list, valid users and invalid users, in
 * that order. Nothing is written until Close_And_Sync_SMB. Returns 0 (also
 * for an empty slot); NAS_ERR_BAD_ARG (-2) for a NULL argument.
 */
KELVIX_API int Remove_User_Group_Ex(SMB_SHARE_RECORD **handle, const char *name);

/*
 * Reads smb.conf and keeps in invalid users, read list and write list of
 * every record only the entries whose text contains "guest", "everyone" or
 * "admin" (so "administrators" and "sysadmin" stay); valid users are left
 * alone. Writes the chain back and frees it. Returns 0 (nothing written
 * when the file holds no record), else the negative code of smb_write_info
 * (as there, NAS_ERR_FAIL (-1) also after a failed flush of the folder of
 * a replaced file; NAS_ERR_OPEN (-3) for a missing smb.conf, NAS_ERR_READ (-4) for one
 * that cannot be read, nothing written in either case);
 * NAS_ERR_NO_MEMORY (-10), nothing written, when smb.conf cannot be read or
 * parsed whole for lack of memory.
 */
KELVIX_API int SMB_Reset_User_Group(void);

KELVIX_END_DECLS

#endif /* KELVIX_SHARE_RECORD_H */
