/*
 * Checks the per-dish figures of platos.h against a small database whose expected results are
 * worked out by hand. The fixture fixes the clock, supplies the products and ingredients and
 * replaces the reader of the cut-off date; a test then inserts sales or purchases, calls a loader
 * over a session and compares exact fractions as text. The cases centre on what is easy to get
 * wrong: units that change after a sale, the two ends of a period, products since deleted, and
 * averages weighted by quantity.
 */
#include "caja/comparacion/platos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "caja/contabilidad/costos.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/apoyo_pruebas.h"
#include "caja/precalculo/ventas.h"
#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using precalculo::apoyo::medianoche;

// Expected values are written in lowest terms, with whole numbers over 1: 2,234 hundredths must
// read "1117/50", not "2234/100".
std::string t(const Fraccion& x) { return x.numerador().str() + "/" + x.denominador().str(); }

// Milanesa (1), Pollo (2) and Gaseosa (3); Harina and Carne by kg, Aceite
// by litro; the clock in July 2024.
class Platos : public ::testing::Test {
 protected:
  // The real-cost report reads the cut-off date: there is none.
  Platos() {
    contabilidad::costos::usar_lector_de_corte(
        [](const std::filesystem::path&) -> puro::Resultado<std::optional<Fecha>, std::string> { return std::nullopt; });
  }
  // Takes the constructor's reader out again, so that it does not stay installed for other
  // fixtures of the same process.
  ~Platos() override { contabilidad::costos::usar_lector_de_corte({}); }
  // Returns the id of the purchase just inserted, read as the highest one in the table, for
  // linea_de_compra to attach lines to.
  int64_t compra(const std::string& fecha) const {
    b.sql("INSERT INTO compras (fecha_compra, total) VALUES ('" + fecha + "', 0)");
    return b.entero("SELECT max(id) FROM compras");
  }
  // `valor` is in hundredths of a guaraní per `por_base` base units: 800000 per 1000000 is 8,000
  // Gs. for a kg.
  void linea_de_compra(int64_t id_compra, int64_t ingrediente, int64_t base, int64_t valor, int64_t por_base) const {
    b.sql("INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, precio_por_base) VALUES (" +
          std::to_string(id_compra) + ", " + std::to_string(ingrediente) + ", " + std::to_string(base) + ", " +
          std::to_string(valor) + ", " + std::to_string(por_base) + ")");
  }
  // Opens a session on every call, so a test can change the products between two calls and compare
  // the readings.
  Res<PlatosDelPeriodo> junio() {
    auto s = b.sesion();
    return leer_platos_del_periodo(s, medianoche("2024-06-01"), medianoche("2024-07-01"));
  }

  // Declared before the database because members are built in order: the clock is already fixed
  // while the database is set up, and is released after it is gone.
  puro::tiempo::HoraFijaDelHilo hora{precalculo::apoyo::kJulio};
  precalculo::apoyo::BaseResumida b;
};

