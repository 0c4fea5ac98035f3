/*
 * Exercises the schema's triggers, the check for them and both wipes against a database with
 * planted summaries. The fixture plants three days and two months with their details, then reads
 * back what is left as one short string. Most tests compare that string before and after a write
 * or a wipe, so a partly deleted day or month shows up as well as a missing one.
 */
#include "caja/precalculo/triggers.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/py/sentencias.h"

namespace caja::precalculo {
namespace {

using apoyo::BaseResumida;

// Must match the notice text in triggers.cc letter by letter.
constexpr const char* kAvisoFaltan =
    "faltan triggers trg_resumen_*: el resumen se borró y los informes van en vivo hasta que vuelvan";

class Triggers : public ::testing::Test {
 protected:
  BaseResumida b;

  // Days 2024-04-30, 2024-05-10 and 2024-05-11 and the months 2024-04 and
  // 2024-05 summarised, each with a row in every detail table.
  void resumir() {
    for (const char* d : {"2024-04-30", "2024-05-10", "2024-05-11"}) b.dia(d);
    for (const char* m : {"2024-04", "2024-05"}) b.mes(m);
    for (const char* p : {"dia", "mes"}) {
      // The period name serves as table suffix and as key column: for "dia" the first statement
      // fills resumen_dia_plato with one row for each row of resumen_dia.
      const std::string t = std::string("resumen_") + p, k = p;
      b.sql("INSERT INTO " + t + "_plato SELECT " + k + ", 1, 'unidad', 0, 1, 1000, 45000, 100 FROM " + t + ";" +
            "INSERT INTO " + t + "_nombre SELECT " + k + ", 1, '2024-05-10 15:00:00', 1, NULL FROM " + t + ";" +
            "INSERT INTO " + t + "_turno SELECT " + k + ", 0, 1, 4500000 FROM " + t + ";" + "INSERT INTO " + t +
            "_mov SELECT " + k + ", 1, 'venta', 1, -1000 FROM " + t);
    }
  }

