// The user and group database, /etc/config/user_group.db: created from the
// account files on first use, one row per visible user and group.
#pragma once

#include <kelvix/userdb.h>

#include <string>

#include "frame/status.h"
#include "userdb/sqlite_db.h"

namespace nas::userdb {

// -52: no system id for the name of a record to add (the number the result
// table gives NAS_ERR_PASSWORD_EXPIRED; the database's callers know it so).
inline constexpr int kNoAccountId = NAS_ERR_PASSWORD_EXPIRED;

// The host path of the database.
std::string user_group_db_path();

// Creates and fills the database unless a file (or link) is there already.
Status init_user_group_db();

// Gives a record without a uid (a negative one) the id of the account of
// its name; kNoAccountId when there is none. Null fields become the empty
// marker first.
Status resolve_account_id(Address_Book_Info &record);

// Adds `record`, looking up a negative uid from its name first.
Status add_account(Address_Book_Info &record);
// The same on an open connection to the database, in the caller's
// transaction.
Status add_account(const Database &db, Address_Book_Info &record);

}  // namespace nas::userdb
