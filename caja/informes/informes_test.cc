#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"
#include "caja/informes/margenes.h"
#include "caja/informes/resumen.h"
#include "caja/informes/ventas_dia.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::informes {
namespace {

using mesas::apoyo::BaseDeMesas;
using puro::tiempo::Fecha;
using puro::tiempo::HoraFijaDelHilo;

// 15 March 2025, 12:00 in Paraguay (UTC-3).
// The answer in its key order, as json.dumps writes it.
std::string js(const nucleo::ValorRespuesta& v) { return valor_a_json(v); }

HoraFijaDelHilo mediodia() { return HoraFijaDelHilo({{2025, 3, 15}, 15 * 3600, 0}); }

class Informes : public ::testing::Test {
 protected:
  BaseDeMesas b;
  void sql(const std::string& s) { ASSERT_EQ(b.ejecutar(s), "") << s; }
  void venta(const std::string& fecha_utc, int64_t total, const std::string& estado = "pagada") {
    sql("INSERT INTO ventas (fecha_venta, total, estado) VALUES ('" + fecha_utc + "', " + std::to_string(total) +
        ", '" + estado + "')");
  }
  // A summary row of the day (the bounds matter only to the triggers).
  void resumido(const std::string& dia, int64_t cobros, int64_t total_cent, int desconfiado = 0) {
    sql("INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, lineas, "
        "cmv_cent, movimientos, desconfiado) VALUES ('" + dia + "', '" + dia + " 03:00:00', '" + dia +
        " 03:00:01', " + std::to_string(cobros) + ", " + std::to_string(total_cent) + ", 0, 0, 0, 0, 0, " +
        std::to_string(desconfiado) + ")");
  }
};

TEST_F(Informes, VentasPorDiaTomaLosResumenesConfiablesDeMesesPasadosYElRestoEnVivo) {
  const auto hora = mediodia();
  venta("2025-02-13 15:00:00", 7000);
  venta("2025-02-15 02:59:59", 1500);  // 23:59:59 of the 14th in Paraguay
  venta("2025-02-15 03:00:00", 2500);  // 00:00:00 of the 15th
  venta("2025-02-15 12:00:00", 9999, "cancelada");
  venta("2025-03-02 15:00:00", 3000);
  resumido("2025-02-10", 3, 12345650);
  resumido("2025-02-11", 2, 12345600);
  resumido("2025-02-12", 0, 500);       // no charge: 0 whatever the total
  resumido("2025-02-13", 1, 999900, 1);  // doubtful: read live
  resumido("2025-03-02", 1, 100000);     // this month: always live

  auto r = ventas_por_dia(b.ruta(), {2025, 2, 10}, {2025, 2, 15});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r),
            R"([{"dia": "10/02", "total": 123456.5}, {"dia": "11/02", "total": 123456}, {"dia": "12/02", "total": 0}, )"
            R"({"dia": "13/02", "total": 7000}, {"dia": "14/02", "total": 1500}, {"dia": "15/02", "total": 2500}])");
  r = ventas_por_dia(b.ruta(), {2025, 3, 2}, {2025, 3, 2});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r), R"([{"dia": "02/03", "total": 3000}])");
  EXPECT_EQ(js(*ventas_por_dia(b.ruta(), {2025, 3, 3}, {2025, 3, 2})), "[]");
  EXPECT_EQ(js(*ventas_por_dia(b.ruta(), {2024, 12, 30}, {2025, 1, 2})),
            R"([{"dia": "30/12", "total": 0}, {"dia": "31/12", "total": 0}, {"dia": "01/01", "total": 0}, )"
            R"({"dia": "02/01", "total": 0}])");

  // Without every summary trigger no summary is trusted.
  sql("DROP TRIGGER trg_resumen_ventas_del");
  r = ventas_por_dia(b.ruta(), {2025, 2, 10}, {2025, 2, 11});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(js(*r), R"([{"dia": "10/02", "total": 0}, {"dia": "11/02", "total": 0}])");
}

// Paraguay's clock went back at midnight of 24 March 2024: 23 March ran 25
// hours, to 04:00 UTC, and its last hour repeated 23:00 to 24:00 at -04.
TEST(VentasPorDia, ElDiaDeVeinticincoHorasIgualEnVivoQueResumido) {
  const auto hora = mediodia();
  apoyo::BaseDeInformes b;
  b.venta("2024-03-24 02:59:59", 1000);  // 23:59:59 of the 23rd, the first time
  b.venta("2024-03-24 03:30:00", 5000);  // 23:30 of the 23rd, the second time
  b.venta("2024-03-24 04:00:00", 700);   // 00:00 of the 24th
  EXPECT_EQ(apoyo::igual_con_y_sin_resumen(b,
                                           [&] {
                                             auto r = ventas_por_dia(b.ruta(), {2024, 3, 22}, {2024, 3, 24});
                                             return r ? js(*r) : nucleo::forma_diagnostica(r.error());
                                           }),
            R"([{"dia": "22/03", "total": 0}, {"dia": "23/03", "total": 6000}, {"dia": "24/03", "total": 700}])");
}

