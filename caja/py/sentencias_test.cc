/*
 * Checks the statement functions against a real SQLite file, and the row and parameter helpers on
 * values built in memory. The database tests share a fixture that starts from two known rows, so
 * the expected ids, change counts and row totals follow from that start and from the statements
 * run earlier in the same test.
 */
#include "caja/py/sentencias.h"

#include <gtest/gtest.h>

#include "caja/py/filas.h"
#include "pruebas/apoyo.h"

namespace caja::py {
namespace {

using Entradas = std::vector<std::pair<std::string, ValorSql>>;

// Opens a new database in a temporary folder for each test, with rows 1 and 2 already stored. dir_
// is declared before s_, so the connection is destroyed before the folder object it lives in.
class Sentencias : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = nucleo::abrir_conexion(dir_ / "pos.db");
    ASSERT_TRUE(r.ok());
    s_ = std::move(r).valor();
    ASSERT_TRUE(s_.conexion
                    .ejecutar_lote("CREATE TABLE t (id INTEGER PRIMARY KEY, nombre TEXT, monto INTEGER);"
                                   "INSERT INTO t VALUES (1, 'uno', 10), (2, 'dos', 20)")
                    .ok());
  }
  // Reads the row total through the code under test. A result that is not an integer gives -1,
  // which no expected total equals.
  int64_t contar() {
    auto r = consultar_escalar(s_.conexion, "SELECT count(*) FROM t", {});
    EXPECT_TRUE(r.ok());
    return r->si_entero() ? *r->si_entero() : -1;
  }
  pruebas::CarpetaTemporal dir_;
  nucleo::ConexionBd s_;
};

TEST_F(Sentencias, EjecutarDevuelveCambiosYUltimoId) {
  auto alta = ejecutar_sentencia(s_.conexion, "INSERT INTO t (nombre, monto) VALUES (?, ?)",
                                 {{ValorSql::texto("tres"), ValorSql::entero(30)}});
  ASSERT_TRUE(alta.ok());
  EXPECT_EQ(alta->cambiadas, 1);
  // Ids 1 and 2 are taken by the fixture, so SQLite hands out 3.
  EXPECT_EQ(alta->ultimo_id, 3);
  auto cambio = ejecutar_escritura(s_.conexion, "UPDATE t SET monto = monto + 1 WHERE monto >= ?",
                                   {{ValorSql::entero(20)}});
  ASSERT_TRUE(cambio.ok());
  // Amounts are 10, 20 and 30 at this point; the last two reach the bound of 20.
  EXPECT_EQ(cambio->cambiadas, 2);

  // ":m" appears twice on purpose: the later 7 must replace the 1.
  std::vector<std::pair<std::string, ValorSql>> nombres{
      {":n", ValorSql::texto("x")}, {":m", ValorSql::entero(1)}, {":m", ValorSql::entero(7)}};
  auto con_nombres = ejecutar_con_nombres(s_.conexion, "INSERT INTO t (nombre, monto) VALUES (:n, :m)", nombres);
  ASSERT_TRUE(con_nombres.ok());
  // The insert by name was the second one in this test, so its row has id 4.
  auto fila = consultar_una_fila(s_.conexion, "SELECT * FROM t WHERE id = ?", {{ValorSql::entero(4)}});
  ASSERT_TRUE(fila.ok() && fila->has_value());
  EXPECT_EQ(fila_entero(**fila, "monto"), 7);

  // A parameter that no pair names stays NULL.
  std::vector<std::pair<std::string, ValorSql>> uno{{":n", ValorSql::texto("y")}};
  ASSERT_TRUE(ejecutar_con_nombres(s_.conexion, "INSERT INTO t (nombre, monto) VALUES (:n, :m)", uno).ok());
  auto nulo = consultar_escalar(s_.conexion, "SELECT monto FROM t WHERE nombre = 'y'", {});
  EXPECT_EQ(*nulo, ValorSql::nulo());
}

// Runs statements that must fail and checks after each that both fixture rows are still there. The
// cases are too many and too few parameters, two statements in one text in either order, a query
// passed as a write, and a duplicate primary key.
TEST_F(Sentencias, RechazosSinEjecutarNada) {
  struct Caso {
    const char* sql;
    std::vector<ValorSql> parametros;
  } casos[] = {
      {"UPDATE t SET monto = ? WHERE id = ?", {ValorSql::entero(0), ValorSql::entero(1), ValorSql::entero(2)}},
      {"UPDATE t SET monto = ? WHERE id = ?", {ValorSql::entero(0)}},
      {"UPDATE t SET monto = 0; DELETE FROM t", {}},
      {"DELETE FROM t; UPDATE t SET monto = 0", {}},
      {"SELECT * FROM t", {}},
      {"INSERT INTO t (id) VALUES (1)", {}},
  };
  for (const auto& c : casos) {
    auto r = ejecutar_escritura(s_.conexion, c.sql, c.parametros);
    ASSERT_FALSE(r.ok()) << c.sql;
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
    // For the texts holding a DELETE, a total of 2 proves that the first statement did not run
    // before the second was noticed.
    EXPECT_EQ(contar(), 2) << c.sql;
  }
  // Reads check the parameter count too: one placeholder with no value is an error, not a
  // comparison with NULL.
  auto consulta = consultar_todas_las_filas(s_.conexion, "SELECT * FROM t WHERE id = ?", {});
  EXPECT_FALSE(consulta.ok());
  // The pair names a parameter the statement lacks, so the DELETE must be refused before it is
  // stepped.
  std::vector<std::pair<std::string, ValorSql>> ajeno{{":falta", ValorSql::entero(1)}};
  auto r = ejecutar_con_nombres(s_.conexion, "DELETE FROM t WHERE id = :id", ajeno);
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(contar(), 2);
  auto unico = ejecutar_sentencia(s_.conexion, "INSERT INTO t (id) VALUES (1)", {});
  ASSERT_FALSE(unico.ok());
  // SQLite's own message must come through unchanged in texto.
  EXPECT_EQ(unico.error().texto, "UNIQUE constraint failed: t.id");
}

