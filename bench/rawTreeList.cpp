// The raw twin of `tolv ls`: what the sqlcipher shell does for the same
// listing, as a process of its own linking SQLCipher alone. Opens the file
// read-only with the key, lists the tree's rows (id, parent, kind, number,
// title) to stdout and ends.
//   tolv_bench_raw_ls FILE KEY
#include <sqlcipher/sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s FILE KEY\n", argv[0]);
    return 1;
  }
  sqlite3 *db = nullptr;
  if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
      sqlite3_key(db, argv[2], int(std::strlen(argv[2]))) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    return 2;
  }
  sqlite3_stmt *st = nullptr;
  const char *sql = "SELECT recipe_id, recipe_parent_id, recipe_type, recipe_tolv_id, recipe_title FROM recipe "
                    "WHERE recipe_type IN (0, 1, 2, 3)";
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    return 2;
  }
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW)
    std::printf("%lld|%lld|%d|%s|%s\n", sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1),
                sqlite3_column_int(st, 2), reinterpret_cast<const char *>(sqlite3_column_text(st, 3)),
                reinterpret_cast<const char *>(sqlite3_column_text(st, 4)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return rc == SQLITE_DONE ? 0 : 2;
}
