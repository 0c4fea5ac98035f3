// The schema of a new pos.db compared with the tables transcribed from the
// schema's description, and the behaviour of its constraints and triggers.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "base/apoyo_pruebas.h"
#include "base/nueva.h"
#include "pruebas/apoyo.h"

namespace base {
namespace {

using base::pruebas::Conexion;
using Filas = std::vector<std::vector<std::string>>;

// The tests share one database file, made once for the suite, and each opens its own connection to
// it. A test that writes must roll back before it ends: the row counts and counters checked by
// others hold only for the database as it was created.
class Esquema : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite. dir_ is set before the assertion, so
  // TearDownTestSuite has the folder to delete even when the creation fails.
  static void SetUpTestSuite() {
    dir_ = new ::pruebas::CarpetaTemporal();
    auto r = nueva::crear_desde_contrato(*dir_ / "pos.db");
    ASSERT_TRUE(r.ok()) << mostrar_error(r.error());
  }
  // The suite owns the folder through a raw pointer. It goes back to null so that a repeated run
  // in the same process does not start with a dangling one.
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // Dereferences dir_, so it may be called only between the suite's setup and its teardown.
  static std::filesystem::path ruta() { return *dir_ / "pos.db"; }
  // Expected rows are plain cells read by position, so the column order of each file under
  // base/casos/ is part of the test that reads it.
  static Filas casos(const char* nombre) { return ::pruebas::leer_casos(std::string("base/casos/") + nombre); }

  static ::pruebas::CarpetaTemporal* dir_;
};
::pruebas::CarpetaTemporal* Esquema::dir_ = nullptr;

// Makes one tab-separated string of a row, {"a", "b"} giving a, tab, b. That way a mismatch prints
// the whole row, and rows can be kept in a set.
std::string unir(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "\t") + s;
  return out;
}

TEST_F(Esquema, ObjetosEnElOrdenDeCreacion) {
  Conexion c(ruta());
  const Filas esperados = casos("esquema_objetos.tsv");
  // In a database just created the rowid of sqlite_master follows the order of the CREATE
  // statements. It is compared too, so moving a statement in the contract fails here even if the
  // set of objects is the same.
  const Filas hay = c.filas("SELECT rowid, type, name FROM sqlite_master ORDER BY rowid");
  // Both sizes are fatal checks because the loop below indexes the two lists together.
  ASSERT_EQ(hay.size(), 206u);
  ASSERT_EQ(esperados.size(), 206u);
  for (size_t i = 0; i < hay.size(); ++i) EXPECT_EQ(unir(hay[i]), unir(esperados[i])) << "posición " << i + 1;
  // The four counts add up to the 206 objects: 108 + 82 + 15 + 1.
  EXPECT_EQ(c.uno("SELECT group_concat(type || ' ' || n, ', ') FROM (SELECT type, count(*) AS n FROM "
                  "sqlite_master GROUP BY type ORDER BY type)"),
            "index 108, table 82, trigger 15, view 1");
  // SQLite makes these indexes itself for UNIQUE and PRIMARY KEY constraints and stores no SQL for
  // them. The underscores are escaped because a bare one in LIKE matches any character.
  EXPECT_EQ(c.uno("SELECT count(*) FROM sqlite_master WHERE sql IS NULL AND name LIKE 'sqlite\\_autoindex\\_%' "
                  "ESCAPE '\\' AND type = 'index'"),
            "25");
  // The same number without the name filter shows that no other object lacks its SQL. That leaves
  // 108 - 25 = 83 indexes created by a statement.
  EXPECT_EQ(c.uno("SELECT count(*) FROM sqlite_master WHERE sql IS NULL"), "25");
}

