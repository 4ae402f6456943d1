# The user database against the sqlite3 shell: the schema the shell prints
# for a database the library made, rows each side writes read by the other,
# and a database made by the shell without the name index.
. "$(dirname "$0")/lib.sh"
command -v sqlite3 > /dev/null || { echo "sqlite3 shell missing" >&2; exit 1; }

"$cli" sandbox init "$root" > /dev/null
db=$root/etc/config/user_group.db
k() { "$cli" --root "$root" "$@"; }
json_field() { # json_field KEY < JSON
  python3 -c 'import json, sys; print(json.load(sys.stdin)[sys.argv[1]], end="")' "$1"
}

k userdb init > /dev/null

text_columns="FN N NICKNAME PHOTO BDAY ADR TEL EMAIL MAILER IM TZ GEO TITLE ROLE LOGO AGENT ORG NOTE PRODID REV
SORTSTRING SOUND UUID URL VERSION CLASS KEY passwd member expire notification"
create_sql() { # create_sql TABLE: the statement the shell must print
  printf 'CREATE TABLE %s (id INTEGER PRIMARY KEY AUTOINCREMENT UNIQUE, uid INTEGER' "$1"
  for c in $text_columns; do printf ', %s TEXT' "$c"; done
  printf ');'
}
for table in USER_INFO GROUP_INFO; do
  expect_eq "$table schema" "$(create_sql $table)" "$(sqlite3 "$db" ".schema $table" | grep '^CREATE TABLE')"
  expected_columns="id INTEGER
uid INTEGER"
  for c in $text_columns; do expected_columns="$expected_columns
$c TEXT"; done
  expect_eq "$table columns" "$expected_columns" \
    "$(sqlite3 -separator ' ' "$db" "SELECT name, type FROM pragma_table_info('$table')")"
done
expect_eq "version table" "CREATE TABLE TABLE_VERSION (table_name TEXT, table_version TEXT, misc TEXT);" \
  "$(sqlite3 "$db" ".schema TABLE_VERSION")"
expect_eq "version row" "address books table|0.9.2|" "$(sqlite3 "$db" "SELECT * FROM TABLE_VERSION")"
expect_eq "integrity" "ok" "$(sqlite3 "$db" "PRAGMA integrity_check")"
expect_eq "rows from the account files" "0|admin|administrator
500|alice|Alice
501|bob|Bob
502|carol|Carol" "$(sqlite3 "$db" "SELECT uid, FN, N FROM USER_INFO ORDER BY id")"

# A row the shell inserts is read by the library.
sqlite3 "$db" "INSERT INTO USER_INFO (uid, FN, N, NOTE) VALUES (4242, 'shell''s user', 'Name; with %s', 'x'' OR ''1''=''1')"
got=$(k --json userdb get user "shell's user")
expect_eq "shell row uid" 4242 "$(echo "$got" | json_field uid)"
expect_eq "shell row N" "Name; with %s" "$(echo "$got" | json_field N)"
expect_eq "shell row NOTE" "x' OR '1'='1" "$(echo "$got" | json_field NOTE)"
expect_eq "shell row empty column" "None" "$(echo "$got" | json_field TEL)"

# A row the library writes is read by the shell, byte for byte.
hostile="it's; DROP TABLE USER_INFO; -- 100%"
k userdb add user "o'neil;%" uid=900 "NOTE=$hostile" > /dev/null
expect_eq "library row" "900|$hostile" "$(sqlite3 "$db" "SELECT uid, NOTE FROM USER_INFO WHERE FN = 'o''neil;%'")"
k userdb set user "o'neil;%" "TEL=+1 (555) 'x'" > /dev/null
expect_eq "library update" "+1 (555) 'x'|$hostile" "$(sqlite3 "$db" "SELECT TEL, NOTE FROM USER_INFO WHERE FN = 'o''neil;%'")"
expect_eq "user count" 6 "$(k --json userdb count user | json_field count)"

# A row the shell deletes is gone for the library.
sqlite3 "$db" "DELETE FROM USER_INFO WHERE FN = 'bob'"
if k userdb get user bob 2> "$work/err.txt"; then fail "deleted row still found"; fi
grep -q 'NAS_ERR_ILLEGAL_NAME (-24), here: no such row' "$work/err.txt" || fail "missing row: $(cat "$work/err.txt")"
# A name the account files do not know has no uid to store; the number the
# family reports it with is named with what it means here.
if k userdb add user nosuch 2> "$work/err.txt"; then fail "row without an id added"; fi
grep -q 'NAS_ERR_PASSWORD_EXPIRED (-52), here: the account files give the name no id' "$work/err.txt" ||
  fail "unknown account: $(cat "$work/err.txt")"
expect_eq "integrity after both" "ok" "$(sqlite3 "$db" "PRAGMA integrity_check")"

# A database the shell made with the plain layout (no name index) serves
# every operation.
rm -f "$db"
{
  create_sql USER_INFO; echo
  create_sql GROUP_INFO; echo
  echo "CREATE TABLE TABLE_VERSION (table_name TEXT, table_version TEXT, misc TEXT);"
  echo "INSERT INTO TABLE_VERSION VALUES ('address books table', '0.9.2', '');"
  echo "INSERT INTO USER_INFO (uid, FN) VALUES (500, 'alice');"
} | sqlite3 "$db"
expect_eq "no index" 0 "$(sqlite3 "$db" "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%'")"
k userdb init > /dev/null
expect_eq "init keeps it" "alice" "$(sqlite3 "$db" "SELECT group_concat(FN) FROM USER_INFO")"
k userdb set user alice "EMAIL=alice@example.com" > /dev/null
k userdb add group staff > /dev/null
expect_eq "plain layout update" "alice@example.com" "$(k --json userdb get user alice | json_field EMAIL)"
expect_eq "plain layout group id" "101" "$(sqlite3 "$db" "SELECT uid FROM GROUP_INFO WHERE FN = 'staff'")"
finish
