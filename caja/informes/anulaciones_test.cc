/*
 * Runs the cancellations report against a test database and compares the whole answer as JSON, so
 * that grouping, order, sums and reasons are checked together. The fixture's helpers plant
 * cancelled lines and proposals, each case calls reporte_anulaciones on the database's path, and
 * the last case provokes failures. Amounts are chosen so that the expected order follows from
 * either the sums or the cancellation times.
 */
#include "caja/informes/anulaciones.h"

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

class Anulaciones : public apoyo::ConPersonal {
 protected:
  // A line of `base` units cancelled at `fecha` by `quien` (0 nobody), at the
  // list price `lista` ("" none: the charged 1000 counts).
  int64_t cancelada(std::string_view fecha, int64_t quien, int64_t producto, std::string_view notas = "",
                    int64_t base = 1000, std::string_view vendido_por = "unidad", std::string_view lista = "5000") {
    // Every line gets an order of its own with the same fixed date; the report looks at
    // fecha_cancela alone. The column values are SQL expressions, hence the inner quotes of
    // 'cancelado' and the bare NULL.
    return b.linea(b.pedido(sesion, "2025-03-01 15:00:00"), producto, base, std::string(vendido_por),
                   {{"estado_linea", "'cancelado'"},
                    {"fecha_cancela", lit(fecha)},
                    {"id_usuario_cancela", quien ? n(quien) : "NULL"},
                    {"notas", lit(notas)},
                    {"precio_lista", lista.empty() ? "NULL" : std::string(lista)}});
  }
  // id_detalle is the id that cancelada returned. Only with estado "aprobada" does the report take
  // the person and the reason from here.
  void propuesta(int64_t id_detalle, int64_t quien, std::string_view estado, std::string_view motivo) {
    b.sql("INSERT INTO solicitudes_cancelacion (id_detalle, id_usuario, motivo, estado) VALUES (" + n(id_detalle) +
          ", " + n(quien) + ", '" + std::string(motivo) + "', '" + std::string(estado) + "')");
  }
};

