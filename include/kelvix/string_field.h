/*
 * String fields, field lookups in text files, named file locks and string
 * comparison: the small text utilities of the configuration library.
 *
 * Conventions
 * - Results are 0 or a negative NAS_* code (kelvix/result.h) unless a
 *   declaration says otherwise. An argument that is null where a text is
 *   required gives NAS_ERR_BAD_ARG (-2) and nothing is changed.
 * - Fields: a text is a list of fields separated by one separator byte (the
 *   appliance's lists use ',' and ':'; any byte but NUL is accepted). Fields
 *   are numbered from 1. A text with n separators has n + 1 fields, except
 *   the empty text, which has none: so "a,,b" has the three fields "a", ""
 *   and "b", "a," has "a" and "", and a text whose only field is empty reads
 *   as having none. Nothing is trimmed or unquoted.
 * - A field number below 1 is NAS_ERR_BAD_ARG; a field number past the last
 *   field is NAS_ERR_FAIL (-1), the text unchanged.
 * - Texts edited in place (`text` with capacity `size` bytes) must hold a
 *   terminator within `size` bytes, else NAS_ERR_BAD_ARG. When the edited
 *   text (with its terminator) would not fit in `size` bytes the call
 *   returns NAS_ERR_BUFFER_TOO_SMALL (-9) and leaves `text` unchanged.
 * - A value that holds the separator would split into several fields, so it
 *   is refused with NAS_ERR_BAD_ARG.
 * - Copies into caller buffers are cut to size - 1 bytes and always
 *   terminated; a null buffer or a size below 1 receives nothing.
 * - File paths are logical appliance paths (resolved under KELVIX_NAS_ROOT).
 */
#ifndef KELVIX_STRING_FIELD_H
#define KELVIX_STRING_FIELD_H

#include <kelvix/export.h>

KELVIX_BEGIN_DECLS

/*
 * Copies field `field_no` of `text` into `buf` (capacity `size`; cut to
 * fit; `buf` may be `text` itself, to cut a text down to one field in
 * place). A null `buf` or a size below 1 only tests that the field exists.
 * Returns 0 while the field exists (also for an empty field), NAS_ERR_FAIL
 * past the last field (`buf` untouched), NAS_ERR_BAD_ARG for a null text or
 * a field number below 1.
 */
KELVIX_API int Get_String_Field(const char *text, int field_no, char sep, char *buf, int size);

/*
 * Replaces field `field_no` of `text` (capacity `size`) by `value`, which
 * may be empty. Returns 0; NAS_ERR_FAIL when the field does not exist;
 * NAS_ERR_BUFFER_TOO_SMALL when the result would not fit; NAS_ERR_BAD_ARG
 * for a null argument, an unterminated text, a field number below 1 or a
 * value holding the separator.
 */
KELVIX_API int Set_String_Field(char *text, int field_no, char sep, const char *value, int size);

/*
 * Inserts `value` so that it becomes field `field_no` of `text` (capacity
 * `size`); the fields from `field_no` on move one place up. `field_no` may
 * be one past the last field (appends; into an empty text the value becomes
 * the whole text), not further. Returns 0; NAS_ERR_FAIL for a field number
 * more than one past the last; NAS_ERR_BUFFER_TOO_SMALL when the result
 * would not fit; NAS_ERR_BAD_ARG as Set_String_Field.
 */
KELVIX_API int Insert_String_Field(char *text, int field_no, char sep, const char *value, int size);

/*
 * Deletes field `field_no` of `text` together with one separator next to it
 * (the one after it; for the last field the one before it), in place.
 * Returns 0; NAS_ERR_FAIL when the field does not exist; NAS_ERR_BAD_ARG
 * for a null text or a field number below 1.
 */
KELVIX_API int Remove_String_Field(char *text, int field_no, char sep);

/*
 * Finds the first line of the text file `file` whose field `field_no`
 * (fields as above, the line without its line feed) equals `key` exactly,
 * and copies that line without its line feed into `buf` (capacity `size`;
 * cut to fit; a null buffer receives nothing). Lines may be of any length;
 * the last line needs no line feed. The file is read without a lock (it is
 * meant for files that their writers replace whole, such as /etc/passwd).
 * Returns the size the line needs (its length + 1, always >= 1; more than
 * `size` means the copy was cut); 0 when no line matches; NAS_ERR_OPEN when
 * the file cannot be opened; NAS_ERR_FAIL when it cannot be read;
 * NAS_ERR_BAD_ARG for a null file or key, an empty file name or a field
 * number below 1.
 */
KELVIX_API int SYS_Get_One_String(const char *file, int field_no, char sep, const char *key, char *buf,
                                  int size);

/* Modes of NAS_File_Lock. */
#define NAS_FILE_LOCK_SHARED 0
#define NAS_FILE_LOCK_EXCLUSIVE 2

/*
 * Takes the lock of the file `path` and holds it until NAS_File_Unlock:
 * shared (mode 0) or exclusive (mode 2), waiting for other holders. The lock
 * is the one the configuration calls take: a flock() on "<real path>.lckfile"
 * (links of `path` followed), a file that is created when missing and never
 * removed. A `path` that already ends in ".lckfile" names that lock file, so
 * "/etc/config/smb.conf" and "/etc/config/smb.conf.lckfile" take the same
 * lock. Locks belong to the calling thread and nest: each call must be
 * matched by one NAS_File_Unlock; asking for an exclusive lock while holding
 * a shared one converts it (another writer may get in between).
 * Returns 1 when the lock is held; 0 when it is not (null or empty path,
 * a mode other than 0 or 2, a lock file that cannot be created or locked).
 * As with any flock(), a child forked while the lock is held shares it until
 * the child runs a program or exits (the descriptor is close-on-exec).
 */
KELVIX_API int NAS_File_Lock(const char *path, int mode);

/*
 * Releases the most recent NAS_File_Lock hold of the calling thread on
 * `path` (any spelling that names the same real file). The lock itself is
 * dropped with the last hold; releasing the last exclusive hold while shared
 * ones remain turns it back into a shared lock. Returns 0; NAS_ERR_FAIL when
 * the thread holds no such lock; NAS_ERR_BAD_ARG for a null or empty path.
 */
KELVIX_API int NAS_File_Unlock(const char *path);

/*
 * Compare two texts byte by byte: 0 when equal, else a negative or positive
 * number as `a` sorts before or after `b` (bytes as unsigned values). A null
 * pointer equals only another null and sorts before every text.
 * compare_case_string ignores the case of ASCII letters (the result does not
 * depend on the locale).
 */
KELVIX_API int compare_string(const char *a, const char *b);
KELVIX_API int compare_case_string(const char *a, const char *b);

KELVIX_END_DECLS

#endif /* KELVIX_STRING_FIELD_H */