TEST_F(Platos, SumaCadaPlatoEnLaUnidadEnQueSeVendio) {
  // Milanesa sold by kg and by the piece in June, sold by the piece since.
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1500000, "kg", 45000, 1234, "'Mila al peso'");
  b.linea(b.venta("2024-06-11 15:00:00", 30000), 1, 2000, "unidad", 30000, 1000, "'Mila'");
  // Changes only the product; the first line keeps the "kg" it was sold by, which is what makes
  // the two units differ below.
  b.sql("UPDATE productos SET vendido_por = 'unidad' WHERE id = 1");
  // Pollo without a description; Gaseosa out of the period; a sale not paid.
  b.linea(b.venta("2024-06-12 15:00:00", 30000), 2, 1000, "unidad", 30000, 0);
  // Neither Gaseosa line may count, one for its date and the other for its state; if either did,
  // the map would hold three products.
  b.linea(b.venta("2024-07-01 15:00:00", 8000), 3, 1000, "unidad", 8000, 0);
  b.linea(b.venta("2024-06-12 15:00:00", 8000, "cancelada"), 3, 1000, "unidad", 8000, 0);

  auto r = junio();
  ASSERT_TRUE(r) << r.error().mensaje;
  ASSERT_EQ(r->size(), 2u);
  const PlatoDelPeriodo& mila = r->at(1);
  // 1500000 / 1000000 + 2000 / 1000 = 1.5 + 2 = 3.5.
  EXPECT_EQ(t(mila.cantidad), "7/2");  // 1.5 kg and 2 pieces
  // Each quantity is taken to the current unit's base: 1.5 × 1000 + 2 × 1000 = 3500.
  EXPECT_EQ(t(mila.base), "3500/1");   // 1.5 kg count as 1.5 pieces
  EXPECT_EQ(t(mila.ingresos), "75000/1");
  // The lines' costs are stored in hundredths: (1234 + 1000) / 100 = 22.34.
  EXPECT_EQ(t(mila.costo), "1117/50");  // 22.34 Gs.
  EXPECT_EQ(mila.vendido_por, "unidad");
  EXPECT_EQ(valor_a_json(mila.nombre), "\"Mila\"");  // the last one sold
  EXPECT_EQ(valor_a_json(r->at(2).nombre), "\"Pollo\"");

  // The other way round: 1,500 base units by the piece of a dish now by kg.
  b.sql("UPDATE productos SET vendido_por = 'kg' WHERE id = 2");
  auto kg = junio();
  ASSERT_TRUE(kg);
  // The line still counts as one piece, 1000 / 1000; at the kg factor that one becomes 1 × 1000000
  // base units.
  EXPECT_EQ(t(kg->at(2).cantidad), "1/1");
  EXPECT_EQ(t(kg->at(2).base), "1000000/1");
}

TEST_F(Platos, SinNombresLasMismasCifrasYLasVentasQueLeyo) {
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1500000, "kg", 45000, 1234, "'Mila al peso'");
  b.linea(b.venta("2024-06-11 15:00:00", 30000), 1, 2000, "unidad", 30000, 1000, "'Mila'");
  b.linea(b.venta("2024-06-12 15:00:00", 30000), 2, 1000, "unidad", 30000, 0);
  auto con = junio();
  ASSERT_TRUE(con) << con.error().mensaje;
  auto s = b.sesion();
  std::vector<precalculo::VentaPlato> ventas;
  auto sin = leer_platos_del_periodo(s, medianoche("2024-06-01"), medianoche("2024-07-01"), &ventas, false);
  ASSERT_TRUE(sin) << sin.error().mensaje;
  ASSERT_EQ(sin->size(), con->size());
  for (const auto& [id, p] : *con) {
    const PlatoDelPeriodo& q = sin->at(id);
    EXPECT_EQ(t(q.cantidad), t(p.cantidad));
    EXPECT_EQ(t(q.base), t(p.base));
    EXPECT_EQ(t(q.ingresos), t(p.ingresos));
    EXPECT_EQ(t(q.costo), t(p.costo));
    EXPECT_EQ(q.vendido_por, p.vendido_por);
    EXPECT_EQ(valor_a_json(q.nombre), "null");
  }
  auto leidas = precalculo::ventas_por_plato(s, medianoche("2024-06-01"), medianoche("2024-07-01"));
  ASSERT_TRUE(leidas);
  EXPECT_EQ(ventas, *leidas);  // what a report of the same period can take instead of reading again
}

TEST_F(Platos, DejaFueraLoQueYaNoEstaEnLosProductos) {
  b.linea(b.venta("2024-06-10 15:00:00", 8000), 3, 1000, "unidad", 8000, 0);
  b.linea(b.venta("2024-06-10 16:00:00", 30000), 2, 1000, "unidad", 30000, 0);
  // With foreign keys enforced the sale line could block the delete or go with it; turned off, the
  // line stays behind without its product.
  b.sql("PRAGMA foreign_keys = OFF; DELETE FROM productos WHERE id = 3");
  auto r = junio();
  ASSERT_TRUE(r) << r.error().mensaje;
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ(r->begin()->first, 2);
}

