#!/bin/bash
# userdb_peers.sh [BUILD_DIR]: the user database's figures beside its peers,
# in one run on the same machine:
#   - ours: bench/userdb_bench (a connection per operation, as the library
#     always works), with the floor of a lookup on a kept connection;
#   - Python's sqlite3 module, a connection per operation;
#   - the sqlite3 shell, one process running all the statements.
# Each side does 1,000 adds (one row, all 33 columns, each its own
# transaction) and 1,000 lookups by name on tables of 1,000 and 10,000 rows
# with the library's schema (name index included).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cli=$build/tools/kelvix-nas
bench=$build/bench/userdb_bench
work=$(mktemp -d /tmp/kelvix-userdb-peers-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "== ours (userdb_bench)"
"$bench" --benchmark_format=json > "$work/ours.json" 2> /dev/null

# A database with the library's schema and `rows` users, made by the CLI.
make_db() { # make_db DIR ROWS
  "$cli" sandbox init "$1" > /dev/null
  rm -f "$1/etc/passwd" "$1/etc/group"
  "$cli" --root "$1" userdb init > /dev/null
  python3 - "$1/etc/config/user_group.db" "$2" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.executemany("INSERT INTO USER_INFO (uid, FN, N, EMAIL) VALUES (?, ?, ?, ?)",
               [(10000 + i, "user%d" % i, "Full Name user%d" % i, "user%d@example.com" % i)
                for i in range(int(sys.argv[2]))])
db.commit()
db.close()
PY
}
for rows in 0 1000 10000; do make_db "$work/r$rows" "$rows"; done

# The columns every add fills, on each side: all of them but the row id.
columns="uid FN N NICKNAME PHOTO BDAY ADR TEL EMAIL MAILER IM TZ GEO TITLE ROLE LOGO AGENT ORG NOTE PRODID REV
SORTSTRING SOUND UUID URL VERSION CLASS KEY passwd member expire notification"

echo "== Python sqlite3, a connection per operation"
python3 - "$work" "$columns" > "$work/python.txt" <<'PY'
import random, sqlite3, sys, time
work = sys.argv[1]
cols = sys.argv[2].split()
insert = "INSERT INTO USER_INFO (%s) VALUES (%s)" % (", ".join(cols), ", ".join("?" * len(cols)))
path = work + "/r0/etc/config/user_group.db"
start = time.perf_counter()
for i in range(1000):
    db = sqlite3.connect(path, timeout=20.0)
    db.execute(insert, [20000 + i, "added%d" % i, "Full Name"] + [""] * (len(cols) - 3))
    db.commit()
    db.close()
print("add %.1f" % ((time.perf_counter() - start) * 1e3))
for rows in (1000, 10000):
    path = "%s/r%d/etc/config/user_group.db" % (work, rows)
    rng = random.Random(42)
    start = time.perf_counter()
    for _ in range(1000):
        db = sqlite3.connect(path, timeout=20.0)
        row = db.execute("SELECT * FROM USER_INFO WHERE FN = ?", ("user%d" % rng.randrange(rows),)).fetchone()
        assert row is not None
        db.close()
    print("lookup%d %.1f" % (rows, (time.perf_counter() - start) * 1e3))
PY

echo "== sqlite3 shell, one process"
shell_us() { # shell_us DB SQLFILE: microseconds per statement of SQLFILE
  local t0 t1
  t0=$(date +%s%N)
  sqlite3 "$1" < "$2" > /dev/null
  t1=$(date +%s%N)
  echo $(( (t1 - t0) / 1000 / 1000 ))
}
python3 - "$work" "$columns" <<'PY'
import random, sys
work = sys.argv[1]
cols = sys.argv[2].split()
with open(work + "/add.sql", "w") as f:
    for i in range(1000):
        values = ["%d" % (30000 + i), "'shell%d'" % i, "'Full Name'"] + ["''"] * (len(cols) - 3)
        f.write("INSERT INTO USER_INFO (%s) VALUES (%s);\n" % (", ".join(cols), ", ".join(values)))
for rows in (1000, 10000):
    rng = random.Random(42)
    with open("%s/lookup%d.sql" % (work, rows), "w") as f:
        for _ in range(1000):
            f.write("SELECT * FROM USER_INFO WHERE FN = 'user%d';\n" % rng.randrange(rows))
PY
{
  echo "add $(shell_us "$work/r0/etc/config/user_group.db" "$work/add.sql")"
  for rows in 1000 10000; do
    echo "lookup$rows $(shell_us "$work/r$rows/etc/config/user_group.db" "$work/lookup$rows.sql")"
  done
} > "$work/shell.txt"

python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
ours = {b["name"]: b["real_time"] for b in json.load(open(work + "/ours.json"))["benchmarks"]}
def peer(name):
    return dict((k, float(v)) for k, v in (line.split() for line in open("%s/%s.txt" % (work, name))))
py, sh = peer("python"), peer("shell")
rows = [
    ("add (1,000 calls)", "BM_User_Group_DB_Add_Info/iterations:1000", "add"),
    ("lookup by name, 1,000 rows", "BM_User_Group_DB_Query_By_Name/1000/iterations:1000", "lookup1000"),
    ("lookup by name, 10,000 rows", "BM_User_Group_DB_Query_By_Name/10000/iterations:1000", "lookup10000"),
]
print("\n%-30s %12s %14s %14s %12s" % ("per operation, us", "ours", "python/conn", "sqlite3 shell", "ours/python"))
for label, key, peer_key in rows:
    print("%-30s %12.1f %14.1f %14.1f %12.2f" % (label, ours[key], py[peer_key], sh[peer_key], ours[key] / py[peer_key]))
def o(key):
    return ours[key + "/iterations:1000"]
print("\nlookup growth 1,000 -> 10,000 rows (x10 rows):")
print("  ours, with the name index   %6.2fx" % (o("BM_User_Group_DB_Query_By_Name/10000") / o("BM_User_Group_DB_Query_By_Name/1000")))
print("  ours, without the index     %6.2fx  (a database made before the index)" %
      (o("BM_User_Group_DB_Query_By_Name_NoIndex/10000") / o("BM_User_Group_DB_Query_By_Name_NoIndex/1000")))
print("  python per connection       %6.2fx" % (py["lookup10000"] / py["lookup1000"]))
floor = o("BM_Floor_PreparedLookup/10000")
print("\nfloor: lookup on a kept connection, statement prepared once: %.1f us (10,000 rows);"
      " ours / floor = %.1f (the rest is opening the database and reading its schema)"
      % (floor, o("BM_User_Group_DB_Query_By_Name/10000") / floor))
PY
