/*
 * Checks, against a small SQLite database filled for each fixture test, how bound values and
 * result cells travel through the generic readers, and, without a database, how FilaPy and the
 * cell-to-text functions behave. SetUp opens the connection and creates two tables, which the
 * tests then only read. Most queries go through leer_filas and leer_una_fila; where the row form
 * matters, a test prepares the statement itself and calls recorrer_filas with a FormaFila.
 */
#include "nucleo/filas.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "nucleo/py/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo {
namespace {

using Entradas = std::vector<std::pair<std::string, ValorSql>>;

class Filas : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = abrir_conexion(dir_ / "pos.db");
    ASSERT_TRUE(r.ok());
    s_ = std::move(r).valor();
    // Casting a blob to TEXT relabels the bytes without checking them, which is how table b gets
    // text that is not UTF-8: 0xFF between "a" and "b", and a lone lead byte C3.
    ASSERT_TRUE(s_.conexion
                    .ejecutar_lote("CREATE TABLE t (id INTEGER, nombre TEXT);"
                                   "INSERT INTO t VALUES (1, 'uno'), (2, 'dos'), (3, 'tres');"
                                   "CREATE TABLE b (x);"
                                   "INSERT INTO b VALUES (CAST(X'61FF62' AS TEXT)), (CAST(X'C3' AS TEXT))")
                    .ok());
  }
  // Declared before s_ because members are destroyed in reverse order: the connection goes first,
  // then the folder holding its file.
  pruebas::CarpetaTemporal dir_;
  ConexionBd s_;
};

TEST_F(Filas, CeldasDeCadaClase) {
  Bytes bytes{1, 255};
  // The smallest int64 is written as a subtraction because 9223372036854775808 alone does not fit
  // a signed 64-bit literal. A bare ? names its column "?", so five columns share one name and
  // each must survive. X'' must come back as an empty Blob, not as Null.
  auto r = leer_filas(s_.conexion, "SELECT 1 AS a, NULL AS b, ?, ?, ?, ?, ?, X'' AS vacio",
                      {ValorSql::entero(-9223372036854775807 - 1), ValorSql::real(2.5),
                       ValorSql::texto("ñandú"), ValorSql::blob(bytes), ValorSql::nulo()});
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  Entradas esperadas{{"a", ValorSql::entero(1)},
                     {"b", ValorSql::nulo()},
                     {"?", ValorSql::entero(-9223372036854775807 - 1)},
                     {"?", ValorSql::real(2.5)},
                     {"?", ValorSql::texto("ñandú")},
                     {"?", ValorSql::blob(bytes)},
                     {"?", ValorSql::nulo()},
                     {"vacio", ValorSql::blob({})}};
  EXPECT_EQ((*r)[0].entradas, esperadas);
}

TEST_F(Filas, TodasOLaPrimeraOninguna) {
  auto todas = leer_filas(s_.conexion, "SELECT id, nombre FROM t WHERE id >= ? ORDER BY id", {ValorSql::entero(2)});
  ASSERT_TRUE(todas.ok());
  ASSERT_EQ(todas->size(), 2u);
  EXPECT_EQ(py::fila_texto((*todas)[1], "nombre"), "tres");

  // Ids 2 and 3 both match; ORDER BY decides that "dos" comes first, not the order of the bound
  // values.
  auto una = leer_una_fila(s_.conexion, "SELECT nombre FROM t WHERE id = ? OR id = ? ORDER BY id",
                           {ValorSql::entero(3), ValorSql::entero(2)});
  ASSERT_TRUE(una.ok());
  ASSERT_TRUE(una->has_value());
  EXPECT_EQ(py::fila_texto(**una, "nombre"), "dos");

  auto ninguna = leer_filas(s_.conexion, "SELECT id FROM t WHERE nombre = ?", {ValorSql::texto("cuatro")});
  ASSERT_TRUE(ninguna.ok());
  EXPECT_TRUE(ninguna->empty());
  auto nada = leer_una_fila(s_.conexion, "SELECT id FROM t WHERE id > 10");
  ASSERT_TRUE(nada.ok());
  EXPECT_FALSE(nada->has_value());
}

TEST_F(Filas, Rechazos) {
  // In order: a second statement, a parameter missing, one too many, one for a statement that
  // takes none, an unknown table (fails on prepare), and abs of the smallest int64, which prepares
  // but fails when stepped because its positive value does not fit.
  struct Caso {
    const char* sql;
    std::vector<ValorSql> parametros;
  } casos[] = {
      {"SELECT 1; SELECT 2", {}},
      {"SELECT id FROM t WHERE id = ?", {}},
      {"SELECT id FROM t WHERE id = ?", {ValorSql::entero(1), ValorSql::entero(2)}},
      {"SELECT 1", {ValorSql::entero(1)}},
      {"SELECT * FROM falta", {}},
      {"SELECT abs(-9223372036854775807 - 1)", {}},
  };
  for (const auto& c : casos) {
    auto r = leer_filas(s_.conexion, c.sql, c.parametros);
    ASSERT_FALSE(r.ok()) << c.sql;
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno) << c.sql;
    // The failure has to arrive as an error here too; an empty optional would read as "no row
    // matched".
    auto u = leer_una_fila(s_.conexion, c.sql, c.parametros);
    EXPECT_FALSE(u.ok()) << c.sql;
  }
  EXPECT_EQ(leer_filas(s_.conexion, "SELECT * FROM falta").error().mensaje, "no such table: falta");
  EXPECT_EQ(leer_filas(s_.conexion, "SELECT abs(-9223372036854775807 - 1)").error().mensaje, "integer overflow");
}

