/*
 * Checks the profit split, the rounding and the pairing of dishes with figures small enough to
 * work out by hand. Expected answers are compared as JSON text, which fixes key order and number
 * format as well as the values. The split is tested first as a whole, and the helper functions it
 * relies on are then tested directly.
 */
#include "caja/comparacion/descomposicion.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "caja/informes/valores.h"
#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ValorRespuesta;

// Dereferences the result without a check, so d must not be zero.
Fraccion F(int64_t n, int64_t d = 1) { return *crear_fraccion(n, d); }

// Takes the period's totals, not unit prices; the code under test does the division.
PlatoDelPeriodo plato(int64_t unidades, int64_t ingreso, int64_t costo) {
  PlatoDelPeriodo p;
  p.cantidad = F(unidades);
  p.ingresos = F(ingreso);
  p.costo = F(costo);
  p.vendido_por = "unidad";
  return p;
}

std::string efectos(const ValorRespuesta& r) {
  return valor_a_json(informes::valor_de_clave(*r.si_dict(), "efectos"));
}

// X: 10 units for 100,000 at a cost of 40,000 in A, 8 for 72,000 and 32,000
// in B; Y: 5 for 60,000 and 30,000 in A, 7 for 84,000 and 35,000 in B.
TEST(DescomponerCambioUtilidad, DosPlatosEnVolumenMezclaPrecioYCosto) {
  // Units are 15 in both periods, so volume is 0. Mix is 5000*2 - 7000*2 = -4000, X's price rise
  // gives 1000*10 = 10000, and Y's dearer unit gives -1000*5 = -5000. Those add up to the total of
  // 1000.
  const PlatosDelPeriodo a{{1, plato(10, 100000, 40000)}, {2, plato(5, 60000, 30000)}};
  const PlatosDelPeriodo b{{1, plato(8, 72000, 32000)}, {2, plato(7, 84000, 35000)}};
  auto r = descomponer_cambio_utilidad(a, b);
  ASSERT_TRUE(r) << r.error().mensaje;
  EXPECT_EQ(valor_a_json(r->respuesta),
            R"({"efectos": {"volumen": 0, "mezcla": -4000, "precio": 10000, "costo": -5000, "redondeo": 0}, )"
            R"("total": 1000, "residuo": 0.0, "metodo": "observado", )"
            R"j("fuente": "detalle_ventas (precio y costo congelados al vender)", "nota": null, )j"
            R"j("que_es": "Δ utilidad bruta teórica de lo vendido (líneas de venta, antes de comisiones y gastos)"})j");
  // The same effect is also returned as an exact fraction, apart from the rounded one in the
  // answer.
  EXPECT_EQ(r->efecto_costo, F(-5000));
}

TEST(DescomponerCambioUtilidad, CasosDeUnSoloPeriodoYDeCosto) {
  const std::string kNota = "\"sin ventas en el período de comparación: todo el cambio va a volumen\"";
  // With sales only in B the effect is 5000*(0 - 8) = -40000 and the note stays null, because B
  // does have units to weigh by. Two empty periods do get the note, since it depends on B's units
  // alone.
  struct Caso {
    const char* nombre;
    PlatosDelPeriodo a, b;
    std::string efectos;
    int64_t total;
    std::string nota;
  } casos[] = {
      {"nada en B", {{4, plato(3, 9000, 3000)}}, {},
       R"({"volumen": 6000, "mezcla": 0, "precio": 0, "costo": 0, "redondeo": 0})", 6000, kNota},
      {"sólo en B", {}, {{4, plato(8, 80000, 40000)}},
       R"({"volumen": -40000, "mezcla": 0, "precio": 0, "costo": 0, "redondeo": 0})", -40000, "null"},
      {"costo unitario 500 más", {{4, plato(10, 100000, 45000)}}, {{4, plato(10, 100000, 40000)}},
       R"({"volumen": 0, "mezcla": 0, "precio": 0, "costo": -5000, "redondeo": 0})", -5000, "null"},
      {"nada en ninguno", {}, {}, R"({"volumen": 0, "mezcla": 0, "precio": 0, "costo": 0, "redondeo": 0})", 0, kNota},
  };
  for (const Caso& c : casos) {
    // Adds the case's name to any failure, as all the cases share these assertions.
    SCOPED_TRACE(c.nombre);
    auto r = descomponer_cambio_utilidad(c.a, c.b);
    ASSERT_TRUE(r) << r.error().mensaje;
    const auto& d = *r->respuesta.si_dict();
    EXPECT_EQ(efectos(r->respuesta), c.efectos);
    EXPECT_EQ(valor_a_json(informes::valor_de_clave(d, "total")), std::to_string(c.total));
    EXPECT_EQ(valor_a_json(informes::valor_de_clave(d, "nota")), c.nota);
  }
}

