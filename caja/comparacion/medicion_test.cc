#include "caja/comparacion/medicion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/precalculo/trabajo.h"

#include "caja/comparacion/apoyo_pruebas.h"

namespace caja::comparacion {
namespace {

using precalculo::apoyo::medianoche;

// "clave=valor" of every key, in key order, each value as JSON.
std::string mapa(const MedicionPeriodo& m) {
  std::string t;
  for (const auto& [clave, valor] : m.mapa)
    t += (t.empty() ? "" : " ") + clave + "=" + valor_a_json(numero_opcional_a_valor(valor));
  return t;
}

class Medicion : public apoyo::BaseDeJunio {
 protected:
  void compra(const std::string& fecha, int64_t ingrediente, int64_t base, int64_t valor_por_kg) const {
    b.sql("INSERT INTO compras (fecha_compra, total) VALUES ('" + fecha + "', 0)");
    b.sql("INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) "
          "VALUES ((SELECT max(id) FROM compras), " + std::to_string(ingrediente) + ", " + std::to_string(base) +
          ", " + std::to_string(valor_por_kg) + ", 1000000)");
  }
  MedicionPeriodo junio() {
    auto m = medir_periodo(b.ruta(), apoyo::junio_contra_mayo().a);
    EXPECT_TRUE(m) << m.error().mensaje;
    return m ? std::move(m).valor() : MedicionPeriodo{};
  }
};

TEST_F(Medicion, VentasCobrosTicketYCadaPlato) {
  // Milanesa: 30,000 for a cost of 10,000; Gaseosa given away.
  b.linea(b.venta("2024-06-03 15:00:00", 33000), 1, 1000, "unidad", 30000, 1000000);
  b.linea(b.venta("2024-06-04 15:00:00", 33000), 3, 1000, "unidad", 0, 50000);
  b.venta("2024-06-05 15:00:00", 34000);
  b.venta("2024-06-05 16:00:00", 99000, "cancelada");
  compra("2024-06-02 10:00:00", 2, 3000000, 1000001);  // 10,000.01 a kg
  compra("2024-05-02 10:00:00", 1, 1000000, 900000);   // in May
  const MedicionPeriodo m = junio();
  EXPECT_TRUE(m.hay_cobros);
  EXPECT_EQ(mapa(m),
            "cobros=3 margen:1=66.67 precio_compra:2=10000.01 ticket=33333 vendido:1=30000 vendido:3=0 ventas=100000");
}

TEST_F(Medicion, ElTicketRedondeaLaMitadAlPar) {
  b.venta("2024-06-03 15:00:00", 2);
  b.venta("2024-06-04 15:00:00", 3);
  EXPECT_EQ(mapa(junio()), "cobros=2 ticket=2 ventas=5");
}

TEST_F(Medicion, SinCobrosNoHayVentasPeroSiPreciosYDesvios) {
  b.sql("INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00');"
        "UPDATE ingredientes SET costo_valor = 100000, costo_por_base = 1000000;"
        "INSERT INTO conteos_sesion (id, estado, id_usuario_conteo) VALUES (1, 'aprobada', 1), (2, 'aprobada', 1);"
        "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
        "(1, 1, '2024-06-02 12:00:00', 5000000), (2, 1, '2024-06-20 12:00:00', 3000000)");
  compra("2024-06-02 10:00:00", 3, 1000000, 800000);
  const MedicionPeriodo m = junio();
  EXPECT_FALSE(m.hay_cobros);
  // Two kilos gone with nothing sold, at 1,000 a kilo, as the report values them.
  EXPECT_EQ(mapa(m), "desvio:1=2000.0 precio_compra:3=8000.0");
}

// Periods measured together against each measured alone, over a spring
// of sales summarised by the summary job and then disturbed: April's month
// row and 20 April distrusted, 14 May's day row gone (read live), nothing
// sold on 10 April nor from 20 to 22 May, July (the current month) live; a
// dish sold by weight; purchases whose price changes within the range, one
// of them at the very instant a period begins; two counts of flour in May.
class MedicionDeVarios : public Medicion {
 protected:
  MedicionDeVarios() {
    b.sql("UPDATE ingredientes SET costo_valor = 100000, costo_por_base = 1000000;"
          "INSERT INTO usuarios (id, nombre, rol, pin_hash, pin_salt) VALUES (1, 'Ana', 'admin', x'00', x'00');"
          "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 135) INSERT INTO ventas "
          "(fecha_venta, total, estado, metodo_pago) SELECT datetime('2024-03-01 15:00:00', '+' || i || ' days'), "
          "10000 + i * 37, CASE WHEN i % 11 = 4 THEN 'cancelada' ELSE 'pagada' END, 'efectivo' FROM n WHERE "
          "date('2024-03-01', '+' || i || ' days') NOT IN ('2024-04-10', '2024-05-20', '2024-05-21', '2024-05-22');"
          "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
          "costo_total_linea, importe) SELECT id, id % 3 + 1, CASE WHEN id % 3 = 1 THEN 750000 ELSE 1000 END, CASE "
          "WHEN id % 3 = 1 THEN 'kg' ELSE 'unidad' END, total, total * 31 + id, total FROM ventas;"
          "INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
          "costo_total_linea, importe) SELECT id, 3, 2000, 'unidad', 4001, 150000, 4001 FROM ventas WHERE id % 4 = 0;"
          "INSERT INTO conteos_sesion (id, estado, id_usuario_conteo) VALUES (1, 'aprobada', 1), (2, 'aprobada', 1);"
          "INSERT INTO conteos_linea (id_sesion, id_ingrediente, fecha_conteo, cantidad_aprobada_base) VALUES "
          "(1, 1, '2024-05-05 12:00:00', 5000000), (2, 1, '2024-05-25 12:00:00', 3500000)");
    compra("2024-04-15 10:00:00", 1, 3000000, 1000001);
    compra("2024-05-10 10:00:00", 1, 1000000, 1200000);
    compra("2024-05-10 11:00:00", 3, 2500000, 700000);
    compra(medianoche("2024-06-01"), 2, 1000000, 950000);  // the first instant of June
    compra("2024-06-03 10:00:00", 1, 2000000, 1100000);
    compra("2024-07-02 10:00:00", 2, 500000, 990000);
    EXPECT_TRUE(precalculo::completar_resumen(b.ruta(), precalculo::apoyo::kJulio.fecha));
    EXPECT_EQ(b.entero("SELECT count(*) FROM resumen_mes WHERE mes BETWEEN '2024-03' AND '2024-06'"), 4);
    b.sql("UPDATE resumen_mes SET desconfiado = 1 WHERE mes = '2024-04';"
          "UPDATE resumen_dia SET desconfiado = 1 WHERE dia = '2024-04-20';"
          "DELETE FROM resumen_dia WHERE dia = '2024-05-14'");
  }
  static PeriodoComparado de(std::string_view desde, std::string_view hasta) {
    const Fecha d = precalculo::apoyo::fecha(desde), h = precalculo::apoyo::fecha(hasta);
    return {puro::tiempo::dias_desde_epoca(h) - puro::tiempo::dias_desde_epoca(d) + 1, d, h};
  }
  // Each period's map and whether it had charges, or its error.
  static std::vector<std::string> textos(const Res<std::vector<MedicionPeriodo>>& r) {
    if (!r) return {"error: " + r.error().mensaje};
    std::vector<std::string> t;
    for (const MedicionPeriodo& m : *r) t.push_back((m.hay_cobros ? "con cobros: " : "sin cobros: ") + mapa(m));
    return t;
  }
  Res<std::vector<MedicionPeriodo>> de_a_uno(const std::vector<PeriodoComparado>& periodos) const {
    std::vector<MedicionPeriodo> r;
    for (const PeriodoComparado& p : periodos) r.push_back(PROBAR(medir_periodo(b.ruta(), p)));
    return r;
  }

