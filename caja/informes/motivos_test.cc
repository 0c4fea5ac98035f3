/*
 * Exercises the reasons log against a real database filled by the fixture's small insert helpers.
 * One test mixes rows that must appear with near misses of each filter and compares the complete
 * output text; the other checks that a failure yields an error and never a partial list. Rows are
 * inserted with explicit dates, and the steps within each test build on the database left by the
 * earlier ones.
 */
#include "caja/informes/motivos.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::js;
using apoyo::lit;
using mesas::apoyo::n;
using nucleo::ErrorNegocio;
using puro::tiempo::Fecha;

// The helpers write straight to the tables, so a test can create states such as a blank reason or
// a cancellation without a user. Those returning an id give the value expected later inside
// referencia.
class Motivos : public apoyo::ConPersonal {
 protected:
  // A line that is not cancelled, used to hang proposals, discounts and no-refunds on without
  // adding a cancellation entry of its own.
  int64_t linea() { return b.pedido_con_linea(sesion, "2025-03-01 15:00:00", pizza); }
  // A line cancelled at `fecha` by `quien` (0 nobody) with that note.
  int64_t cancelada(std::string_view fecha, int64_t quien, std::string_view notas) {
    // With quien 0 both the user and the role become NULL, which the query's IS NOT NULL condition
    // on the user leaves out.
    return b.pedido_con_linea(sesion, "2025-03-01 15:00:00", pizza,
                              {{"estado_linea", "'cancelado'"},
                               {"fecha_cancela", lit(fecha)},
                               {"id_usuario_cancela", quien ? n(quien) : "NULL"},
                               {"rol_cancela", quien ? "'mozo'" : "NULL"},
                               {"notas", lit(notas)}});
  }
  // A line has one pending proposal at most; the log lists every state.
  void propuesta(int64_t id_detalle, std::string_view fecha, std::string_view motivo,
                 std::string_view estado = "rechazada") {
    b.sql("INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, fecha_creacion, rol, estado) VALUES (" +
          n(id_detalle) + ", " + n(ana) + ", '" + std::string(motivo) + "', " + lit(fecha) + ", 'mozo', '" +
          std::string(estado) + "')");
  }
  // No role is written: the discounts query returns NULL for it, hence the "rol": null in the
  // expected entries.
  void descuento(int64_t id_detalle, std::string_view operacion, std::string_view fecha, int64_t quien,
                 std::string_view motivo) {
    b.sql("INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, fecha) VALUES (" +
          n(id_detalle) + ", '" + std::string(operacion) + "', 100, " + n(quien) + ", " + lit(motivo) + ", " +
          lit(fecha) + ")");
  }
  // Closing date, note and user are filled in even for an open shift, so only the condition on
  // estado can keep that shift out of the log.
  int64_t turno(std::string_view estado, std::string_view cierre, std::string_view nota) {
    return b.turno(estado, {{"fecha_cierre", lit(cierre)},
                            {"nota", lit(nota)},
                            {"id_usuario_cierra", n(beto)},
                            {"rol_cierra", "'cajero'"}});
  }
  // The idempotency key is 'k' plus the line's id, so different lines get different keys. The
  // shift has to be created first, since its id is stored in the row.
  void no_reintegro(int64_t id_detalle, int64_t id_turno, std::string_view fecha, std::string_view motivo) {
    b.sql("INSERT INTO no_reintegrados_item (id_detalle, cantidad_base, motivo, idempotency_key, id_turno_caja, "
          "id_usuario, rol, fecha) VALUES (" + n(id_detalle) + ", 1000, '" + std::string(motivo) + "', 'k" +
          n(id_detalle) + "', " + n(id_turno) + ", " + n(ana) + ", 'mozo', " + lit(fecha) + ")");
  }
};