TEST_F(Sentencias, Consultas) {
  auto todas = consultar_todas_las_filas(s_.conexion, "SELECT id, nombre FROM t ORDER BY id", {});
  ASSERT_TRUE(todas.ok());
  ASSERT_EQ(todas->size(), 2u);
  EXPECT_EQ(fila_texto_opcional((*todas)[1], "nombre"), "dos");

  auto repetida = consultar_una_fila(s_.conexion, "SELECT 1 AS a, 2 AS a", {});
  ASSERT_TRUE(repetida.ok());
  // Two columns called "a" collapse into one entry that holds the second value.
  EXPECT_EQ((*repetida)->entradas, (Entradas{{"a", ValorSql::entero(2)}}));

  // Finding no row is a success with an empty result; the three calls below show it as no value,
  // an empty vector and a Null cell.
  auto ninguna = consultar_una_fila(s_.conexion, "SELECT * FROM t WHERE id = 9", {});
  ASSERT_TRUE(ninguna.ok());
  EXPECT_FALSE(ninguna->has_value());
  auto vacia = consultar_todas_las_filas(s_.conexion, "SELECT * FROM t WHERE id = 9", {});
  ASSERT_TRUE(vacia.ok());
  EXPECT_TRUE(vacia->empty());
  auto escalar = consultar_escalar(s_.conexion, "SELECT monto FROM t WHERE id = 9", {});
  ASSERT_TRUE(escalar.ok());
  EXPECT_EQ(*escalar, ValorSql::nulo());
  // 0x61 is "a", and 0xFF can never occur in UTF-8, so it must come back as the replacement
  // character U+FFFD.
  auto reparado = consultar_escalar(s_.conexion, "SELECT CAST(X'61FF' AS TEXT)", {});
  EXPECT_EQ(*reparado, ValorSql::texto("a\uFFFD"));
}

TEST(FilasDeCaja, Busquedas) {
  FilaPy f;
  fila_poner(f, "nombre", ValorSql::texto("Ana"));
  fila_poner(f, "total", ValorSql::real(2.0));
  fila_poner(f, "id", ValorSql::entero(-3));
  EXPECT_EQ(fila_entero(f, "id"), -3);
  // fila_entero gives 0 both for a cell of another type and for a name not in the row. The
  // optional form gives nullopt in those cases, which keeps a real 0 distinguishable.
  EXPECT_EQ(fila_entero(f, "total"), 0);
  EXPECT_EQ(fila_entero(f, "Nombre"), 0);
  EXPECT_EQ(fila_entero_opcional(f, "Nombre"), std::nullopt);
  EXPECT_EQ(fila_entero_opcional(f, "total"), std::nullopt);
  EXPECT_EQ(fila_texto_opcional(f, "nombre"), "Ana");
  EXPECT_EQ(fila_celda(f, "nada"), ValorSql::nulo());
  EXPECT_EQ(celda_a_str(ValorSql::blob({1, 255})), "[1, 255]");
  EXPECT_EQ(celda_a_str(ValorSql::real(1e16)), "1e+16");
  EXPECT_EQ(celda_a_str(ValorSql::nulo()), "None");
  EXPECT_EQ(marcadores_de_parametros(0), "");
  EXPECT_EQ(marcadores_de_parametros(1), "?");
  EXPECT_EQ(marcadores_de_parametros(3), "?,?,?");
}

// Checks which request values can be bound to SQL: None, booleans as 1 or 0, integers within 64
// bits, floats and text. Lists and dicts are refused with an error that names the type.
TEST(FilasDeCaja, ValoresDelPedidoComoParametros) {
  using puro::ValorPy;
  // Built as a big integer because 2^63 is one more than INT64_MAX; the cases step across both
  // ends of the range.
  puro::Entero dos_63 = puro::Entero(1) << 63;
  struct Caso {
    ValorPy valor;
    std::optional<ValorSql> celda;
    // The two out-of-range integers rely on this default; the list and dict cases give their own
    // error.
    nucleo::ErrorNegocio error = nucleo::ErrorNegocio::FueraDeRango();
  } casos[] = {
      {ValorPy::None(), ValorSql::nulo()},
      {ValorPy::Bool(true), ValorSql::entero(1)},
      {ValorPy::Bool(false), ValorSql::entero(0)},
      {ValorPy::Int(-dos_63), ValorSql::entero(INT64_MIN)},
      {ValorPy::Int(dos_63 - 1), ValorSql::entero(INT64_MAX)},
      {ValorPy::Int(dos_63), std::nullopt},
      {ValorPy::Int(-dos_63 - 1), std::nullopt},
      {ValorPy::Float(2.5), ValorSql::real(2.5)},
      {ValorPy::Str("año"), ValorSql::texto("año")},
      {ValorPy::List(), std::nullopt,
       nucleo::ErrorNegocio::Interno("ProgrammingError: Error binding parameter: type 'list' is not supported")},
      {ValorPy::Dict(), std::nullopt,
       nucleo::ErrorNegocio::Interno("ProgrammingError: Error binding parameter: type 'dict' is not supported")},
  };
  for (const auto& c : casos) {
    auto r = valor_py_a_parametro(c.valor);
    if (c.celda) {
      ASSERT_TRUE(r.ok()) << c.valor;
      EXPECT_EQ(*r, *c.celda);
    } else {
      ASSERT_FALSE(r.ok()) << c.valor;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

}  // namespace
}  // namespace caja::py