TEST_F(Esquema, ColumnasDeCadaTabla) {
  Conexion c(ruta());
  std::map<std::string, Filas> por_tabla;
  for (auto& f : casos("esquema_columnas.tsv")) {
    // The name is copied out because the whole row is then moved into the map. It stays there as
    // cell 0, so the expected column data starts at cell 1.
    const std::string t = f[0];
    por_tabla[t].push_back(std::move(f));
  }
  std::set<std::string> tablas;
  for (auto& f : c.filas("SELECT name FROM sqlite_master WHERE type = 'table'")) tablas.insert(f[0]);
  std::set<std::string> descritas;
  for (auto& [t, _] : por_tabla) descritas.insert(t);
  // Equal sets catch a table missing on either side. The query does not filter internal tables, so
  // sqlite_sequence has to be described in the file as well.
  EXPECT_EQ(tablas, descritas);

  for (const auto& [tabla, esperadas] : por_tabla) {
    // "notnull" is quoted because NOTNULL is an operator in SQLite. A column without a default
    // gives NULL, which coalesce turns into text that can be compared.
    const Filas hay = c.filas("SELECT cid, name, type, \"notnull\", coalesce(dflt_value, ''), pk FROM "
                              "pragma_table_info('" + tabla + "') ORDER BY cid");
    ASSERT_EQ(hay.size(), esperadas.size()) << tabla;
    for (size_t i = 0; i < hay.size(); ++i) {
      const auto& e = esperadas[i];
      // The two sides are shifted by one: hay[i][0] is the column's position, and its counterpart
      // is e[1].
      EXPECT_EQ(unir(hay[i]), unir({e[1], e[2], e[3], e[4], e[5], e[6]})) << tabla;
      const char* tipo = nullptr;
      const char* colacion = nullptr;
      int no_nulo = 0, clave = 0, autoincremento = 0;
      ASSERT_EQ(sqlite3_table_column_metadata(c.db(), "main", tabla.c_str(), e[2].c_str(), &tipo, &colacion,
                                              &no_nulo, &clave, &autoincremento),
                SQLITE_OK)
          << tabla << "." << e[2];
      EXPECT_EQ(colacion, e[7]) << tabla << "." << e[2];
      EXPECT_EQ(std::to_string(autoincremento), e[8]) << tabla << "." << e[2];
    }
  }
}

TEST_F(Esquema, TablasSinRowidYConAutoincremento) {
  Conexion c(ruta());
  for (const auto& f : casos("esquema_tablas.tsv")) {
    // wr is 1 for a table declared WITHOUT ROWID. In the case file that flag is the third cell,
    // after the AUTOINCREMENT one.
    EXPECT_EQ(c.uno("SELECT wr FROM pragma_table_list WHERE schema = 'main' AND name = '" + f[0] + "'"), f[2]) << f[0];
    // sqlite_master keeps the text of the CREATE statement, so the flag is found by searching it.
    // The search is case-sensitive and would also count the word inside a comment.
    const std::string sql = c.uno("SELECT sql FROM sqlite_master WHERE name = '" + f[0] + "'");
    EXPECT_EQ(sql.find("AUTOINCREMENT") != std::string::npos ? "1" : "0", f[1]) << f[0];
  }
}

TEST_F(Esquema, ClavesAjenas) {
  Conexion c(ruta());
  std::set<std::string> hay, esperadas;
  for (auto& t : c.filas("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    for (auto& f : c.filas("SELECT \"from\", \"table\", \"to\", on_delete, on_update, match FROM "
                           "pragma_foreign_key_list('" + t[0] + "')")) {
      // Checked for every key found, so the case file needs no columns for the update action or
      // the match type and holds just five cells per key.
      EXPECT_EQ(f[4] + " " + f[5], "NO ACTION NONE") << t[0] << "." << f[0];
      hay.insert(unir({t[0], f[0], f[1], f[2], f[3]}));
    }
  }
  for (const auto& f : casos("esquema_claves_ajenas.tsv")) esperadas.insert(unir(f));
  // Comparing sets leaves out the order in which SQLite lists the keys, and fails both for a key
  // that is missing and for one that is not described.
  EXPECT_EQ(hay, esperadas);
}

TEST_F(Esquema, Indices) {
  Conexion c(ruta());
  std::map<std::string, std::string> hay, esperados;
  for (auto& i : c.filas("SELECT name, tbl_name, coalesce(sql, '') FROM sqlite_master WHERE type = 'index'")) {
    const std::string unico = c.uno("SELECT \"unique\" FROM pragma_index_list('" + i[1] + "') WHERE name = '" + i[0] + "'");
    const std::string parcial = c.uno("SELECT partial FROM pragma_index_list('" + i[1] + "') WHERE name = '" + i[0] + "'");
    // The order by seqno matters, since an index on (a, b) is not the same as one on (b, a). An
    // indexed expression has no name and group_concat skips it.
    const std::string columnas = c.uno("SELECT group_concat(name, ',' ORDER BY seqno) FROM pragma_index_info('" + i[0] + "')");
    const auto donde = i[2].find(" WHERE ");
    const std::string condicion = donde == std::string::npos ? "" : i[2].substr(donde + 7);
    // SQLite's own partial flag confirms the text search: it fails if a condition exists but its
    // WHERE is written in another case or spacing.
    EXPECT_EQ(parcial, condicion.empty() ? "0" : "1") << i[0];
    hay[i[0]] = unir({i[1], unico, columnas, condicion});
  }
  for (const auto& f : casos("esquema_indices.tsv")) esperados[f[0]] = unir({f[1], f[2], f[3], f[4]});
  EXPECT_EQ(hay, esperados);
}

