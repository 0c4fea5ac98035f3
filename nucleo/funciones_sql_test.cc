/*
 * Checks the SQL functions through real SQLite statements, so argument classes, NULLs and error
 * messages are seen as a query would see them. Most cases are tables of SQL argument text beside
 * the expected result, run on an in-memory database with just the functions registered. One test
 * compares integer line amounts with the general arithmetic over a grid of extreme values, and the
 * last opens a full session to show that the functions are there and work inside a view.
 */
#include "nucleo/funciones_sql.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"
#include "puro/cantidades.h"

namespace nucleo::funciones_sql {
namespace {

class FuncionesSql : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_TRUE(registrar_funciones_sql(db_).ok());
  }
  // Closing succeeds only when no statement is left open, so the helpers finalize theirs.
  void TearDown() override { sqlite3_close(db_); }

  // The result as text ("NULL" for NULL), or "error: " + the message.
  std::string consultar(const std::string& args, const char* funcion = "monto_linea") {
    sqlite3_stmt* st = nullptr;
    // quote() keeps the storage class visible: a REAL comes back as 25000.0 and an INTEGER as
    // 25000. It also turns NULL into the text NULL, so the column pointer read below is not null
    // for it.
    std::string sql = std::string("SELECT quote(") + funcion + "(" + args + "))";
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::string r;
    if (sqlite3_step(st) == SQLITE_ROW) {
      r = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    } else {
      // The message is read before finalizing, while it still belongs to the failed step.
      r = std::string("error: ") + sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return r;
  }

  sqlite3* db_ = nullptr;
};

// 1500000 'kg' at 30000 is 1500000 * 30000 / 1000000 = 45000. The blob x'6b67' holds the bytes of
// 'kg' but still names no unit, because the class counts and not the content; likewise the text
// '2' is not taken as a number.
TEST_F(FuncionesSql, MontoLinea) {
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

// Integer quantities and prices, the stored lines' own kinds, give the
// float of the exact fraction rounded half away from zero, however large.
TEST_F(FuncionesSql, MontoLineaDeEnterosComoLaFraccionExacta) {
  // With price 1 and a factor of 1000, the values 499, 500 and 501 fall just below, on and just
  // above the rounding tie. The 64-bit limits push the product up to 2^126.
  const int64_t cantidades[] = {0, 1, 499, 500, 501, 999, 1000, 1500, 250000, 1500000, -1, -500, -1501,
                                3037000499, 4611686018427387904, INT64_MAX, INT64_MIN};
  // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. With quantity 1000
  // and 'unidad' it is the amount itself, which forces the fallback to the general arithmetic.
  const int64_t precios[] = {0, 1, -1, 3, 999, 12500, -12500, 9007199254740993, INT64_MAX, INT64_MIN};
  for (const char* unidad : {"unidad", "kg", "g", "litro"})
    for (int64_t q : cantidades)
      for (int64_t p : precios) {
        // Calling the library directly bypasses the 128-bit shortcut, so the two calculations are
        // compared with each other.
        auto exacto = puro::cantidades::calcular_monto_linea(puro::Entero(q), puro::ValorPy::Str(unidad),
                                                             puro::numeros::NumeroPy(puro::Entero(p)));
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db_, "SELECT monto_linea(?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int64(st, 1, q);
        sqlite3_bind_text(st, 2, unidad, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, p);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << q << " " << unidad << " " << p << ": " << sqlite3_errmsg(db_);
        ASSERT_TRUE(exacto.ok());
        if (!*exacto) {
          EXPECT_EQ(sqlite3_column_type(st, 0), SQLITE_NULL) << q << " " << unidad << " " << p;
        } else {
          const double x = sqlite3_column_double(st, 0);
          // 0.0 and -0.0 compare equal, so the sign is checked on its own. It matters for negative
          // amounts that round to zero, such as 1 'g' at -1.
          EXPECT_EQ(std::signbit(x), std::signbit(**exacto)) << q << " " << unidad << " " << p;
          EXPECT_EQ(x, **exacto) << q << " " << unidad << " " << p;
        }
        sqlite3_finalize(st);
      }
}

// 7 over -2 for 'unidad' is 7 * 1000 / -200 = -35. Unit names are case-sensitive, so 'Kg' gives
// NULL. A text cost is reported by its byte values, so '2' appears as [50].
TEST_F(FuncionesSql, CostoUnitario) {
  struct Caso {
    const char* args;
    const char* resultado;
  } casos[] = {
      {"250, 1, 'kg'", "2500000.0"},
      {"5, 2, 'kg'", "25000.0"},
      {"0, 1, 'unidad'", "0.0"},
      {"7, -2, 'unidad'", "-35.0"},
      {"NULL, 1, 'kg'", "NULL"},
      {"1, NULL, 'kg'", "NULL"},
      {"1, 1, 'libra'", "NULL"},
      {"1, 1, 'Kg'", "NULL"},
      {"1, 1, NULL", "NULL"},
      {"1, 1, 5", "NULL"},
      {"1, 1, x'6b67'", "NULL"},
      {"1.5, 1, 'kg'", "error: argumento no entero: Real(1.5)"},
      {"1, '2', 'kg'", "error: argumento no entero: Text([50])"},
      {"x'01ff', 1, 'kg'", "error: argumento no entero: Blob([1, 255])"},
      {"1, 0, 'kg'", "error: Fraction(_, 0)"},
      {"NULL, 0, 'kg'", "NULL"},
  };
  for (const auto& c : casos) EXPECT_EQ(consultar(c.args, "costo_unitario"), c.resultado) << c.args;
}

// A line's refunds, taken in steps, add up to what the whole line was
// charged: each step is the difference of the rounded amounts.
TEST_F(FuncionesSql, MontoTramoReintegro) {
  // The first three rows are one line refunded in steps, 334 + 333 + 333 = 1000, as the fourth
  // gives at once. Rounding each step's own amount would give 334 + 334 + 333 = 1001. The literal
  // 9e999 overflows to infinity, and a quantity of 0 times infinity is NaN, hence the two
  // different messages.
  struct Caso {
    const char* args;
    const char* resultado;
  } casos[] = {
      {"0, 333500, 'kg', 1000", "334"},
      {"333500, 667000, 'kg', 1000", "333"},
      {"667000, 1000000, 'kg', 1000", "333"},
      {"0, 1000000, 'kg', 1000", "1000"},
      {"1000, 3000, 'unidad', 1500", "3000"},
      {"0, 1000, 'unidad', 2.5", "3"},
      {"2, 2, 'kg', 999", "0"},
      {"NULL, 1000, 'unidad', 1500", "NULL"},
      {"0, 1000, 'caja', 1500", "NULL"},
      {"0, 1000, 'unidad', NULL", "NULL"},
      {"0, 1.5, 'kg', 1", "error: argumento no entero: Real(1.5)"},
      {"0, 1000, 'kg', '3'", "error: precio no numérico: Text(\"3\")"},
      {"1000, 2000, 'unidad', 9e999", "error: cannot convert float infinity to integer"},
      {"0, 1000, 'unidad', 9e999", "error: cannot convert float NaN to integer"},
  };
  for (const auto& c : casos) EXPECT_EQ(consultar(c.args, "monto_tramo_reintegro"), c.resultado) << c.args;
}

// Both functions are on every session, inside queries and in the schema's
// own views and triggers.
TEST(FuncionesSqlEnSesion, RegistradasAlAbrir) {
  pruebas::CarpetaTemporal dir;
  auto s = abrir_conexion(dir / "pos.db");
  ASSERT_TRUE(s.ok());
  // Column d needs 9223372036854775807 * 1000000 before dividing, far beyond 64 bits, and still
  // gives a REAL. Column e is 1000 / 300, which must equal the nearest double to 10/3.
  auto f = leer_una_fila(s->conexion,
                         "SELECT monto_linea(2000, 'unidad', 12500.0) AS a, monto_linea(1000, 'caja', 1.0) AS b, "
                         "costo_unitario(250, 1, 'kg') AS c, costo_unitario(9223372036854775807, 1, 'kg') AS d, "
                         "costo_unitario(1, 3, 'g') AS e");
  ASSERT_TRUE(f.ok()) << f.error();
  EXPECT_EQ((*f)->celda("a"), ValorSql::real(25000.0));
  EXPECT_EQ((*f)->celda("b"), ValorSql::nulo());
  EXPECT_EQ((*f)->celda("c"), ValorSql::real(2500000.0));
  EXPECT_EQ((*f)->celda("d"), ValorSql::real(9.223372036854776e+22));
  EXPECT_EQ((*f)->celda("e"), ValorSql::real(10.0 / 3));
  // The REAL column stores the price 30000 as 30000.0, so the view goes through the general
  // arithmetic and not the integer shortcut.
  ASSERT_TRUE(s->conexion
                  .ejecutar_lote("CREATE TABLE l (cantidad INTEGER, unidad TEXT, precio REAL);"
                                 "CREATE VIEW v AS SELECT monto_linea(cantidad, unidad, precio) AS m FROM l;"
                                 "INSERT INTO l VALUES (1500000, 'kg', 30000)")
                  .ok());
  auto v = leer_una_fila(s->conexion, "SELECT m FROM v");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ((*v)->celda("m"), ValorSql::real(45000.0));
  // A failure inside the function reaches the caller as an internal error with the function's own
  // message.
  auto mal = leer_filas(s->conexion, "SELECT costo_unitario(1.5, 1, 'kg')");
  ASSERT_FALSE(mal.ok());
  EXPECT_EQ(mal.error(), ErrorNegocio::Interno("argumento no entero: Real(1.5)"));
}

}  // namespace
}  // namespace nucleo::funciones_sql
