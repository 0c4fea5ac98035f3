#include "nucleo/funciones_sql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace nucleo::funciones_sql {
namespace {

class MontoLinea : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_TRUE(registrar_funciones_sql(db_).ok());
  }
  void TearDown() override { sqlite3_close(db_); }

  // The result as text ("NULL" for NULL), or "error: " + the message.
  std::string consultar(const std::string& args) {
    sqlite3_stmt* st = nullptr;
    std::string sql = "SELECT quote(monto_linea(" + args + "))";
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::string r;
    if (sqlite3_step(st) == SQLITE_ROW) {
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    } else {
      r = std::string("error: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return r;
  }

  sqlite3* db_ = nullptr;
};

TEST_F(MontoLinea, ArgumentosYResultados) {
  struct Caso {
    const char* args;
    const char* resultado;
  } casos[] = {
      {"2000, 'unidad', 12500.0", "25000.0"},
      {"1500000, 'kg', 30000", "45000.0"},
      {"NULL, 'kg', 1.0", "NULL"},
      {"1000, 'kg', NULL", "NULL"},
      {"1000, 'caja', 1.0", "NULL"},
      {"1000, NULL, 1.0", "NULL"},
      {"1000, x'6b67', 1.0", "NULL"},
      {"1000, 5, 1.0", "NULL"},
      {"1.5, 'kg', 1.0", "error: argumento no entero: Real(1.5)"},
      {"'2', 'kg', 1.0", "error: argumento no entero: Text(\"2\")"},
      {"x'0102', 'kg', 1.0", "error: argumento no entero: Blob([1, 2])"},
      {"1000, 'kg', '3'", "error: precio no numérico: Text(\"3\")"},
      {"1000, 'kg', x'ff'", "error: precio no numérico: Blob([255])"},
      {"1000, CAST(x'ff6b67' AS TEXT), 1.0", "NULL"},
  };
  for (const auto& c : casos) EXPECT_EQ(consultar(c.args), c.resultado) << c.args;
}

}  // namespace
}  // namespace nucleo::funciones_sql
