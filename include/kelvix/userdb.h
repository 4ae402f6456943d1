/*
 * User and group information database.
 *
 * Conventions
 * - Every database path is a logical appliance path, resolved under the
 *   appliance root (KELVIX_NAS_ROOT, "/" when unset). The user and group
 *   database is /etc/config/user_group.db. A path is only a file name: a
 *   relative one is taken from the working folder as it is written (a name
 *   like "file:..." or ":memory:" is no SQLite URI or special database), and
 *   an empty one names no file (NAS_ERR_DB, -20).
 * - Each call opens the database, waits up to 20000 ms for a database that
 *   another connection has locked, does its work and closes it again; no
 *   handle is kept between calls. Only Address_Book_DB_Create_Tbl and
 *   Init_User_Group_DB create a database file; the other calls return
 *   NAS_ERR_DB (-20) for a file that does not exist, cannot be opened or is
 *   not an SQLite database.
 * - Names and texts are passed to SQLite as bound parameters, never as part
 *   of the statement: any NUL-free byte string is stored and read back as
 *   given.
 * - type selects the table: 1 users (USER_INFO), 2 groups (GROUP_INFO);
 *   any other value gives NAS_ERR_OUT_OF_RANGE (-51).
 * - Codes are those of <kelvix/result.h>. -52 (the number of
 *   NAS_ERR_PASSWORD_EXPIRED) means here that no system id was found for
 *   the name of a record to add.
 */
#ifndef KELVIX_USERDB_H
#define KELVIX_USERDB_H

#include <kelvix/export.h>
#include <kelvix/result.h>

#include <stdint.h>

KELVIX_BEGIN_DECLS

/* The layout version written into, and expected from, every database. */
#define ADDRESS_BOOK_DB_VERSION "0.9.2"

/*
 * One row of USER_INFO or GROUP_INFO. The caller owns the record (usually
 * on its stack). Each text field holds a null pointer, a heap string owned
 * by the record (malloc family), or the one shared empty marker that
 * Check_Address_Book_Info puts into null fields; the marker must never be
 * freed, reallocated or written to. Assign text fields only through
 * Address_Book_DB_Copy / User_Group_DB_Copy.
 */
typedef struct Address_Book_Info {
  int32_t type; /* 1 user, 2 group */
  int64_t id;   /* row id: filled by queries, never written by add or update */
  int64_t uid;  /* user or group id; -1 means not known yet */
  char *FN;     /* account name: the key of every lookup, update and delete */
  char *N;      /* full name */
  char *NICKNAME;
  char *PHOTO;
  char *BDAY;
  char *ADR; /* postal address */
  char *TEL; /* telephone */
  char *EMAIL;
  char *MAILER;
  char *IM; /* instant-messaging address */
  char *TZ;
  char *GEO;
  char *TITLE;
  char *ROLE;
  char *LOGO;
  char *AGENT;
  char *ORG;
  char *NOTE; /* description */
  char *PRODID;
  char *REV;
  char *SORTSTRING;
  char *SOUND;
  char *UUID;
  char *URL;
  char *VERSION;
  char *CLASS;
  char *KEY;
  char *passwd;
  char *member;
  char *expire;
  char *notification;
} Address_Book_Info;

/*
 * The 31 text fields in column order, for code that walks them:
 * ADDRESS_BOOK_INFO_TEXT_FIELDS(X) expands to X(FN) X(N) ... X(notification).
 */
#define ADDRESS_BOOK_INFO_TEXT_FIELDS(X)                                                              \
  X(FN) X(N) X(NICKNAME) X(PHOTO) X(BDAY) X(ADR) X(TEL) X(EMAIL) X(MAILER) X(IM) X(TZ) X(GEO) X(TITLE) \
  X(ROLE) X(LOGO) X(AGENT) X(ORG) X(NOTE) X(PRODID) X(REV) X(SORTSTRING) X(SOUND) X(UUID) X(URL)      \
  X(VERSION) X(CLASS) X(KEY) X(passwd) X(member) X(expire) X(notification)