TEST_F(Platos, PrecioMedioPesadoPorLoComprado) {
  // Harina: 10 kg at 8,000 Gs./kg and 30 kg at 9,000; Carne at 150 Gs. per
  // 1,000 base units (1,500 Gs./kg) on the first instant of the period;
  // Aceite bought on the instant the period ends.
  const int64_t c1 = compra(medianoche("2024-06-01")), c2 = compra("2024-06-20 12:00:00");
  // Weighted by kg: (10 × 8,000 + 30 × 9,000) / 40 = 8,750. A plain mean of the two prices would
  // give 8,500.
  linea_de_compra(c1, 1, 10000000, 800000, 1000000);
  linea_de_compra(c2, 1, 30000000, 900000, 1000000);
  // 150 hundredths per 1,000 base units is 1.5 Gs., and a kg has 1,000 times as many: 1,500 Gs.
  linea_de_compra(c1, 2, 2000000, 150, 1000);
  linea_de_compra(compra(medianoche("2024-07-01")), 3, 1000000, 500, 1000);
  auto s = b.sesion();
  auto r = precios_medios_de_compra(s, medianoche("2024-06-01"), medianoche("2024-07-01"));
  ASSERT_TRUE(r) << r.error().mensaje;
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(t(r->at(1)), "8750/1");
  EXPECT_EQ(t(r->at(2)), "1500/1");
}

TEST_F(Platos, CargaAmbosPeriodosConSuCostoReal) {
  b.linea(b.venta("2024-06-10 15:00:00", 45000), 1, 1000, "unidad", 45000, 0);
  b.linea(b.venta("2024-05-10 15:00:00", 30000), 2, 1000, "unidad", 30000, 0);
  ParametrosComparacion p;
  // The first number is the period's length in days with both dates included, 30 for June and 31
  // for May.
  p.a = {30, {2024, 6, 1}, {2024, 6, 30}};
  p.b = {31, {2024, 5, 1}, {2024, 5, 31}};
  auto d = cargar_platos_de_ambos_periodos(b.ruta(), p);
  ASSERT_TRUE(d) << d.error().mensaje;
  ASSERT_EQ(d->ventas_a.size(), 1u);
  EXPECT_EQ(t(d->ventas_a.at(1).ingresos), "45000/1");
  ASSERT_EQ(d->ventas_b.size(), 1u);
  EXPECT_EQ(t(d->ventas_b.at(2).ingresos), "30000/1");
  ASSERT_EQ(d->real_a.size(), 1u);
  EXPECT_EQ(valor_a_json(informes::valor_de_clave(d->real_a.at(1), "plato")), "\"Milanesa\"");
  ASSERT_EQ(d->real_b.size(), 1u);
  EXPECT_TRUE(d->real_b.count(2));

  auto s = b.sesion();
  auto rango = rango_utc_del_periodo(p.a);
  ASSERT_TRUE(rango);
  auto ingredientes = indice_de_costo_real(s, *rango, "ingredientes", "id_ingrediente");
  ASSERT_TRUE(ingredientes) << ingredientes.error().mensaje;
  // All three ingredients are listed although this test records no purchase.
  ASSERT_EQ(ingredientes->size(), 3u);
  for (const auto& [id, entrada] : *ingredientes)
    EXPECT_EQ(valor_a_json(informes::valor_de_clave(entrada, "id_ingrediente")), std::to_string(static_cast<int64_t>(id)));
  // A list name the report does not have gives an empty index, not an error.
  EXPECT_TRUE(indice_de_costo_real(s, *rango, "no_hay", "id")->empty());

  // Only B is inverted, so the failure must come through even though A is a good period.
  p.b = {2, {2024, 5, 3}, {2024, 5, 1}};
  auto mal = cargar_platos_de_ambos_periodos(b.ruta(), p);
  ASSERT_FALSE(mal);
  EXPECT_EQ(mal.error().mensaje, "la fecha 'desde' (03/05/2024) es posterior a 'hasta' (01/05/2024)");
}

}  // namespace
}  // namespace caja::comparacion
