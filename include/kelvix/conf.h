/*
 * Configuration files: fields and sections of INI-style files.
 *
 * Conventions
 * - `file` is a logical appliance path: an absolute path is resolved under
 *   the appliance root (KELVIX_NAS_ROOT, "/" when unset); a relative one is
 *   used as given. Links are followed: writing "/etc/smb.conf" changes the
 *   file it points to and leaves the link a link.
 * - Grammar, line by line: "[name]" starts a section; "key = value" is a
 *   field; lines whose first non-blank character is ";" or "#" are
 *   comments. Names and values are trimmed of blanks (space, tab, CR, VT,
 *   FF). Fields before the first section header are reached with the
 *   section "" (the empty string). Lines of any length are read.
 * - A section named by several headers is one section; a field named on
 *   several lines has the value of the last one. Writers replace that last
 *   line (removers take every line of the name).
 * - A rewrite keeps every line it does not change byte for byte; a new
 *   field goes after the last field of its section, a new section at the
 *   end of the file. Writes are atomic and durable: the old file stays
 *   whole until the new one replaces it, and a failed write leaves it as it
 *   was. Nothing is written when nothing changes.
 * - Locks: readers hold a shared lock on the file (except the _NoLock
 *   form, and a process that may not open or create the lock file, such
 *   as a non-root caller beside root's, which reads without it: writers
 *   rename whole files into place), writers the exclusive lock across
 *   their read-modify-write. The
 *   lock is on "<real file>.lckfile", shared with every other writer of the
 *   file; a lock the calling thread already holds on the file (from
 *   Ini_Conf_Write_Lock_File, say) is counted, not taken again. A lock is
 *   an flock(2) on a close-on-exec descriptor, so a child forked while it
 *   is held shares it until the child runs a program or exits: a child
 *   that does neither must not use the library's files in between.
 * - Names match exactly until Conf_Case_Sensitive(0) makes ASCII letters
 *   match regardless of case, for every later call of this process.
 * - Output buffers: `buf` of capacity `size` bytes receives at most
 *   size - 1 bytes and a terminator (longer values are cut). Nothing is
 *   written on failure.
 *
 * Codes
 *   NAS_ERR_BAD_ARG (-2)  a null or empty file, a null section, field or
 *                         value, a negative size or a null buffer with a
 *                         positive size; for the writers also a section
 *                         holding "]", CR, LF; a field that is empty or
 *                         holds "=", CR, LF, or begins with "[", ";", "#";
 *                         a value holding CR or LF or ending in "\" (which
 *                         would join the next line). Refused before the
 *                         file is touched.
 *   NAS_ERR_OPEN (-3)     the file is missing (except for the setters,
 *                         which create it with mode 0644), cannot be
 *                         opened, is not a regular file, or its lock file
 *                         or a temporary beside it cannot be made.
 *   NAS_ERR_FAIL (-1)     the section or field looked up is absent; a read
 *                         or write failed (a full disk); also when only
 *                         the flush of the file's folder failed after the
 *                         new file was in place: the change is then in
 *                         the file, its durability across a crash not
 *                         confirmed.
 *   NAS_ERR_NO_MEMORY (-10)  memory ran out.
 */
#ifndef KELVIX_CONF_H
#define KELVIX_CONF_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/*
 * Copies the value of `field` in `section` into `buf`. Returns the value's
 * full length (>= 0, also when it was cut to fit); (NULL, 0) only tests
 * that the field exists. NAS_ERR_FAIL when it does not; NAS_ERR_OPEN,
 * NAS_ERR_BAD_ARG as above.
 */
KELVIX_API int Conf_Get_Field(const char *file, const char *section, const char *field, char *buf, int size);

/* As Conf_Get_Field, without the shared lock (for a caller that holds the
 * file's lock itself, or tolerates a concurrent writer's old version). */
KELVIX_API int Conf_Get_Field_NoLock(const char *file, const char *section, const char *field, char *buf,
                                     int size);

/*
 * As Conf_Get_Field, but returns the value's full length plus one (the
 * buffer size it needs, > 0) when the field exists.
 */
KELVIX_API int Ini_Conf_Get_Field(const char *file, const char *section, const char *field, char *buf, int size);

/* Creates or replaces a field (and its section). 0, or a code above. */
KELVIX_API int Conf_Set_Field(const char *file, const char *section, const char *field, const char *value);
KELVIX_API int Ini_Conf_Set_Field(const char *file, const char *section, const char *field, const char *value);