/*
 * Row callback of Address_Book_Query / User_Group_DB_Query, called once per
 * row with the caller's argument, the column count (33), the column values
 * as text (a null pointer for an SQL NULL) and the column names. The arrays
 * are valid only during the call. A nonzero return stops the listing.
 */
typedef int (*Address_Book_Query_Callback)(void *argument, int column_count, char **values, char **names);

/* ---- Record helpers ---------------------------------------------------- */

/*
 * Sets type = 0, uid = -1 and every text field to null (id is left as it
 * is; nothing is freed). Call before first use and before reuse after
 * Free_Address_Book_Info. Returns `record` (null for null).
 */
KELVIX_API Address_Book_Info *Init_Address_Book_Info(Address_Book_Info *record);

/*
 * Replaces every null text field by the shared empty marker. Returns 0,
 * also for a null record.
 */
KELVIX_API int Check_Address_Book_Info(Address_Book_Info *record);

/*
 * Frees every text field that is neither null nor the empty marker and
 * sets the freed fields to null. Returns 0, also for a null record.
 */
KELVIX_API int Free_Address_Book_Info(Address_Book_Info *record);

/*
 * Returns a heap copy of `text` for the field `old`; always assign the
 * result back to that field (field = Address_Book_DB_Copy(field, text)).
 * A null or empty-marker `old` is never touched; any other `old` is freed
 * once the copy is made, so `text` may point into `old` (the field's own
 * text or its tail). Returns null for a null `text`, and null when memory
 * runs out (`old` then freed as well).
 * User_Group_DB_Copy is the same operation.
 */
KELVIX_API char *Address_Book_DB_Copy(char *old, const char *text);
KELVIX_API char *User_Group_DB_Copy(char *old, const char *text);

/* ---- Generic operations on a database path ----------------------------- */

/*
 * Creates the tables USER_INFO, GROUP_INFO (id INTEGER PRIMARY KEY
 * AUTOINCREMENT UNIQUE, uid INTEGER, then the 31 TEXT columns in the order
 * of Address_Book_Info) and TABLE_VERSION (table_name, table_version,
 * misc), with an index on FN of each account table, all or nothing; the
 * file is created when missing. No version row is written.
 * Returns 0; NAS_ERR_INVALID (-11) null path; NAS_ERR_DB (-20) open failure;
 * NAS_ERR_NO_SHADOW's number (-21) when a table cannot be created (for
 * example because it exists already).
 */
KELVIX_API int Address_Book_DB_Create_Tbl(const char *path);

/*
 * Reads the table_version of the row "address books table" (at most 63
 * bytes) and returns NAS_ERR_FAIL (-1) when ADDRESS_BOOK_DB_VERSION compares
 * greater byte-wise (strcmp: "0.9.10" is older than "0.9.2"), else 0. A
 * missing row or database, or one that cannot be read, counts as older: -1.
 */
KELVIX_API int Check_Address_Book_DB(const char *path);

/*
 * Inserts `record` as a new row of the table its type selects: uid as an
 * integer and the 31 text fields (null fields are first replaced by the
 * empty marker, so they are stored as empty texts). id is not written; a
 * second row with the same FN is allowed.
 * Returns 0; -11 null argument; -51 type; -20 open failure;
 * NAS_ERR_DB_INSERT (-23) when the insert fails (locked beyond the timeout,
 * read-only file, missing table...).
 */
KELVIX_API int Address_Book_Add_Info(const char *path, Address_Book_Info *record);

/*
 * Sets uid and the 30 text columns other than FN from `record` in every row
 * whose FN equals record->FN (null fields are first replaced by the empty
 * marker). Returns 0; -11 null argument; -51 type; -20 open failure;
 * NAS_ERR_DB_UPDATE (-28) when the update fails or matched no row.
 */
KELVIX_API int Address_Book_Update_Info(const char *path, Address_Book_Info *record);