TEST_F(Esquema, Checks) {
  Conexion c(ruta());
  std::map<std::string, int> por_tabla;
  for (const auto& f : casos("esquema_checks.tsv")) {
    const std::string sql = c.uno("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = '" + f[0] + "'");
    // The expression has to appear letter for letter, spaces included, because SQLite stores the
    // statement as it was written.
    EXPECT_NE(sql.find("CHECK (" + f[1] + ")"), std::string::npos) << f[0] << ": " << f[1];
    ++por_tabla[f[0]];
  }
  for (auto& t : c.filas("SELECT name, sql FROM sqlite_master WHERE type = 'table'")) {
    int n = 0;
    // Counts the constraints in the statement, to catch one that the case file does not describe.
    // Starting again at p + 1 skips the match just counted.
    for (size_t p = t[1].find("CHECK ("); p != std::string::npos; p = t[1].find("CHECK (", p + 1)) ++n;
    // operator[] gives 0 for a table absent from the file, so such a table must have no CHECK at
    // all.
    EXPECT_EQ(n, por_tabla[t[0]]) << t[0];
  }
}

TEST_F(Esquema, FilasIniciales) {
  Conexion c(ruta());
  std::map<std::string, std::set<std::string>> filas_por_tabla;
  for (const auto& f : casos("esquema_filas.tsv")) {
    // Each case is one cell: table, rowid, column and expected value. quote() keeps the types
    // apart, so the integer 5 gives 5, the text gives '5' and a null gives NULL.
    EXPECT_EQ(c.uno("SELECT quote(\"" + f[2] + "\") FROM \"" + f[0] + "\" WHERE rowid = " + f[1]), f[3])
        << f[0] << " " << f[1] << " " << f[2];
    // A row has one case per column, so its rowid comes up several times. The set keeps it once,
    // and its size is the number of seeded rows.
    filas_por_tabla[f[0]].insert(f[1]);
  }
  filas_por_tabla["schema_version"] = {};
  // These two tables have tests of their own, DescripcionesDeLasVersiones and Contadores.
  for (auto& t : c.filas("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                         "('schema_version', 'sqlite_sequence')")) {
    // A table with no cases gets an empty set and must therefore be empty. Rows left behind by
    // another test of the suite would show up here.
    EXPECT_EQ(c.uno("SELECT count(*) FROM \"" + t[0] + "\""), std::to_string(filas_por_tabla[t[0]].size())) << t[0];
  }
}

TEST_F(Esquema, Contadores) {
  Conexion c(ruta());
  Filas esperados = casos("esquema_secuencia.tsv");
  // sqlite_sequence holds the highest id given out in each AUTOINCREMENT table. Its rowid is
  // compared too, so the order in which the tables got their counters counts as well.
  EXPECT_EQ(c.filas("SELECT rowid, name, seq FROM sqlite_sequence ORDER BY rowid"), esperados);
}

// Ten descriptions are compared in full; the others are covered by the count at the end.
TEST_F(Esquema, DescripcionesDeLasVersiones) {
  Conexion c(ruta());
  const struct {
    int version;
    const char* descripcion;
  } citadas[] = {
      {1, "Schema inicial"},
      {2, "Preparación factura electrónica SIFEN"},
      {6, "Ingredientes en árbol (id_padre + vista recursiva)"},
      {9, "Split Bill: sesiones de mesa con comensales y cuentas separadas"},
      {10, "Auth: usuarios con rol y PIN + sesiones por token"},
      {14, "Configuración del local (taxa de servicio, nombre, moneda)"},
      {16, "Venta por kg: productos.vendido_por + cantidades decimales en detalles"},
      {26, "Cancelaciones: propuesta del mozo en tabla aparte (solicitudes_cancelacion)"},
      {31, "Poda del parser de comandos: DROP expresiones_aprendidas"},
      {32, "Poda del grafo de conversiones: DROP conversiones_ingrediente"},
  };
  for (const auto& v : citadas) {
    EXPECT_EQ(c.uno("SELECT descripcion FROM schema_version WHERE version = " + std::to_string(v.version)),
              v.descripcion);
  }
  // Counts distinct descriptions that are neither blank nor split over lines, char(10) being the
  // newline. A repeated, blank or multi-line text lowers the number.
  EXPECT_EQ(c.uno("SELECT count(DISTINCT descripcion) FROM schema_version WHERE length(trim(descripcion)) > 0 "
                  "AND instr(descripcion, char(10)) = 0"),
            "110");
}

// Ids of a new database: the seeded tables go on after their seed rows, the
// others start at 1.
TEST_F(Esquema, PrimerosIds) {
  Conexion c(ruta());
  ASSERT_EQ(c.ejecutar("PRAGMA foreign_keys = ON; BEGIN"), "");
  const struct {
    const char* insercion;
    const char* tabla;
    const char* id;
  } casos[] = {
      {"INSERT INTO etiquetas (clave, label) VALUES ('nuevo', 'Nuevo')", "etiquetas", "4"},
      {"INSERT INTO estaciones (nombre_interno) VALUES ('Barra')", "estaciones", "2"},
      {"INSERT INTO canales_venta (nombre) VALUES ('Delivery')", "canales_venta", "2"},
      {"INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('Ana', 'mozo', x'00', x'00')", "usuarios", "1"},
      {"INSERT INTO ventas (total) VALUES (1000)", "ventas", "1"},
      {"INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida) VALUES ('Sal', 'sal', 'g')", "ingredientes", "1"},
      {"INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base) VALUES (1, 'compra', 500)",
       "movimientos_inventario", "1"},
      {"INSERT INTO categorias_productos (nombre) VALUES ('Platos')", "categorias_productos", "1"},
  };
  // The order of the cases matters: the stock movement points to ingredient 1, which the case
  // before it inserts. An id of 4 in etiquetas means that the seed used the ids up to 3.
  for (const auto& caso : casos) {
    ASSERT_EQ(c.ejecutar(caso.insercion), "") << caso.insercion;
    // The new row has the highest id, so max(id) finds it without a last-insert call.
    EXPECT_EQ(c.uno(std::string("SELECT max(id) FROM ") + caso.tabla), caso.id) << caso.tabla;
  }
  // Takes back the counters along with the rows, since sqlite_sequence is covered by the
  // transaction like any other table.
  EXPECT_EQ(c.ejecutar("ROLLBACK"), "");
}

// Rows every constraint case can point to.
constexpr const char* kBase = R"(
INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'mozo', x'00', x'00');
INSERT INTO categorias_productos (id, nombre) VALUES (1, 'Platos');
INSERT INTO productos (id, nombre_plato, id_categoria, precio_venta) VALUES (1, 'Milanesa', 1, 45000), (2, 'Empanada', 1, 8000), (3, 'Chipa', 1, 3000);
INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');
INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0);
INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '1');
INSERT INTO comensales (id, id_sesion, etiqueta) VALUES (1, 1, 'Invitado 1'), (2, 1, 'Invitado 2');
INSERT INTO pedidos (id, id_sesion) VALUES (1, 1);
INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, precio_cobrado) VALUES (1, 1, 1, 1000, 'unidad', 45000);
INSERT INTO ventas (id, total) VALUES (1, 45000);
INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Harina', 'harina', 'kg');
INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Masa', 'masa', 'kg');
INSERT INTO conteos_sesion (id, id_usuario_conteo) VALUES (1, 1);
INSERT INTO categorias_gastos (id, nombre, tipo) VALUES (1, 'Luz', 'fijo');
)";