  const std::vector<PeriodoComparado> periodos{
      de("2024-06-01", "2024-06-30"),  // a whole month
      de("2024-05-02", "2024-05-31"),  // with the live day and the days without sales
      de("2024-04-02", "2024-05-01"),  // across a month edge, April distrusted
      de("2024-03-01", "2024-03-31"),  // a whole month
      de("2024-03-15", "2024-04-14"),  // across a month edge, with the empty day
      de("2024-07-01", "2024-07-14"),  // the current month
      de("2024-06-30", "2024-07-02"),  // into the current month
      de("2024-04-10", "2024-04-10"),  // one day without sales
      de("2024-05-20", "2024-06-10"),  // overlapping two others
      de("2024-05-01", "2024-05-31"),  // a whole month, both counts inside
      de("2024-01-01", "2024-02-29"),  // nothing at all
  };
};

TEST_F(MedicionDeVarios, JuntosDaCadaMapaComoSolo) {
  const auto solos = textos(de_a_uno(periodos));
  ASSERT_EQ(solos.size(), periodos.size()) << solos.front();
  // The cases hold what they claim.
  EXPECT_NE(solos[9].find("desvio:1="), std::string::npos) << solos[9];
  EXPECT_NE(solos[0].find("precio_compra:2="), std::string::npos) << solos[0];
  EXPECT_EQ(solos[1].find("precio_compra:2="), std::string::npos) << solos[1];
  EXPECT_EQ(solos[7], "sin cobros: ");
  EXPECT_EQ(textos(medir_en_una_pasada(b.ruta(), periodos)), solos);
  EXPECT_EQ(textos(medir_periodos(b.ruta(), periodos)), solos);
  {
    // With the coverage kept for the request, half of it already worked out
    // for periods measured alone.
    const precalculo::UnaCoberturaPorPedido una_cobertura;
    EXPECT_EQ(textos(de_a_uno({periodos.begin(), periodos.begin() + 5})),
              std::vector<std::string>(solos.begin(), solos.begin() + 5));
    EXPECT_EQ(textos(medir_en_una_pasada(b.ruta(), periodos)), solos);
  }
  // In another order, and with a period asked twice.
  std::vector<PeriodoComparado> otros(periodos.rbegin(), periodos.rend());
  otros.push_back(periodos[2]);
  EXPECT_EQ(textos(medir_en_una_pasada(b.ruta(), otros)), textos(de_a_uno(otros)));
}

TEST_F(MedicionDeVarios, ElErrorEsElDelPrimerPeriodoQueFallaSolo) {
  // Units no sale can carry, in a day row of May and of March: March's
  // whole month is read from its month row, which does not see it.
  b.sql("INSERT INTO resumen_dia_plato (dia, id_producto, vendido_por, id_turno, lineas, base, ing, cos_cent) "
        "VALUES ('2024-05-08', 1, 'bolsa', 0, 1, 1, 1, 1), ('2024-03-20', 1, 'caja', 0, 1, 1, 1, 1)");
  const struct {
    std::vector<PeriodoComparado> periodos;
    std::string error;
  } casos[] = {
      {{periodos[3], periodos[4], periodos[1]}, "Unidad desconocida: 'caja'"},
      {{periodos[3], periodos[1], periodos[4]}, "Unidad desconocida: 'bolsa'"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(textos(de_a_uno(c.periodos)), std::vector<std::string>{"error: " + c.error});
    EXPECT_EQ(textos(medir_periodos(b.ruta(), c.periodos)), std::vector<std::string>{"error: " + c.error});
  }
  EXPECT_EQ(textos(medir_periodos(b.ruta(), {periodos[3], periodos[0]})),
            textos(de_a_uno({periodos[3], periodos[0]})));
}

TEST(ValorEnVentana, UnPlatoQueNoSeVendioValeCeroSiHuboCobros) {
  MedicionPeriodo con{{{"vendido:1", NumeroExacto::Int(500)}, {"ventas", NumeroExacto::Int(500)}}, true};
  const MedicionPeriodo sin{{{"precio_compra:2", NumeroExacto::Float(1.5)}}, false};
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(con, "vendido:1")), "500");
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(con, "vendido:2")), "0");
  EXPECT_EQ(valor_en_ventana(con, "margen:2"), std::nullopt);
  EXPECT_EQ(valor_en_ventana(sin, "vendido:2"), std::nullopt);
  EXPECT_EQ(valor_en_ventana(sin, "ventas"), std::nullopt);
  EXPECT_EQ(py::numero_a_texto(*valor_en_ventana(sin, "precio_compra:2")), "1.5");
}

}  // namespace
}  // namespace caja::comparacion