/*
 * Reads the first row whose FN equals `name` into `record`: type = `type`,
 * id, uid, and each text field through the copy rule of
 * Address_Book_DB_Copy (an SQL NULL makes the field null). The record must
 * be initialised; its old heap fields are reused or freed.
 * Returns 0; -11 null argument; -51 type; -20 open failure;
 * NAS_ERR_ILLEGAL_NAME's number (-24) when there is no such row or the
 * query fails, `record` then untouched; NAS_ERR_NO_MEMORY (-10).
 */
KELVIX_API int Address_Book_Query_By_Name(const char *path, const char *name, int type, Address_Book_Info *record);

/*
 * Calls `callback` (may be null: rows are then only read) once per row of
 * the table, all 33 columns, in the table's natural order. When start or
 * end is nonzero at most end - start rows from offset start are listed;
 * start = end = 0 lists all. `order` must be 0 or 1 and has no other
 * effect. Every row is read before the first call, which holds no lock of
 * the database: the callback may write it. Returns 0; -11 null path, order
 * not 0 or 1, start or end negative, end < start; -51 type; -20 open
 * failure; -24 when the query fails or the callback stops it;
 * NAS_ERR_NO_MEMORY (-10) when the rows cannot be held, before any call.
 */
KELVIX_API int Address_Book_Query(Address_Book_Query_Callback callback, const char *path, int type, int order,
                                  int start, int end, void *argument);

/*
 * The number of rows of the table (0 or more). The range arguments are
 * checked as for Address_Book_Query and limit the one-row count result
 * likewise, so a nonzero start yields -24. Returns the count; -11, -51,
 * -20 as above; -24 when the count query fails or yields no row.
 */
KELVIX_API int Address_Book_Query_Count(const char *path, int type, int order, int start, int end);

/*
 * Deletes every row whose FN equals `name`; no such row is success.
 * Returns 0; -11 null argument; -51 type; -20 open failure;
 * NAS_ERR_DB_DELETE (-27) when the delete fails.
 */
KELVIX_API int Address_Book_Delete_Info(const char *path, const char *name, int type);

/* ---- The user and group database --------------------------------------- */

/*
 * Creates /etc/config/user_group.db when no file (nor link) is there: the
 * tables, the version row ("address books table", "0.9.2", ""), a row for
 * every user of the account files with a uid of at most 99999 that is not
 * hidden by its uid (FN the login name, N / EMAIL / NOTE from
 * Get_System_User_Full_Name / _Email / _Description, empty when they
 * fail), and a row for every group not hidden by its gid. An account file
 * that is not there (a dangling link included) holds no accounts, so its
 * table stays empty. The database is built under a temporary name and
 * appears complete or not at all.
 * Returns 0, also when the file exists (it is then left as it is, whatever
 * version it records); -20 when the database cannot be created; -23 when
 * the rows cannot be written.
 */
KELVIX_API int Init_User_Group_DB(void);

/*
 * Address_Book_Add_Info on the user and group database, after looking up a
 * negative uid from FN (type 1 Get_System_User_ID, type 2
 * Get_System_Group_ID). -52 when that finds no id (record->uid is then left
 * negative); -51 for a type other than 1 or 2; else as Address_Book_Add_Info.
 */
KELVIX_API int User_Group_DB_Add_Info(Address_Book_Info *record);

/* The generic operations above on /etc/config/user_group.db. */
KELVIX_API int User_Group_DB_Update_Info(Address_Book_Info *record);

/*
 * Sets only the named columns of every row whose FN equals record->FN in
 * the table record->type selects, in one statement: unlike a query
 * followed by User_Group_DB_Update_Info, it keeps what another caller
 * wrote into the row's other columns in between. `columns` holds `count`
 * names, each "uid" or a text column other than FN (spelt as the field of
 * Address_Book_Info); a name may repeat. Each column takes the value of
 * its field in `record` (a null text field stores the empty text); the
 * record is not changed.
 * Returns 0; -11 for a null record, FN or columns, a count below 1, or a
 * null name or one that is no such column (nothing is written); -51 type;
 * -20 open failure; -28 when the update fails or matched no row.
 */