// Runs the batch and answers "ok", the error message, or the first cell of
// the last row a statement of the batch returned ("=" before it).
std::string resultado(const Conexion& c, const std::string& sql) {
  std::string ultimo;
  bool hubo_fila = false;
  char* error = nullptr;
  // Captures nothing, so it converts to the C function pointer sqlite3_exec wants; its state
  // travels through the void pointer. Each row overwrites the one before, which leaves the last.
  auto fila = [](void* p, int, char** valores, char**) {
    auto* par = static_cast<std::pair<std::string*, bool*>*>(p);
    *par->first = valores[0] ? valores[0] : "NULL";
    *par->second = true;
    // Any other value would make sqlite3_exec stop with SQLITE_ABORT.
    return 0;
  };
  std::pair<std::string*, bool*> par{&ultimo, &hubo_fila};
  // Stops at the first statement that fails. The message is then returned, even if earlier
  // statements had given rows.
  if (sqlite3_exec(c.db(), sql.c_str(), fila, &par, &error) != SQLITE_OK) {
    // The text is copied before it is freed: SQLite allocates it and the caller has to release it
    // with sqlite3_free.
    std::string m = error ? error : "?";
    sqlite3_free(error);
    return m;
  }
  // A last cell of 1000 gives "=1000" and a null gives "=NULL". The sign keeps a returned value of
  // ok apart from a batch that returned no rows.
  return hubo_fila ? "=" + ultimo : "ok";
}

