/*
 * Runs both discount reports against a seeded database and compares the complete JSON text, so
 * order, number format and nulls are checked together. The fixture's helpers write sales, lines
 * and discount records separately, which lets a test build states such as a discount on an unpaid
 * sale or by a deleted user. One large scenario covers the totals under each selector, a second
 * covers the below-cost list, and the last covers errors.
 */
#include "caja/informes/descuentos.h"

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
using S = SelectorDescuentos;

class ReporteDescuentos : public apoyo::ConPersonal {
 protected:
  // The shift is set by a separate UPDATE, so a sale can belong to any shift, open or closed,
  // whatever its date.
  int64_t venta(std::string_view fecha, int64_t id_turno, std::string_view estado = "pagada") {
    const int64_t v = b.venta(fecha, 1000, estado);
    b.sql("UPDATE ventas SET id_turno_caja = " + n(id_turno) + " WHERE id = " + n(v));
    return v;
  }
  // A line of the sale (0 none) listed at 1500 and charged `cobrado`.
  int64_t linea(int64_t id_venta, int64_t producto, int64_t cobrado = 1000, int64_t base = 1000,
                std::string_view vendido_por = "unidad", int64_t costo = 0) {
    // A base of 1000 is one "unidad", and the cost is in hundredths. The charged price is set
    // afterwards, on its own.
    const int64_t id = b.linea(b.pedido(sesion, "2025-03-10 15:00:00"), producto, base, std::string(vendido_por),
                               {{"id_venta", id_venta ? n(id_venta) : "NULL"},
                                {"precio_lista", "1500"},
                                {"costo_total_linea", n(costo)}});
    b.sql("UPDATE detalle_pedido SET precio_cobrado = " + n(cobrado) + " WHERE id = " + n(id));
    return id;
  }
  // Writes only the record and leaves the line's prices alone, so `cobrado` in linea() must
  // already be the price that results. The totals ignore `monto`; the below-cost list uses it.
  void descuento(int64_t id_detalle, std::string_view operacion, int64_t quien, int bajo_costo = 0,
                 std::string_view fecha = "2025-03-10 15:00:00", int64_t monto = 500, std::string_view motivo = "m") {
    b.sql("INSERT INTO descuentos_linea (id_detalle_pedido, operacion, monto, id_usuario, motivo, bajo_costo, fecha) "
          "VALUES (" + n(id_detalle) + ", '" + std::string(operacion) + "', " + n(monto) + ", " + n(quien) + ", " +
          lit(motivo) + ", " + n(bajo_costo) + ", " + lit(fecha) + ")");
  }
};

