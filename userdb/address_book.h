// The generic operations on a database of the shared layout (the user and
// group database and the address books). Each opens the file at a host
// path, does one thing and closes it; results are the NAS codes of the C
// interface.
#pragma once

#include <kelvix/userdb.h>

#include <string>

#include "frame/status.h"
#include "userdb/schema.h"
#include "userdb/sqlite_db.h"

namespace nas::userdb {

// Creates the tables and indexes, all or nothing; the file is created when
// missing.
Status create_tables(const std::string &host);

// 0 when the stored layout version is current, NAS_ERR_FAIL when it is
// older, missing or unreadable.
int check_version(const std::string &host);

Status add_record(const std::string &host, Address_Book_Info &record);
Status update_record(const std::string &host, Address_Book_Info &record);
// Sets only the chosen columns (at least one) of the rows whose FN is
// record.FN, in one statement, so that a concurrent change to the others
// is kept; a null text stores the empty text. NAS_ERR_DB_UPDATE when it
// fails or matches no row.
Status update_columns(const std::string &host, const Address_Book_Info &record, const ColumnChoice &columns);

enum class Lookup { kFound, kMissing };
// kMissing leaves `record` untouched; a failed query is NAS_ERR_ILLEGAL_NAME
// (the code the interface shares with a missing row).
Result<Lookup> query_by_name(const std::string &host, const char *name, int type, Address_Book_Info &record);

// NAS_ERR_INVALID unless order is 0 or 1 and 0 <= start <= end.
Status check_range(int order, int start, int end);

Status query_rows(const std::string &host, int type, int start, int end, Address_Book_Query_Callback callback,
                  void *argument);
Result<int> count_rows(const std::string &host, int type, int start, int end);
Status delete_records(const std::string &host, const char *name, int type);

// Steps that work on an open database, for callers that group several in
// one transaction; the same results as the forms above.
Status add_record(const Database &db, Address_Book_Info &record);
Status update_record(const Database &db, Address_Book_Info &record);
Result<Lookup> query_by_name(const Database &db, const char *name, int type, Address_Book_Info &record);
// The insert of a row into `table`, prepared once for many rows.
Result<Statement> prepare_insert(const Database &db, const char *table);
// Inserts `record` with a statement from prepare_insert, which is then
// ready for the next row (its texts are bound only for this call).
Status insert_record(Statement &stmt, const Address_Book_Info &record);
Status insert_version_row(const Database &db);

}  // namespace nas::userdb