TEST_F(Esquema, Restricciones) {
  Conexion c(ruta());
  ASSERT_EQ(c.ejecutar("PRAGMA foreign_keys = ON"), "");
  for (const auto& caso : casos("esquema_restricciones.tsv")) {
    // The cells are the name of the case, the batch to run and the expected outcome.
    ASSERT_EQ(caso.size(), 3u) << unir(caso);
    ASSERT_EQ(c.ejecutar("SAVEPOINT caso"), "");
    ASSERT_EQ(c.ejecutar(kBase), "");
    const std::string r = resultado(c, caso[1]);
    if (caso[2].starts_with("error: ")) {
      // "error: " has 7 characters, and the rest need only be a part of SQLite's message. Outcomes
      // without that prefix are compared whole.
      EXPECT_NE(r.find(caso[2].substr(7)), std::string::npos) << caso[0] << ": " << r;
    } else {
      EXPECT_EQ(r, caso[2]) << caso[0];
    }
    // ROLLBACK TO undoes the work but keeps the savepoint open; RELEASE then removes it, which
    // ends the transaction. The next case starts from the created database again.
    ASSERT_EQ(c.ejecutar("ROLLBACK TO caso; RELEASE caso"), "");
  }
  // Nothing of the cases stayed behind.
  EXPECT_EQ(c.uno("SELECT count(*) FROM usuarios"), "0");
}

// Summaries for two days of March, one of April, the month of March and the
// month of May, with rows in every summary table; a sale and a stock movement
// in February (not summarised) and one of each on 2026-03-05 and 2026-03-06.
constexpr const char* kResumenes = R"(
INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Milanesa', 45000);
INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Harina', 'harina', 'kg');
INSERT INTO ventas (id, fecha_venta, total) VALUES (1, '2026-02-10 12:00:00', 100), (2, '2026-03-05 20:00:00', 200);
INSERT INTO detalle_ventas (id, id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea)
  VALUES (1, 1, 1, 1000, 'unidad', 100, 0), (2, 2, 1, 1000, 'unidad', 200, 0);
INSERT INTO movimientos_inventario (id, id_ingrediente, tipo, cantidad_base, fecha)
  VALUES (1, 1, 'compra', 5, '2026-02-10 12:00:00'), (2, 1, 'compra', 5, '2026-03-06 10:00:00');
INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, movimientos) VALUES
  ('2026-03-05', '2026-03-05 03:00:00', '2026-03-06 03:00:00', 0, 0, 0, 0, 0, 0, 0),
  ('2026-03-06', '2026-03-06 03:00:00', '2026-03-07 03:00:00', 0, 0, 0, 0, 0, 0, 0),
  ('2026-04-10', '2026-04-10 03:00:00', '2026-04-11 03:00:00', 0, 0, 0, 0, 0, 0, 0);
INSERT INTO resumen_mes (mes, ini_utc, fin_utc, dias, cobros, total_cent, comision_cent, propina_cent, lineas, cmv_cent, movimientos) VALUES
  ('2026-03', '2026-03-01 03:00:00', '2026-04-01 03:00:00', 0, 0, 0, 0, 0, 0, 0, 0),
  ('2026-05', '2026-05-01 03:00:00', '2026-06-01 03:00:00', 0, 0, 0, 0, 0, 0, 0, 0);