TEST(DescomponerCambioUtilidad, UnPlatoSinUnidadesNoTienePrecio) {
  // Money without units has no unit price, so the split returns an error instead of treating the
  // dish as absent.
  PlatoDelPeriodo vacio = plato(0, 5000, 1000);
  auto r = descomponer_cambio_utilidad({{1, plato(2, 20000, 8000)}}, {{1, vacio}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().clase, nucleo::ErrorNegocio::Clase::Interno);
  EXPECT_EQ(r.error().mensaje, "ZeroDivisionError: Fraction(n, 0)");
}

TEST(RepartirRedondeo, ElRedondeoCierraContraElTotalRedondeado) {
  // The cases make rounding miss in both directions: three thirds round to 0 each against a total
  // of 1, leaving +1, while two halves round up to 1 each and leave -1.
  struct Caso {
    std::vector<Fraccion> partes;
    Fraccion total;
    std::string efectos;
    std::string total_redondeado;
  } casos[] = {
      {{F(5, 2), F(5, 2), F(5, 2), F(-5, 2)}, F(5), R"({"a": 3, "b": 3, "c": 3, "d": -3, "redondeo": -1})", "5"},
      {{F(1, 3), F(1, 3), F(1, 3), F(0)}, F(1), R"({"a": 0, "b": 0, "c": 0, "d": 0, "redondeo": 1})", "1"},
      {{F(1, 2), F(1, 2), F(0)}, F(1), R"({"a": 1, "b": 1, "c": 0, "redondeo": -1})", "1"},
  };
  for (const Caso& c : casos) {
    std::vector<std::pair<std::string, Fraccion>> partes;
    // Names the parts a, b, c and so on by position, matching the keys in the expected text.
    for (size_t i = 0; i < c.partes.size(); ++i) partes.emplace_back(std::string(1, char('a' + i)), c.partes[i]);
    auto r = repartir_redondeo(partes, c.total);
    ASSERT_TRUE(r) << r.error().mensaje;
    const ValorRespuesta v = descomposicion_a_valor(*r);
    EXPECT_EQ(efectos(v), c.efectos);
    EXPECT_EQ(r->total.str(), c.total_redondeado);
    // The exact parts do add up in each case, so the residual is zero even where "redondeo" is
    // not.
    EXPECT_EQ(r->residuo, 0.0);
  }
  // Parts that do not add up leave a residual, written as a float.
  auto r = repartir_redondeo({{"a", F(1)}}, F(7, 4));
  ASSERT_TRUE(r);
  // 7/4 rounds to 2 and the part is 1, so "redondeo" is 1, while the exact gap is 3/4.
  EXPECT_EQ(valor_a_json(descomposicion_a_valor(*r)), R"({"efectos": {"a": 1, "redondeo": 1}, "total": 2, "residuo": 0.75})");
}

TEST(CantidadesPreciosCostos, UnPeriodoAusenteTomaLosUnitariosDelOtro) {
  // Dish 1 sold only in A, dish 2 only in B and dish 3 in both.
  const PlatosDelPeriodo a{{1, plato(4, 40000, 10000)}, {3, plato(2, 5000, 1000)}};
  const PlatosDelPeriodo b{{2, plato(3, 9000, 3000)}, {3, plato(1, 3000, 600)}};
  EXPECT_EQ(ids_de_ambos_periodos(a, b), (std::vector<int64_t>{1, 2, 3}));
  auto nuevo = cantidades_precios_costos(a, b, 1);
  ASSERT_TRUE(nuevo);
  EXPECT_EQ(nuevo->q0, Fraccion());
  // 40000 over 4 units in A, carried over to B, where the quantity stays zero.
  EXPECT_EQ(nuevo->p0, F(10000));
  EXPECT_EQ(nuevo->c0, F(2500));
  auto viejo = cantidades_precios_costos(a, b, 2);
  ASSERT_TRUE(viejo);
  EXPECT_EQ(viejo->q1, Fraccion());
  // The same in the other direction: 9000 over 3 units in B supplies A's price.
  EXPECT_EQ(viejo->p1, F(3000));
  EXPECT_EQ(viejo->c1, F(1000));
  auto ambos = cantidades_precios_costos(a, b, 3);
  ASSERT_TRUE(ambos);
  // With sales in both periods each side keeps its own unit values: 5000/2 in A and 600/1 in B.
  EXPECT_EQ(ambos->p1, F(2500));
  EXPECT_EQ(ambos->c0, F(600));
  // An id found in neither map is reported as an internal error.
  EXPECT_EQ(cantidades_precios_costos(a, b, 9).error().clase, nucleo::ErrorNegocio::Clase::Interno);
}

}  // namespace
}  // namespace caja::comparacion