TEST_F(ReporteDescuentos, SoloCuentaElUltimoRegistroVigenteDeCadaLineaPagada) {
  // Asked while there is no open shift yet.
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::TurnoAbierto{}})), "[]");
  // The ids grow in this order, so the closed shift has the highest one: picking the newest open
  // shift must go by state as well as by id.
  const int64_t viejo = b.turno("abierto"), actual = b.turno("abierto"), cerrado = b.turno("cerrado");
  const int64_t pagada = venta("2025-03-10 15:00:00", actual);

  // Ana gave it, Beto changed it last: Beto's.
  const int64_t dos_veces = linea(pagada, pizza, 900);
  descuento(dos_veces, "aplicar", ana);
  descuento(dos_veces, "modificar", beto, 1);
  // With the next line, Ana's pizza group: 500 + 300 = 800 over two lines, one of them flagged.
  const int64_t de_ana = linea(pagada, pizza);
  descuento(de_ana, "aplicar", ana);
  const int64_t otra_de_ana = linea(pagada, pizza, 1200);
  descuento(otra_de_ana, "aplicar", ana, 1);
  descuento(linea(pagada, sopa), "aplicar", ana);
  // Given back its list price.
  const int64_t devuelta = linea(pagada, sopa, 1500);
  descuento(devuelta, "aplicar", beto);
  // Beto's removal is the line's latest record, yet what leaves it out is the charged price being
  // equal to the list price.
  descuento(devuelta, "eliminar", beto);
  // Not counted: an unpaid or cancelled sale, no sale, a user since deleted.
  descuento(linea(venta("2025-03-10 15:00:00", actual, "abierta"), pizza), "aplicar", ana);
  descuento(linea(venta("2025-03-10 15:00:00", actual, "cancelada"), pizza), "aplicar", ana);
  descuento(linea(0, pizza), "aplicar", ana);
  const int64_t ido = b.usuario("Ido", "mozo");
  descuento(linea(pagada, pizza), "aplicar", ido);
  // With foreign keys off, the record stays behind pointing to a user that is gone, and the inner
  // join on users then drops it.
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM usuarios WHERE id = " + n(ido));
  // Other shifts' sales.
  descuento(linea(venta("2025-02-01 15:00:00", viejo), sopa, 100), "aplicar", beto);
  descuento(linea(venta("2025-03-14 15:00:00", cerrado), sopa, 500), "aplicar", beto);

  // Largest first: 800, 600 (1500 - 900) and 500.
  const std::string del_turno =
      R"([{"id_usuario": )" + n(ana) + R"(, "usuario": "Ana", "id_producto": )" + n(pizza) +
      R"(, "nombre_plato": "Pizza", "lineas": 2, "monto_descuento": 800.0, "bajo_costo_cantidad": 1}, )"
      R"({"id_usuario": )" + n(beto) + R"(, "usuario": "Beto", "id_producto": )" + n(pizza) +
      R"(, "nombre_plato": "Pizza", "lineas": 1, "monto_descuento": 600.0, "bajo_costo_cantidad": 1}, )"
      R"({"id_usuario": )" + n(ana) + R"(, "usuario": "Ana", "id_producto": )" + n(sopa) +
      R"(, "nombre_plato": "Sopa", "lineas": 1, "monto_descuento": 500.0, "bajo_costo_cantidad": 0}])";
  // The newest of the two open shifts.
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::TurnoAbierto{}})), del_turno);
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::Turno{actual}})), del_turno);
  // The closed shift was the last one made, so the id after it belongs to none.
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::Turno{cerrado + 1}})), "[]");
  // A period of one day covers that whole day, both ends included.
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::Periodo{{2025, 3, 10}, {2025, 3, 10}}})), del_turno);

  // By dates the closed shift's sale of the 14th joins in; the old shift's
  // sale of 1 February is 42 days old.
  const std::string sopa_de_beto = R"({"id_usuario": )" + n(beto) + R"(, "usuario": "Beto", "id_producto": )" +
                                   n(sopa) + R"(, "nombre_plato": "Sopa", "lineas": 1, "monto_descuento": 1000.0, )"
                                   R"("bajo_costo_cantidad": 0})";
  // Seven days ending on 15 March start on the 9th, so the sales of the 10th and the 14th both
  // fall inside.
  const auto semana = reporte_descuentos(b.ruta(), {S::Dias{7}});
  ASSERT_TRUE(semana) << semana.error();
  // Beto's 1000 (1500 - 500) comes first; substr(1) drops the opening bracket of the shift's list
  // so the two can be joined.
  EXPECT_EQ(js(*semana), "[" + sopa_de_beto + ", " + del_turno.substr(1));
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::Periodo{{2025, 2, 1}, {2025, 2, 1}}})),
            R"([{"id_usuario": )" + n(beto) + R"(, "usuario": "Beto", "id_producto": )" + n(sopa) +
                R"(, "nombre_plato": "Sopa", "lineas": 1, "monto_descuento": 1400.0, "bajo_costo_cantidad": 0}])");
  // One day means today alone, and nothing was sold on the 15th.
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::Dias{1}})), "[]");

  // No open shift left.
  b.sql("UPDATE turnos_caja SET estado = 'cerrado'");
  EXPECT_EQ(js(*reporte_descuentos(b.ruta(), {S::TurnoAbierto{}})), "[]");
}