// The same result read both ways: the core keeps every column and refuses
// bad UTF-8; the cash desk merges repeated names and repairs the text.
TEST_F(Filas, FormaDelNucleoYFormaDeLaCaja) {
  // The rows own their strings and bytes, so they stay usable after the statement handle ends with
  // the lambda. ASSERT_TRUE cannot be used here, since it returns without a value.
  auto leer = [&](const char* sql, FormaFila forma) {
    auto st = s_.conexion.preparar(sql);
    EXPECT_TRUE(st.ok());
    return recorrer_filas(st->get(), nombres_de_columnas(st->get()), forma);
  };
  auto nucleo = leer("SELECT 1 AS a, 2 AS a", FormaFila::Nucleo);
  ASSERT_TRUE(nucleo.ok());
  EXPECT_EQ((*nucleo)[0].entradas, (Entradas{{"a", ValorSql::entero(1)}, {"a", ValorSql::entero(2)}}));
  EXPECT_EQ(py::fila_buscar((*nucleo)[0], "a"), 1);
  // When the third column arrives, poner finds "a" at position 0 and turns 1 into 2 in place, so
  // "b" stays second.
  auto caja = leer("SELECT 1 AS a, 'x' AS b, 2 AS a", FormaFila::Caja);
  ASSERT_TRUE(caja.ok());
  EXPECT_EQ((*caja)[0].entradas, (Entradas{{"a", ValorSql::entero(2)}, {"b", ValorSql::texto("x")}}));

  auto estricto = leer("SELECT x FROM b", FormaFila::Nucleo);
  ASSERT_FALSE(estricto.ok());
  auto reparado = leer("SELECT x FROM b", FormaFila::Caja);
  ASSERT_TRUE(reparado.ok());
  EXPECT_EQ((*reparado)[0].celda("x"), ValorSql::texto("a\uFFFDb"));
  EXPECT_EQ((*reparado)[1].celda("x"), ValorSql::texto("\uFFFD"));
  EXPECT_FALSE(leer_filas(s_.conexion, "SELECT x FROM b").ok());
}

// One U+FFFD replaces each longest run of bytes that could still begin a character. E2 82 is a
// cut-off start and gives one; ED A0 80, a surrogate, already fails at its second byte, so its
// three bytes give three.
TEST_F(Filas, ReparacionDeUtf8ComoPython) {
  // Python's bytes.decode("utf-8", "replace").
  struct Caso {
    std::string bytes;
    std::string texto;
  } casos[] = {
      {"\xe2\x82", "\uFFFD"},
      {"\xe2\x82" "a", "\uFFFD" "a"},
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xf0\x9f\x98", "\uFFFD"},
      {"\xc0\xaf", "\uFFFD\uFFFD"},
      {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"\xe0\x80\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xf0\x9f\x98\x80x", "\U0001F600x"},
  };
  for (const auto& c : casos) {
    auto st = s_.conexion.preparar("SELECT CAST(? AS TEXT) AS t");
    ASSERT_TRUE(st.ok());
    // Bound as a blob and cast in SQL, so the raw bytes reach the TEXT cell unaltered.
    ASSERT_TRUE(vincular(st->get(), 1, ValorSql::blob(Bytes(c.bytes.begin(), c.bytes.end()))).ok());
    auto r = recorrer_filas(st->get(), {"t"}, FormaFila::Caja);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((*r)[0].celda("t"), ValorSql::texto(c.texto));
  }
}

TEST(FilaPy, BusquedaYPoner) {
  FilaPy f;
  f.poner("nombre", ValorSql::texto("Ana"));
  f.poner("total", ValorSql::real(2.0));
  f.poner("id", ValorSql::entero(4));
  f.poner("nombre", ValorSql::texto("Eva"));
  EXPECT_EQ(f.entradas.size(), 3u);
  EXPECT_EQ(f.entradas[0].first, "nombre");
  EXPECT_EQ(py::fila_texto(f, "nombre"), "Eva");
  EXPECT_EQ(py::fila_get(f, "Nombre"), ValorSql::nulo());
  EXPECT_EQ(py::fila_texto(f, "Nombre"), std::nullopt);
  // No conversion takes place between cell types: the Real 2.0 is not found as an integer,
  // although it is a whole number.
  EXPECT_EQ(py::fila_buscar(f, "total"), std::nullopt);
  EXPECT_EQ(py::fila_buscar(f, "id"), 4);
  EXPECT_EQ(py::fila_texto(f, "id"), std::nullopt);
  // Compares addresses: misses on two different rows yield the same shared cell, so the reference
  // does not depend on the row's lifetime.
  EXPECT_EQ(&f.celda("falta"), &FilaPy{}.celda("otra"));
}

TEST(FilaPy, TextoDeCeldas) {
  // The two texts differ only for Real and Blob, where the diagnostic adds the type name. 1e16 is
  // the point where Python's repr switches to an exponent.
  struct Caso {
    ValorSql celda;
    const char* str;          // Python's str()
    const char* diagnostico;  // the core's diagnostic text
  } casos[] = {
      {ValorSql::nulo(), "None", "None"},
      {ValorSql::entero(-12), "-12", "-12"},
      {ValorSql::real(1e16), "1e+16", "Real(1e+16)"},
      {ValorSql::real(2.5), "2.5", "Real(2.5)"},
      {ValorSql::texto("año"), "año", "año"},
      {ValorSql::blob({1, 255}), "[1, 255]", "Blob([1, 255])"},
      {ValorSql::blob({}), "[]", "Blob([])"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(str_de_celda(c.celda), c.str);
    EXPECT_EQ(py::valor_sql_a_texto(c.celda), c.diagnostico);
  }
}

}  // namespace
}  // namespace nucleo