// Seventeen rows go in and seven come out. Each of the other ten breaks one condition, so an extra
// entry in the output points to the filter that stopped working.
TEST_F(Motivos, JuntaLasCincoClasesDeLaMasNuevaALaMasVieja) {
  // Covers two rules at once: the text after the last mark wins over "primero", and the tab and
  // spaces around it are trimmed.
  const int64_t quemada = cancelada("2025-03-10 15:00:00", ana, "sin sal CANCELADO: primero CANCELADO: \t se quemó  ");
  // The next three cancellations must not appear: the first note has no mark, the second has only
  // spaces after it, and the third has a reason but no user.
  cancelada("2025-03-10 16:00:00", ana, "sin marca");
  cancelada("2025-03-10 17:00:00", ana, "CANCELADO:    ");
  cancelada("2025-03-10 18:00:00", 0, "CANCELADO: nadie la canceló");
  const int64_t otra = linea(), tercera = linea();
  propuesta(otra, "2025-03-11 15:00:00", "el cliente se fue", "pendiente");
  propuesta(otra, "2025-03-11 16:00:00", "   ");
  descuento(otra, "aplicar", "2025-03-10 15:00:00", beto, "cumpleaños");  // the same second as the cancellation
  // An empty and a blank reason are both left out, so "Cambió un descuento" is absent from the
  // expected text.
  descuento(otra, "modificar", "2025-03-12 15:00:00", beto, "");
  descuento(otra, "modificar", "2025-03-12 15:00:01", beto, "  ");
  descuento(tercera, "eliminar", "2025-03-12 16:00:00", beto, "era otra mesa");
  const int64_t cerrado = turno("cerrado", "2025-03-13 15:00:00", "faltó cambio");
  turno("cerrado", "2025-03-13 16:00:00", "  ");
  turno("cerrado", "2025-03-13 17:00:00", "");
  // The note and date would qualify; the open state alone excludes it.
  turno("abierto", "2025-03-13 18:00:00", "abierto con nota");
  no_reintegro(tercera, cerrado, "2025-03-09 15:00:00", "se cayó al piso");
  // The first second of the last 30 days counts, the one before it does not.
  propuesta(tercera, "2025-02-14 03:00:00", "justo");
  propuesta(tercera, "2025-02-14 02:59:59", "antes");

  const auto r = registro_de_motivos(b.ruta(), std::nullopt, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // Ends an entry about a line: the two braces close referencia and then the entry itself.
  const std::string pizza_en = R"(, "producto": "Pizza"}})";
  // Comparing the complete text also pins the key order and the tie at 2025-03-10 15:00:00, where
  // the cancellation comes before the discount although both hours are equal.
  EXPECT_EQ(js(*r),
            R"([{"accion": "Cerró la caja", "hora": "2025-03-13 15:00:00", "motivo": "faltó cambio", )"
            R"("persona": "Beto", "rol": "cajero", "origen": "cierre", "referencia": {"id_turno": )" + n(cerrado) +
                R"(}}, )"
            R"({"accion": "Quitó un descuento", "hora": "2025-03-12 16:00:00", "motivo": "era otra mesa", )"
            R"("persona": "Beto", "rol": null, "origen": "descuento", "referencia": {"id_detalle": )" + n(tercera) +
                pizza_en + ", " +
            R"({"accion": "Propuso cancelar una línea", "hora": "2025-03-11 15:00:00", "motivo": "el cliente se fue", )"
            R"("persona": "Ana", "rol": "mozo", "origen": "propuesta", "referencia": {"id_detalle": )" + n(otra) +
                pizza_en + ", " +
            R"({"accion": "Canceló una línea", "hora": "2025-03-10 15:00:00", "motivo": "se quemó", )"
            R"("persona": "Ana", "rol": "mozo", "origen": "cancelacion", "referencia": {"id_detalle": )" +
                n(quemada) + pizza_en + ", " +
            R"({"accion": "Aplicó un descuento", "hora": "2025-03-10 15:00:00", "motivo": "cumpleaños", )"
            R"("persona": "Beto", "rol": null, "origen": "descuento", "referencia": {"id_detalle": )" + n(otra) +
                pizza_en + ", " +
            R"({"accion": "No se reintegra", "hora": "2025-03-09 15:00:00", "motivo": "se cayó al piso", )"
            R"("persona": "Ana", "rol": "mozo", "origen": "no_reintegro", "referencia": {"id_detalle": )" +
                n(tercera) + pizza_en + ", " +
            R"({"accion": "Propuso cancelar una línea", "hora": "2025-02-14 03:00:00", "motivo": "justo", )"
            R"("persona": "Ana", "rol": "mozo", "origen": "propuesta", "referencia": {"id_detalle": )" + n(tercera) +
                pizza_en + "]");

  // Given dates bound the period instead; a deleted user leaves the entry
  // without a name.
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM usuarios WHERE id = " + n(beto));
  // The same date twice means that one whole day, so the closing of the 13th falls outside. The
  // discount by the deleted user survives because the query reaches usuarios through a LEFT JOIN.
  const auto dia = registro_de_motivos(b.ruta(), Fecha{2025, 3, 12}, Fecha{2025, 3, 12});
  ASSERT_TRUE(dia) << dia.error();
  EXPECT_EQ(js(*dia),
            R"([{"accion": "Quitó un descuento", "hora": "2025-03-12 16:00:00", "motivo": "era otra mesa", )"
            R"("persona": null, "rol": null, "origen": "descuento", "referencia": {"id_detalle": )" + n(tercera) +
                pizza_en + "]");
  // A period without rows gives an empty list, not an error.
  EXPECT_EQ(js(*registro_de_motivos(b.ruta(), Fecha{2025, 1, 1}, Fecha{2025, 1, 31})), "[]");
}

TEST_F(Motivos, FallaEnteroSinListaAMedias) {
  // A valid cancellation in the same period, gathered before the discounts, so a partial list
  // would have something to show.
  const int64_t l = cancelada("2025-03-10 15:00:00", ana, "CANCELADO: frío");
  // The column's CHECK keeps such a record out; one that got in anyway
  // fails the whole log.
  b.sql("PRAGMA ignore_check_constraints = ON; INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, "
        "id_usuario, motivo, fecha) VALUES (" + n(l) + ", 'x', 1, " + n(ana) + ", 'm', '2025-03-10 15:00:00')");
  auto r = registro_de_motivos(b.ruta(), std::nullopt, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Interno("KeyError: 'x'"));

  // The bad discount goes first, otherwise it could still be behind the failure. The dropped table
  // belongs to the fourth query, so three reads succeed before the error.
  b.sql("DELETE FROM descuentos_linea; DROP TABLE no_reintegrados_item");
  r = registro_de_motivos(b.ruta(), std::nullopt, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno);
  EXPECT_NE(r.error().mensaje.find("no_reintegrados_item"), std::string::npos) << r.error();

  // A period that cannot be resolved is refused before anything is read.
  r = registro_de_motivos(b.ruta(), Fecha{2025, 3, 12}, Fecha{2025, 3, 11});
  // The table is still missing, so reading would give Interno. Getting Valor proves that the
  // period is checked first.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << r.error();
}

}  // namespace
}  // namespace caja::informes