INSERT INTO resumen_dia_plato SELECT dia, 1, 'unidad', 1, 0, 0, 0, 0 FROM resumen_dia;
INSERT INTO resumen_dia_nombre SELECT dia, 1, '', 1, NULL FROM resumen_dia;
INSERT INTO resumen_dia_turno SELECT dia, 1, 0, 0 FROM resumen_dia;
INSERT INTO resumen_dia_mov SELECT dia, 1, 'compra', 0, 0 FROM resumen_dia;
INSERT INTO resumen_mes_plato SELECT mes, 1, 'unidad', 1, 0, 0, 0, 0 FROM resumen_mes;
INSERT INTO resumen_mes_nombre SELECT mes, 1, '', 1, NULL FROM resumen_mes;
INSERT INTO resumen_mes_turno SELECT mes, 1, 0, 0 FROM resumen_mes;
INSERT INTO resumen_mes_mov SELECT mes, 1, 'compra', 0, 0 FROM resumen_mes;
INSERT INTO resumen_avisos (periodo, detalle) VALUES ('2026-03', 'revisado');
)";

// "days | months" still summarised, after checking that every summary table
// agrees with its day or month table and that the notices stayed.
std::string resumidos(const Conexion& c) {
  // The dates are sorted so that the lists can be compared as text. group_concat over no rows
  // gives NULL, which coalesce replaces.
  const auto lista = [&](const std::string& tabla, const char* periodo) {
    return c.uno("SELECT coalesce(group_concat(" + std::string(periodo) + ", ',' ORDER BY " + periodo + "), '') FROM " + tabla);
  };
  const std::string dias = lista("resumen_dia", "dia"), meses = lista("resumen_mes", "mes");
  for (const char* t : {"resumen_dia_plato", "resumen_dia_nombre", "resumen_dia_turno", "resumen_dia_mov"}) {
    // Works because kResumenes puts exactly one row per period in each of these tables. A row left
    // without its day, or deleted without it, makes the lists differ.
    EXPECT_EQ(lista(t, "dia"), dias) << t;
  }
  for (const char* t : {"resumen_mes_plato", "resumen_mes_nombre", "resumen_mes_turno", "resumen_mes_mov"}) {
    EXPECT_EQ(lista(t, "mes"), meses) << t;
  }
  // Non-fatal checks are used here because GoogleTest's fatal ones need a function that returns
  // void.
  EXPECT_EQ(c.uno("SELECT count(*) FROM resumen_avisos"), "1");
  return dias + " | " + meses;
}