/* Removes every line of a field. 0 also when it was absent (the file is
 * then not rewritten); NAS_ERR_OPEN for a missing file. */
KELVIX_API int Conf_Remove_Field(const char *file, const char *section, const char *field);
KELVIX_API int Ini_Conf_Remove_Field(const char *file, const char *section, const char *field);

/* Removes a section: each of its headers with every line up to the next
 * header. Section "" removes everything before the first header. 0 also
 * when it was absent; NAS_ERR_OPEN for a missing file. */
KELVIX_API int Conf_Remove_Section(const char *file, const char *section);
KELVIX_API int Ini_Conf_Remove_Section(const char *file, const char *section);

/*
 * Walks the section names of a file, in file order, each once (the first
 * spelling, when names match regardless of case). A non-null `file` reads
 * the names (in one pass, under the shared lock) and produces the first; a
 * null `file` produces the next. Returns 0 when a name was copied into
 * `buf`, 1 at the end (also for a null `file` with no walk under way), or
 * a negative code (NAS_ERR_OPEN, NAS_ERR_BAD_ARG for a null buffer or a
 * size below 1). One walk per thread.
 */
KELVIX_API int Conf_Enum_Section(const char *file, char *buf, int size);

/* 0: section and field names match regardless of ASCII case from now on;
 * any other value: exactly (the initial mode). Returns the previous mode
 * (1 exact, 0 regardless of case). */
KELVIX_API int Conf_Case_Sensitive(int sensitive);

/*
 * Take a shared (read) or exclusive (write) lock on `file` and hold it
 * until Ini_Conf_Unlock_File. Return a handle > 0, or NAS_ERR_BAD_ARG,
 * NAS_ERR_OPEN (the lock file cannot be made or locked). Waits for other
 * holders. Calls of this thread on the same file while it is held are
 * counted with it (a shared hold is turned exclusive for a write, which
 * another writer may enter between). Handles belong to the thread that
 * took them.
 */
KELVIX_API int Ini_Conf_Read_Lock_File(const char *file);
KELVIX_API int Ini_Conf_Write_Lock_File(const char *file);
/* Releases a lock taken above. 0, or NAS_ERR_BAD_ARG for a handle this
 * thread does not hold. */
KELVIX_API int Ini_Conf_Unlock_File(int handle);

/*
 * Private profiles: the same fields, with a default. The string getters
 * copy the value, or `def` (NULL meaning "") when the field is absent or
 * the file cannot be read. Get_Private_Profile_String returns 0, and
 * GetPrivateProfileString the length of what it copied; both
 * NAS_ERR_BAD_ARG for a null section, field or file, a null buffer or a
 * size below 1 (nothing copied).
 */
KELVIX_API int Get_Private_Profile_String(const char *section, const char *field, const char *def, char *buf,
                                          int size, const char *file);
KELVIX_API int GetPrivateProfileString(const char *section, const char *field, const char *def, char *buf,
                                       int size, const char *file);

/* Store a value as Conf_Set_Field. Set_Private_Profile_String returns 0 or
 * a code above; WritePrivateProfileString 1 on success, 0 on failure. */
KELVIX_API int Set_Private_Profile_String(const char *section, const char *field, const char *value,
                                          const char *file);
KELVIX_API int WritePrivateProfileString(const char *section, const char *field, const char *value,
                                         const char *file);

/*
 * The value as a decimal integer (optional sign, blanks trimmed, the whole
 * value a number within int), or `def` when the field is absent, the file
 * cannot be read, or the value is not such a number.
 */
KELVIX_API int Get_Private_Profile_Integer(const char *section, const char *field, int def, const char *file);

/*
 * 1 for a value "1", "yes", "true" or "on", 0 for "0", "no", "false" or
 * "off" (any case), else `def` (absent field, unreadable file, other text).
 */
KELVIX_API int Get_Private_Profile_Boolean(const char *section, const char *field, int def, const char *file);

/* Stores `value` in decimal. 0 or a code above. */
KELVIX_API int Set_Private_Profile_Integer(const char *section, const char *field, int value, const char *file);

/* The profile forms: as the private ones, on the system configuration
 * file /etc/config/Kelvix.conf. */
KELVIX_API int GetProfileString(const char *section, const char *field, const char *def, char *buf, int size);
KELVIX_API int WriteProfileString(const char *section, const char *field, const char *value);
KELVIX_API int Get_Profile_Integer(const char *section, const char *field, int def);
KELVIX_API int Get_Profile_Boolean(const char *section, const char *field, int def);

KELVIX_END_DECLS

#endif /* KELVIX_CONF_H */