KELVIX_API int User_Group_DB_Update_Columns(const Address_Book_Info *record, const char *const columns[], int count);
KELVIX_API int User_Group_DB_Query_By_Name(const char *name, int type, Address_Book_Info *record);
KELVIX_API int User_Group_DB_Query(Address_Book_Query_Callback callback, int type, int order, int start, int end,
                                   void *argument);
KELVIX_API int User_Group_DB_Query_Count(int32_t type, int32_t order, int32_t start, int32_t end);
KELVIX_API int User_Group_DB_Delete_Info(const char *name, int type);

/* ---- Extended user profile (kept in the user and group database) ------- */

/*
 * Sets one profile item of `user`: Full_Name -> N, Email -> EMAIL,
 * Description -> NOTE. With a row for the user, the row is updated
 * (User_Group_DB_Update_Info's result); without one, a row is added with
 * FN = user and that item (User_Group_DB_Add_Info's result: the uid is
 * taken from the account files, -52 for a name that is not a system user).
 * A null value stores the empty text. -11 for a null user; a failing
 * lookup (-20, -24) is returned as it is and adds nothing. When another
 * connection keeps the write lock beyond the wait, nothing is written and
 * the result is that of the update or the add (-28; -52 or -23).
 */
KELVIX_API int Set_System_User_Full_Name_Ex(const char *user, const char *value);
KELVIX_API int Set_System_User_Email_Ex(const char *user, const char *value);
KELVIX_API int Set_System_User_Description_Ex(const char *user, const char *value);

/*
 * Copies one profile item of `user` into `buf` (capacity `size` bytes,
 * always terminated inside it, a longer text cut before the first UTF-8
 * character that does not fit whole): Full_Name N, Email
 * EMAIL, Description NOTE, TEL TEL, Address ADR, IM IM. On any failure
 * `buf` holds the empty string. Returns 0; -24 when the user has no row;
 * -20 when the database cannot be opened; -11 for a null user or buffer
 * (nothing written).
 */
KELVIX_API int Get_System_User_Full_Name_Ex(const char *user, char *buf, uint32_t size);
KELVIX_API int Get_System_User_Email_Ex(const char *user, char *buf, uint32_t size);
KELVIX_API int Get_System_User_Description_Ex(const char *user, char *buf, uint32_t size);
KELVIX_API int Get_System_User_TEL_Ex(const char *user, char *buf, uint32_t size);
KELVIX_API int Get_System_User_Address_Ex(const char *user, char *buf, uint32_t size);
KELVIX_API int Get_System_User_IM_Ex(const char *user, char *buf, uint32_t size);

/* ---- User profile from the account files ------------------------------- */

/*
 * Profile items of a local user read from /etc/passwd (the user matched
 * without regard to case), copied into `buf` (capacity `size`, always
 * terminated, a longer text cut before the first UTF-8 character that does
 * not fit whole):
 * - Full name: the first comma-separated part of the comment (fifth)
 *   field; empty when that field is "pdc" or "both", which mark a domain
 *   account's origin and are no name.
 * - Email, Description: the account files hold neither; always empty.
 * Returns 0; NAS_ERR_BAD_ARG (-2) null argument or size < 1 (nothing
 * written); NAS_ERR_NO_USER (-12) no such local user; NAS_ERR_FAIL (-1)
 * /etc/passwd cannot be read. `buf` is untouched on failure.
 */
KELVIX_API int Get_System_User_Full_Name(const char *user, char *buf, int size);
KELVIX_API int Get_System_User_Email(const char *user, char *buf, int size);
KELVIX_API int Get_System_User_Description(const char *user, char *buf, int size);

KELVIX_END_DECLS

#endif /* KELVIX_USERDB_H */