// A write drops the summaries of the day and the month that contain its date. 2026-03-20 has no
// day summary, so only the month of March goes; 2026-04-10 has no month, so only the day goes. A
// sale line counts by the date of its sale, and a moved date by both the old and the new one.
// Changing cdc, estado_dte, notas or nota drops nothing.
TEST_F(Esquema, EscriturasEnPeriodosResumidosLosInvalidan) {
  const struct {
    const char* escritura;
    const char* quedan;
  } casos[] = {
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-03-05 21:07:00')", "2026-03-06,2026-04-10 | 2026-05"},
      // The end of a day belongs to the next one.
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-03-06 03:00:00')", "2026-03-05,2026-04-10 | 2026-05"},
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-03-05 03:00:00')", "2026-03-06,2026-04-10 | 2026-05"},
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-03-20 12:00:00')", "2026-03-05,2026-03-06,2026-04-10 | 2026-05"},
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-04-10 15:00:00')", "2026-03-05,2026-03-06 | 2026-03,2026-05"},
      {"INSERT INTO ventas (fecha_venta) VALUES ('2026-02-11 12:00:00')", "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05"},
      {"UPDATE ventas SET cdc = 'x', estado_dte = 'aprobado' WHERE id = 2", "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05"},
      {"UPDATE ventas SET propina = 1000 WHERE id = 2", "2026-03-06,2026-04-10 | 2026-05"},
      {"UPDATE ventas SET fecha_venta = '2026-03-06 10:00:00' WHERE id = 1", "2026-03-05,2026-04-10 | 2026-05"},
      {"UPDATE ventas SET fecha_venta = '2026-02-12 10:00:00' WHERE id = 2", "2026-03-06,2026-04-10 | 2026-05"},
      {"DELETE FROM ventas WHERE id = 2", "2026-03-06,2026-04-10 | 2026-05"},
      {"INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea) "
       "VALUES (2, 1, 1000, 'unidad', 5, 0)",
       "2026-03-06,2026-04-10 | 2026-05"},
      {"INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, costo_total_linea) "
       "VALUES (1, 1, 1000, 'unidad', 5, 0)",
       "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05"},
      {"UPDATE detalle_ventas SET notas = 'sin sal' WHERE id = 2", "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05"},
      {"UPDATE detalle_ventas SET importe = 7 WHERE id = 2", "2026-03-06,2026-04-10 | 2026-05"},
      {"UPDATE detalle_ventas SET id_venta = 2 WHERE id = 1", "2026-03-06,2026-04-10 | 2026-05"},
      {"DELETE FROM detalle_ventas WHERE id = 2", "2026-03-06,2026-04-10 | 2026-05"},
      {"INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (1, 'merma', -1, '2026-04-10 10:00:00')",
       "2026-03-05,2026-03-06 | 2026-03,2026-05"},
      {"UPDATE movimientos_inventario SET nota = 'ok' WHERE id = 2", "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05"},
      {"UPDATE movimientos_inventario SET cantidad_base = 6 WHERE id = 2", "2026-03-05,2026-04-10 | 2026-05"},
      {"UPDATE movimientos_inventario SET fecha = '2026-05-02 00:00:00' WHERE id = 1", "2026-03-05,2026-03-06,2026-04-10 | 2026-03"},
      {"DELETE FROM movimientos_inventario WHERE id = 2", "2026-03-05,2026-04-10 | 2026-05"},
  };
  Conexion c(ruta());
  ASSERT_EQ(c.ejecutar("PRAGMA foreign_keys = ON"), "");
  for (const auto& caso : casos) {
    ASSERT_EQ(c.ejecutar("SAVEPOINT caso"), "");
    // The batch inserts the sales and movements before the summaries. The other way round, sale 2
    // on 2026-03-05 would already drop that day and March.
    ASSERT_EQ(c.ejecutar(kResumenes), "");
    // Confirms the starting point, so that a period missing after the write was removed by the
    // write.
    ASSERT_EQ(resumidos(c), "2026-03-05,2026-03-06,2026-04-10 | 2026-03,2026-05");
    ASSERT_EQ(c.ejecutar(caso.escritura), "") << caso.escritura;
    EXPECT_EQ(resumidos(c), caso.quedan) << caso.escritura;
    ASSERT_EQ(c.ejecutar("ROLLBACK TO caso; RELEASE caso"), "");
  }
}

TEST_F(Esquema, VistaDelArbolDeIngredientes) {
  Conexion c(ruta());
  // Rows 4 and 5 are each other's parent, a cycle that no root leads to. Row 4 names a parent
  // inserted later in the same statement, which works because SQLite checks immediate foreign keys
  // when the statement ends.
  ASSERT_EQ(c.ejecutar("BEGIN; INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, id_padre, activo) VALUES "
                       "(1, 'Harinas', 'harinas', 'kg', NULL, 1), (2, 'Harina 000', 'harina 000', 'kg', 1, 1), "
                       "(3, 'Integral', 'integral', 'kg', 2, 0), (4, 'Huerfana', 'huerfana', 'kg', 5, 1), "
                       "(5, 'Ciclo', 'ciclo', 'kg', 4, 1)"),
            "");
  EXPECT_EQ(c.uno("SELECT group_concat(name, ',' ORDER BY cid) FROM pragma_table_info('vista_ingredientes_arbol')"),
            "id,nombre,id_padre,nivel,ruta,id_raiz");
  // Levels start at 0 in a row without a parent, and the path and root id pass down: row 3 gets
  // level 2 and root 1. It is listed although its activo is 0, while the cycle of 4 and 5 does not
  // appear.
  EXPECT_EQ(c.filas("SELECT id, nombre, coalesce(id_padre, 'NULL'), nivel, ruta, id_raiz FROM vista_ingredientes_arbol ORDER BY id"),
            (Filas{{"1", "Harinas", "NULL", "0", "Harinas", "1"},
                   {"2", "Harina 000", "1", "1", "Harinas > Harina 000", "1"},
                   {"3", "Integral", "2", "2", "Harinas > Harina 000 > Integral", "1"}}));
  // Removes the five ingredients, which would break the row counts of FilasIniciales if the tests
  // ran in another order.
  EXPECT_EQ(c.ejecutar("ROLLBACK"), "");
}

}  // namespace
}  // namespace base
