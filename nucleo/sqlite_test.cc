#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

// The system is written against this SQLite; the Debian library is older and
// lacks what the queries use.
TEST(Sqlite, EsLaVersionDelProyecto) {
  EXPECT_EQ(std::string(sqlite3_libversion()), "3.50.2");
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // GROUP_CONCAT with ORDER BY appeared in 3.44.
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT group_concat(x, ',' ORDER BY x DESC) FROM "
                               "(SELECT 1 AS x UNION ALL SELECT 2)",
                               -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), "2,1");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

}  // namespace