  // "days | months" that keep all their rows; a day or month that kept only
  // some of its five kinds of rows shows as "roto".
  // On `c`, to see a transaction's own writes.
  static std::string quedan(const nucleo::Conexion& c) {
    // Lists a table's keys in order. An empty table gives an empty string, because coalesce
    // replaces the NULL of group_concat, and a failed query gives its message in angle brackets,
    // so it shows in the comparison.
    const auto claves = [&](const std::string& tabla, const std::string& clave) {
      const auto v = py::consultar_escalar(
          c, "SELECT coalesce(group_concat(" + clave + ", ',' ORDER BY " + clave + "), '') FROM " + tabla, {});
      return v ? py::celda_a_str(*v) : "<" + v.error().mensaje + ">";
    };
    std::string listas[2];
    // Each planted key has one row in each detail table, so an intact detail table lists exactly
    // the keys of its parent.
    for (int i = 0; i < 2; ++i) {
      const std::string p = i == 0 ? "dia" : "mes", t = "resumen_" + p;
      listas[i] = claves(t, p);
      for (const char* hijo : {"_plato", "_nombre", "_turno", "_mov"})
        if (claves(t + hijo, p) != listas[i]) return "roto en " + t + hijo;
    }
    // With everything deleted this gives " | ".
    return listas[0] + " | " + listas[1];
  }
  // Opens a session of its own, so it sees only what has been committed.
  std::string quedan() const {
    auto s = b.sesion();
    return quedan(s.conexion);
  }
};

TEST_F(Triggers, UnaEscrituraBorraElDiaYElMesQueTocaYNadaMas) {
  // Live rows first: the triggers would delete summaries planted before them.
  const int64_t venta = b.venta("2024-05-10 15:00:00", 45000);  // 11:00 local on the 10th
  b.linea(venta, 1, 1000, "unidad", 45000, 100);
  const int64_t otra = b.venta("2024-04-30 15:00:00", 8000);
  b.venta("2024-07-15 13:00:00", 8000);  // today
  resumir();
  const std::string todo = "2024-04-30,2024-05-10,2024-05-11 | 2024-04,2024-05";
  ASSERT_EQ(quedan(), todo);

  // Each case pairs a write with what must remain after it. Times are stored in UTC, four hours
  // ahead of local: 03:59:59 on the 11th is 23:59:59 on the 10th, so that insert deletes the 10th
  // and May but keeps the 11th. The price update names no sale, yet the only line planted belongs
  // to the sale of the 10th.
  const struct {
    std::string escritura;
    std::string quedan;
  } casos[] = {
      {"UPDATE ventas SET estado = 'cancelada' WHERE id = " + std::to_string(venta), "2024-04-30,2024-05-11 | 2024-04"},
      {"UPDATE ventas SET metodo_pago = 'tarjeta', fecha_local = '2024-05-10 11:00:00' WHERE id = " +
           std::to_string(venta),
       todo},
      {"UPDATE detalle_ventas SET notas = 'sin sal'", todo},
      {"UPDATE detalle_ventas SET precio_cobrado = 40000", "2024-04-30,2024-05-11 | 2024-04"},
      {"INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (1, 'merma', 5, "
       "'2024-05-11 12:00:00')",
       "2024-04-30,2024-05-10 | 2024-04"},
      // The end of the 10th (local midnight, 04:00 UTC) is the 11th.
      {"INSERT INTO ventas (fecha_venta) VALUES ('" + apoyo::medianoche("2024-05-11") + "')",
       "2024-04-30,2024-05-10 | 2024-04"},
      {"INSERT INTO ventas (fecha_venta) VALUES ('2024-05-11 03:59:59')", "2024-04-30,2024-05-11 | 2024-04"},
      // From a day of April to a day of May: both days and both months.
      {"UPDATE ventas SET fecha_venta = '2024-05-11 15:00:00' WHERE id = " + std::to_string(otra), "2024-05-10 | "},
      {"INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
       "costo_total_linea) VALUES (" + std::to_string(otra) + ", 3, 1000, 'unidad', 8000, 0)",
       "2024-05-10,2024-05-11 | 2024-05"},
      {"DELETE FROM ventas WHERE id = " + std::to_string(venta), "2024-04-30,2024-05-11 | 2024-04"},
      // Today is never summarised: recording a sale of today touches nothing.
      {"INSERT INTO ventas (fecha_venta, total) VALUES ('2024-07-15 14:00:00', 9000)", todo},
  };
  auto s = b.sesion();
  for (const auto& caso : casos) {
    // The write stays uncommitted and is read back on the same connection; the rollback then
    // restores every summary for the next case.
    ASSERT_TRUE(s.conexion.ejecutar_lote("BEGIN IMMEDIATE; " + caso.escritura)) << caso.escritura;
    EXPECT_EQ(quedan(s.conexion), caso.quedan) << caso.escritura;
    ASSERT_TRUE(s.conexion.ejecutar_lote("ROLLBACK"));
  }
  EXPECT_EQ(quedan(), todo);
}

TEST_F(Triggers, LaRevisionPideLosNueve) {
  auto s = b.sesion();
  // The fallback is the opposite of the expected answer, so a call that fails cannot pass as a
  // success.
  EXPECT_EQ(triggers_completos(s).valor_o(false), true);
  // Matches the name pattern of the query but is not one of the nine, so it must not alter the
  // answer.
  b.sql("CREATE TRIGGER trg_resumen_x AFTER INSERT ON ventas BEGIN SELECT 1; END");
  EXPECT_EQ(triggers_completos(s).valor_o(false), true);
  for (const char* tabla : {"ventas", "detalle_ventas", "movimientos_inventario"})
    for (const char* op : {"ins", "upd", "del"}) {
      const std::string nombre = std::string("trg_resumen_") + tabla + "_" + op;
      // Keeps the CREATE statement so that the trigger can be put back before the next one is
      // dropped.
      const std::string sql = b.texto("SELECT sql FROM sqlite_master WHERE name = '" + nombre + "'");
      b.sql("DROP TRIGGER " + nombre);
      // The session is the same throughout, so this also proves that the answer remembered on it
      // is discarded when the schema changes.
      EXPECT_EQ(triggers_completos(s).valor_o(true), false) << nombre;
      b.sql(sql);
    }
  EXPECT_EQ(triggers_completos(s).valor_o(false), true);
}

TEST_F(Triggers, SinTriggersSeBorraTodoUnaVezConUnAviso) {
  resumir();
  // The earlier notice must survive the wipe, and a single missing trigger must be enough to cause
  // it.
  b.sql("INSERT INTO resumen_avisos (periodo, detalle) VALUES ('2024-05', 'anterior');"
        "DROP TRIGGER trg_resumen_ventas_upd");
  // The first pass wipes and adds the notice; the second finds both parent tables empty and writes
  // nothing, so the expected text is the same for both.
  for (int vez = 0; vez < 2; ++vez) {
    auto s = b.sesion();
    ASSERT_EQ(triggers_completos(s).valor_o(true), false);
    ASSERT_TRUE(borrar_por_triggers_faltantes(s));
    // Commits the wipe, which the checks below read from outside this session.
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s), true));
    EXPECT_EQ(quedan(), " | ") << vez;
    EXPECT_EQ(b.texto("SELECT group_concat(periodo || ': ' || detalle, '; ' ORDER BY id) FROM resumen_avisos"),
              std::string("2024-05: anterior; todo: ") + kAvisoFaltan)
        << vez;
  }
}

TEST_F(Triggers, ElBorradoDeLaRestauracionNoAvisa) {
  // Runs before resumir has planted anything: having nothing to delete is a success too.
  ASSERT_TRUE(borrar_resumenes(b.ruta()));
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_avisos"), 0);
  resumir();
  ASSERT_TRUE(borrar_resumenes(b.ruta()));
  EXPECT_EQ(quedan(), " | ");
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_avisos"), 0);
}

TEST_F(Triggers, UnBorradoQueFallaDejaTodoComoEstaba) {
  // The rows are needed for the failure: a row trigger does not fire on an empty table, so without
  // planted months the last delete would succeed.
  resumir();
  // The last of the ten deletes fails.
  b.sql("CREATE TRIGGER prueba_no_borrar BEFORE DELETE ON resumen_mes BEGIN SELECT RAISE(ABORT, 'no se borra'); END");
  const std::string todo = quedan();

  // ABORT undoes only the statement that failed; the nine deletes before it are undone by the
  // rollback when the connection is closed.
  const auto r = borrar_resumenes(b.ruta());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), nucleo::ErrorNegocio::Interno("no se borra"));
  EXPECT_EQ(quedan(), todo);

  // Here the session belongs to the test, which must close it with false before reading the tables
  // back.
  auto s = b.sesion();
  const auto w = borrar_por_triggers_faltantes(s);
  ASSERT_FALSE(w);
  EXPECT_EQ(w.error(), nucleo::ErrorNegocio::Interno("no se borra"));
  (void)nucleo::cerrar_conexion(std::move(s), false);
  EXPECT_EQ(quedan(), todo);
  // The notice is inserted after the deletes, so a failed delete returns before reaching it.
  EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_avisos"), 0);
}

}  // namespace
}  // namespace caja::precalculo