TEST_F(Anulaciones, AgrupaPorPersonaPlatoYUnidadConSusMotivos) {
  cancelada("2025-03-10 15:00:00", ana, pizza, "CANCELADO: fría");
  // The text after the last "CANCELADO: " is " fría ", which is trimmed and so repeats the first
  // line's reason: the group counts three lines but lists two reasons.
  cancelada("2025-03-10 15:30:00", ana, pizza, "sin sal CANCELADO: x CANCELADO:  fría ");
  cancelada("2025-03-10 16:00:00", ana, pizza, "CANCELADO: tardó");
  // 250000 base units are 0.25 kg, and with no list price the charged 1000 per kg gives 250.0.
  cancelada("2025-03-10 16:30:00", ana, pizza, "", 250000, "kg", "");  // another group: sold by weight
  // Nobody cancelled it and no proposal was approved.
  const int64_t huerfana = cancelada("2025-03-10 14:00:00", 0, sopa, "CANCELADO: se enfrió", 1000, "unidad", "");
  // A pending proposal must not lend its person or reason: the line stays under "Sin actor" with
  // the reason from its note.
  propuesta(huerfana, beto, "pendiente", "pendiente");
  // Beto's approved proposal names him, and its reason wins over the note's,
  // blanks and all.
  const int64_t propuesta_de_beto = cancelada("2025-03-10 17:00:00", 0, sopa, "CANCELADO: de la nota", 1000,
                                              "unidad", "");
  propuesta(propuesta_de_beto, beto, "aprobada", "  ");
  // Beto cancels this one himself, yet it joins the group of his approved proposal, since both
  // lines give the same person, dish and unit. The reasons join as "  ; otra".
  cancelada("2025-03-11 17:00:00", beto, sopa, "CANCELADO: otra", 1000, "unidad", "");
  // Two months before the others, so outside the 30 days; counted, it would raise Ana's pizzas to
  // 4.
  cancelada("2025-01-10 15:00:00", ana, pizza, "CANCELADO: antes del período");
  b.pedido_con_linea(sesion, "2025-03-10 15:00:00", pizza);  // not cancelled

  const auto r = reporte_anulaciones(b.ruta(), 30, std::nullopt, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // The amounts descend: 3 x 5000, 2 x 1000, 1000 and 250. Ana's pizza appears twice because the
  // unit is part of the key.
  EXPECT_EQ(js(*r),
            R"([{"id_usuario": )" + n(ana) + R"(, "actor": "Ana", "id_producto": )" + n(pizza) +
                R"(, "producto": "Pizza", "vendido_por": "unidad", "lineas": 3, "cantidad": 3.0, "monto": 15000.0, )"
                R"("motivos": "fría; tardó"}, )"
                R"({"id_usuario": )" + n(beto) + R"(, "actor": "Beto", "id_producto": )" + n(sopa) +
                R"(, "producto": "Sopa", "vendido_por": "unidad", "lineas": 2, "cantidad": 2.0, "monto": 2000.0, )"
                R"("motivos": "  ; otra"}, )"
                R"({"id_usuario": null, "actor": "Sin actor", "id_producto": )" + n(sopa) +
                R"(, "producto": "Sopa", "vendido_por": "unidad", "lineas": 1, "cantidad": 1.0, "monto": 1000.0, )"
                R"("motivos": "se enfrió"}, )"
                R"({"id_usuario": )" + n(ana) + R"(, "actor": "Ana", "id_producto": )" + n(pizza) +
                R"(, "producto": "Pizza", "vendido_por": "kg", "lineas": 1, "cantidad": 0.25, "monto": 250.0, )"
                R"("motivos": ""}])");
}

TEST_F(Anulaciones, MontosIgualesQuedanEnElOrdenDeSuPrimeraAnulacion) {
  // Planted first but cancelled second, at 15:00 against Ana's 14:00, so the expected order can
  // only come from the cancellation times. All three amounts are 5000.
  cancelada("2025-03-10 15:00:00", beto, sopa);
  cancelada("2025-03-10 14:00:00", ana, pizza);
  cancelada("2025-03-10 16:00:00", 0, pizza);
  // A canceller who no longer exists keeps the id and loses the name.
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM usuarios WHERE id = " + n(beto));
  const auto r = reporte_anulaciones(b.ruta(), 30, std::nullopt, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  // The tail shared by the three entries, which differ only in person and dish.
  const std::string resto =
      R"(, "vendido_por": "unidad", "lineas": 1, "cantidad": 1.0, "monto": 5000.0, "motivos": ""})";
  EXPECT_EQ(js(*r), R"([{"id_usuario": )" + n(ana) + R"(, "actor": "Ana", "id_producto": )" + n(pizza) +
                        R"(, "producto": "Pizza")" + resto + ", " + R"({"id_usuario": )" + n(beto) +
                        R"(, "actor": "Sin actor", "id_producto": )" + n(sopa) + R"(, "producto": "Sopa")" + resto +
                        ", " + R"({"id_usuario": null, "actor": "Sin actor", "id_producto": )" + n(pizza) +
                        R"(, "producto": "Pizza")" + resto + "]");

  // Given dates bound the period; a period without cancellations is [].
  EXPECT_EQ(js(*reporte_anulaciones(b.ruta(), 30, Fecha{2025, 3, 11}, Fecha{2025, 3, 15})), "[]");
  // One day back does not reach the cancellations of 10 March.
  EXPECT_EQ(js(*reporte_anulaciones(b.ruta(), 1, std::nullopt, std::nullopt)), "[]");
}

TEST_F(Anulaciones, Errores) {
  // A start after the end is an error of the caller's values, class Valor.
  auto r = reporte_anulaciones(b.ruta(), 30, Fecha{2025, 3, 12}, Fecha{2025, 3, 11});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << r.error();
  // Without the table the query itself cannot run, which must come back as Interno and not as an
  // empty report.
  b.sql("DROP TABLE solicitudes_cancelacion");
  r = reporte_anulaciones(b.ruta(), 30, std::nullopt, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Interno) << r.error();
}

}  // namespace
}  // namespace caja::informes
