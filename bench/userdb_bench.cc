// The user and group database: adds, and lookups by name at two table
// sizes, with and without the name index, against the floor of one
// lookup on a connection kept open with its statement prepared once.
//
//   userdb_bench [--benchmark_format=json]
//
// Each operation of the library opens the database, works and closes it,
// so its figures include the open; bench/userdb_peers.sh sets them beside
// Python's sqlite3 module (a connection per operation) and the sqlite3
// shell.
#include <kelvix/userdb.h>
#include <sqlite3.h>

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

namespace {

std::string g_root;

std::string db_path() { return g_root + "/etc/config/user_group.db"; }

// Stops the run on a failed SQLite call: a table left empty or an index
// left in place would time another case than the one printed.
void check(int rc, int expected, const char *what) {
  if (rc == expected) return;
  std::fprintf(stderr, "make_database: %s failed (%d)\n", what, rc);
  std::abort();
}

// A fresh database of `rows` users named user0, user1, ... written in one
// transaction; without the name index when `index` is false.
void make_database(int rows, bool index) {
  std::filesystem::remove(db_path());
  if (Init_User_Group_DB() != NAS_OK) std::abort();
  sqlite3 *db = nullptr;
  check(sqlite3_open(db_path().c_str(), &db), SQLITE_OK, "open");
  check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), SQLITE_OK, "BEGIN");
  if (!index) check(sqlite3_exec(db, "DROP INDEX USER_INFO_FN", nullptr, nullptr, nullptr), SQLITE_OK, "DROP INDEX");
  sqlite3_stmt *stmt = nullptr;
  check(sqlite3_prepare_v2(db, "INSERT INTO USER_INFO (uid, FN, N, EMAIL) VALUES (?1, ?2, ?3, ?4)", -1, &stmt,
                           nullptr),
        SQLITE_OK, "prepare");
  for (int i = 0; i < rows; ++i) {
    const std::string name = "user" + std::to_string(i);
    sqlite3_bind_int64(stmt, 1, 10000 + i);
    sqlite3_bind_text(stmt, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, ("Full Name " + name).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, (name + "@example.com").c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(stmt), SQLITE_DONE, "INSERT");
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK, "COMMIT");
  sqlite3_close(db);
}

void BM_User_Group_DB_Add_Info(benchmark::State &state) {
  make_database(0, true);
  int i = 0;
  for (auto _ : state) {
    Address_Book_Info r;
    Init_Address_Book_Info(&r);
    r.type = 1;
    r.uid = 20000 + i;
    r.FN = Address_Book_DB_Copy(r.FN, ("added" + std::to_string(i++)).c_str());
    r.N = Address_Book_DB_Copy(r.N, "Full Name");
    if (User_Group_DB_Add_Info(&r) != NAS_OK) state.SkipWithError("add failed");
    Free_Address_Book_Info(&r);
  }
}

void lookups(benchmark::State &state, bool index) {
  const int rows = static_cast<int>(state.range(0));
  make_database(rows, index);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> pick(0, rows - 1);
  for (auto _ : state) {
    const std::string name = "user" + std::to_string(pick(rng));
    Address_Book_Info r;
    Init_Address_Book_Info(&r);
    if (User_Group_DB_Query_By_Name(name.c_str(), 1, &r) != NAS_OK) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(r.uid);
    Free_Address_Book_Info(&r);
  }
  state.counters["rows"] = rows;
}

void BM_User_Group_DB_Query_By_Name(benchmark::State &state) { lookups(state, true); }
void BM_User_Group_DB_Query_By_Name_NoIndex(benchmark::State &state) { lookups(state, false); }

// The floor: the same lookup with the connection and statement kept.
void BM_Floor_PreparedLookup(benchmark::State &state) {
  const int rows = static_cast<int>(state.range(0));
  make_database(rows, true);
  sqlite3 *db = nullptr;
  sqlite3_open_v2(db_path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt *stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM USER_INFO WHERE FN = ?1 LIMIT 1", -1, &stmt, nullptr);
  std::mt19937 rng(42);
  std::uniform_int_distribution<int> pick(0, rows - 1);
  for (auto _ : state) {
    const std::string name = "user" + std::to_string(pick(rng));
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_ROW) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(sqlite3_column_int64(stmt, 1));
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  state.counters["rows"] = rows;
}

BENCHMARK(BM_User_Group_DB_Add_Info)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_User_Group_DB_Query_By_Name)->Arg(1000)->Arg(10000)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_User_Group_DB_Query_By_Name_NoIndex)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Floor_PreparedLookup)->Arg(1000)->Arg(10000)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) {
  char dir[] = "/tmp/kelvix-userdb-bench-XXXXXX";
  if (::mkdtemp(dir) == nullptr) return 1;
  g_root = dir;
  std::filesystem::create_directories(g_root + "/etc/config");
  ::setenv("KELVIX_NAS_ROOT", g_root.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(g_root);
  return 0;
}