TEST_F(ReporteDescuentos, BajoCostoListaCadaRegistroMarcadoDelMasNuevo) {
  const int64_t t = b.turno("abierto");
  const int64_t v = venta("2025-03-10 15:00:00", t);
  // 250000 base units sold by "kg" are 0.25, and a cost of 123456 is shown as 1234.56.
  const int64_t kilo = linea(v, pizza, 1000, 250000, "kg", 123456);
  descuento(kilo, "aplicar", ana, 1, "2025-03-10 15:00:00", 700, "amigo");
  // Removals are listed too when flagged. With monto 0 the applied price is the full 1500, and
  // 1500 x 0.25 = 375.
  descuento(kilo, "eliminar", ana, 1, "2025-03-11 15:00:00", 0, "");
  descuento(kilo, "aplicar", ana, 0, "2025-03-12 15:00:00");  // not flagged
  const int64_t ido = b.usuario("Ido", "mozo");
  const int64_t unidad = linea(v, sopa, 1000, 2000, "unidad", 50);
  descuento(unidad, "aplicar", ido, 1, "2025-03-10 15:00:00", 1500, "cortesía");  // same second: the larger id first
  // Unlike in the totals, the record stays in the list and persona becomes null.
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM usuarios WHERE id = " + n(ido));
  descuento(unidad, "aplicar", ana, 1, "2025-01-10 15:00:00");  // before the 30 days

  auto r = descuentos_para_bandeja(b.ruta(), std::nullopt, std::nullopt, 30);
  ASSERT_TRUE(r) << r.error();
  // Three of the five records: one is not flagged and one is from January. The list price prints
  // as the stored integer, while rounded prices print as reals.
  EXPECT_EQ(js(*r),
            R"([{"hora": "2025-03-11 15:00:00", "persona": "Ana", "producto": "Pizza", "id_detalle": )" + n(kilo) +
                R"(, "precio_lista": 1500, "precio_aplicado": 1500.0, "motivo": null, "cantidad": 0.25, )"
                R"("total_aplicado": 375.0, "costo_linea": 1234.56}, )"
                R"({"hora": "2025-03-10 15:00:00", "persona": null, "producto": "Sopa", "id_detalle": )" + n(unidad) +
                R"(, "precio_lista": 1500, "precio_aplicado": 0.0, "motivo": "cortesía", "cantidad": 2.0, )"
                R"("total_aplicado": 0.0, "costo_linea": 0.5}, )"
                R"({"hora": "2025-03-10 15:00:00", "persona": "Ana", "producto": "Pizza", "id_detalle": )" + n(kilo) +
                R"(, "precio_lista": 1500, "precio_aplicado": 800.0, "motivo": "amigo", "cantidad": 0.25, )"
                R"("total_aplicado": 200.0, "costo_linea": 1234.56}])");
  // The dates win over the 30 days, so the January record is now the only one.
  r = descuentos_para_bandeja(b.ruta(), Fecha{2025, 1, 10}, Fecha{2025, 1, 10}, 30);
  ASSERT_TRUE(r) << r.error();
  ASSERT_TRUE(r->si_lista());
  EXPECT_EQ(r->si_lista()->size(), 1u);
}

TEST_F(ReporteDescuentos, Errores) {
  // Days in reverse order and a span of 400 days are both refused as bad values, not answered with
  // an empty list.
  for (const S& s : {S{S::Periodo{{2025, 3, 12}, {2025, 3, 11}}}, S{S::Dias{400}}}) {
    const auto r = reporte_descuentos(b.ruta(), s);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << r.error();
  }
  const auto r = descuentos_para_bandeja(b.ruta(), Fecha{2025, 3, 12}, Fecha{2025, 3, 11}, 30);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, ErrorNegocio::Clase::Valor) << r.error();

  // Without an open shift, TurnoAbierto would answer [] before reaching the dropped table, and its
  // case below would not fail.
  b.turno("abierto");
  b.sql("DROP TABLE descuentos_linea");
  // Shift 1 need not hold any sales: the statement fails because its table is gone, whichever
  // selector leads to it.
  for (const S& s : {S{S::TurnoAbierto{}}, S{S::Turno{1}}, S{S::Dias{7}}}) {
    const auto f = reporte_descuentos(b.ruta(), s);
    ASSERT_FALSE(f);
    EXPECT_EQ(f.error().clase, ErrorNegocio::Clase::Interno) << f.error();
  }
  EXPECT_FALSE(descuentos_para_bandeja(b.ruta(), std::nullopt, std::nullopt, 30));
}

}  // namespace
}  // namespace caja::informes