TEST_F(Informes, MargenesSospechososPorPlato) {
  const auto hora = mediodia();
  // Income 10,000 for each dish; frozen costs in hundredths.
  const std::pair<const char*, int64_t> platos[] = {
      {"Sin receta", 0}, {"Justo alto", 100000}, {"Justo bajo", 900000}, {"Normal", 500000}, {"A perdida", 1200000}};
  venta("2025-03-10 15:00:00", 50000);
  venta("2025-03-10 16:00:00", 10000, "cancelada");
  int id = 1;
  for (const auto& [nombre, costo] : platos) {
    sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (" + std::to_string(id) + ", '" + nombre +
        "', 10000)");
    sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
        "costo_total_linea, importe) VALUES (1, " + std::to_string(id) + ", 1000, 'unidad', 10000, " +
        std::to_string(costo) + ", 10000)");
    ++id;
  }
  // A cancelled sale would pull "Normal" below 10 %.
  sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
      "costo_total_linea, importe) VALUES (2, 4, 1000, 'unidad', 10000, 5000000, 10000)");

  auto r = margenes_sospechosos(b.ruta(), 30, std::nullopt, std::nullopt);
  ASSERT_TRUE(r) << r.error();
  std::string visto;
  for (const auto& fila : *r) {
    visto += js(mesas::apoyo::clave(fila, "nombre_plato")) + " " + js(mesas::apoyo::clave(fila, "alerta")).substr(1, 11) +
             " " + js(mesas::apoyo::clave(fila, "margen")) + " " + js(mesas::apoyo::clave(fila, "margen_pct")) + "\n";
  }
  EXPECT_EQ(visto,
            "\"Sin receta\" margen alto 10000.0 100.0\n"
            "\"Justo alto\" margen alto 9000.0 90.0\n"
            "\"Justo bajo\" margen bajo 1000.0 10.0\n"
            "\"A perdida\" margen bajo -2000.0 -20.0\n");
  ASSERT_FALSE(r->empty());
  EXPECT_EQ(js((*r)[0]),
            "{\"id\": 1, \"nombre_plato\": \"Sin receta\", \"vendido_por\": \"unidad\", \"unidades\": 1.0, "
            "\"ingresos_brutos\": 10000.0, \"costo_materiales\": 0.0, \"lineas_receta\": 0, \"alerta\": \"margen alto "
            "(¿receta incompleta o vacía?)\", \"margen\": 10000.0, \"margen_pct\": 100.0}");
  // Outside the period nothing is listed; a period beyond 366 days is refused.
  EXPECT_TRUE(margenes_sospechosos(b.ruta(), 30, Fecha{2025, 1, 1}, Fecha{2025, 1, 31})->empty());
  EXPECT_FALSE(margenes_sospechosos(b.ruta(), 30, Fecha{2023, 1, 1}, Fecha{2025, 1, 31}));
}

TEST_F(Informes, ResumenDelNegocioAhora) {
  const auto hora = mediodia();
  venta("2025-03-15 02:30:00", 4000);  // 23:30 of yesterday in Paraguay
  venta("2025-03-15 03:05:00", 6000);  // 00:05 today
  venta("2025-03-15 14:00:00", 1500);
  venta("2025-03-15 14:30:00", 800, "cancelada");
  sql("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Lomito', 1000)");
  sql("INSERT INTO sesiones_mesa (id, mesa, estado) VALUES (1, '1', 'abierta'), (2, '2', 'abierta'), "
      "(3, '3', 'cerrada')");
  // Session 1: three owed lines of an order placed 25 minutes ago count once;
  // session 2's order is 19 minutes old.
  const int64_t viejo = b.pedido(1, "2025-03-15 14:35:00");
  for (int i = 0; i < 3; ++i) b.linea(viejo, 1, 1000);
  b.linea(b.pedido(2, "2025-03-15 14:41:00"), 1, 1000);

  auto r = resumen_admin(b.ruta());
  ASSERT_TRUE(r) << r.error();
  const std::string incompletos = js(mesas::apoyo::clave(*r, "ingredientes_incompletos"));
  const std::string sin_margenes =
      R"({"ventas_hoy": 7500, "ventas_cantidad": 2, "cuentas_demoradas": 1, "mesas_abiertas": 2, "stock_critico": 0, )"
      R"("ingredientes_incompletos": )" + incompletos;
  EXPECT_EQ(js(*r), sin_margenes + R"(, "margenes_sospechosos": 0})");
  quitar_margenes_sospechosos(*r);
  EXPECT_EQ(js(*r), sin_margenes + "}");
}

}  // namespace
}  // namespace caja::informes
