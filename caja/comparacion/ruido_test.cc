/*
 * Pins the noise test down number by number: the deviation, the band built from a series of
 * windows, the strict comparison with the threshold, and the settings with the sentence that
 * describes them. Expected deviations are compared with EXPECT_EQ on doubles, so a difference in
 * the last bit fails. The tests share no state and need no database.
 */
#include "caja/comparacion/ruido.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "caja/valor_json.h"

namespace caja::comparacion {
namespace {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;
using py::NumeroExacto;

// Int and Float have separate helpers because the type changes the route: two Ints subtract
// exactly, while a Float on either side makes the change a float difference.
NumeroExacto I(int64_t n) { return NumeroExacto::Int(n); }
NumeroExacto D(double x) { return NumeroExacto::Float(x); }

// The case of 1e-300 and 3e-300 needs the exact fractions: their squares would be 0 in doubles,
// and so would the deviation.
TEST(DesvioEstandar, ElStdevDePythonHastaElUltimoBit) {
  // Expected values from CPython 3.11's statistics.stdev.
  const struct {
    std::vector<NumeroExacto> cambios;
    double esperado;
  } casos[] = {
      {{I(20), I(-30), I(40)}, 36.05551275463989},
      {{I(10), I(-20), I(30)}, 25.166114784235834},
      {{D(0.1), D(0.25), D(-0.7), D(3.0)}, 1.6131620088096132},
      {{I(int64_t{1} << 62), I(-3), I(5)}, 2.6625581641570857e+18},
      {{D(1e-300), D(3e-300)}, 1.4142135623730952e-300},
      {{D(1.5), D(1.5)}, 0.0},
      {{I(7), I(7), I(7)}, 0.0},
  };
  for (const auto& c : casos) {
    const auto r = desvio_estandar(c.cambios);
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(*r, c.esperado);
  }
  // One NaN or infinity beside a good value is enough for the error; it is not skipped like a
  // missing window.
  for (double malo : {std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(desvio_estandar({I(1), D(malo)}).error(), ErrorNegocio::Valor("inf or nan encountered in data"));
}

// Two conditions are told apart: at least four values, and at least two changes between
// neighbours. The count is checked even where there is no band, since it is filled in either way.
TEST(BandaDeRuido, SoloConCuatroVentanasYDosCambiosSeguidos) {
  using V = std::optional<NumeroExacto>;
  // A window without a value. It breaks the chain: no change is taken to it, from it or across it.
  const V no;
  const struct {
    std::vector<V> valores;
    std::optional<double> desvio;
    int64_t con_datos;
  } casos[] = {
      {{I(100), I(120), I(90), I(130)}, 36.05551275463989, 4},
      {{I(100), I(110), I(90), I(120)}, 25.166114784235834, 4},
      {{I(100), I(120), I(90)}, std::nullopt, 3},
      // Only the last three windows are adjacent: changes 20 and -30.
      {{I(5), no, I(100), I(120), I(90)}, 35.35533905932738, 4},
      {{I(1), no, I(2), no, I(3), no, I(4)}, std::nullopt, 4},
      // A Float makes the change a float difference.
      {{I(1), D(1.5), I(3), I(4)}, 0.5, 4},
      {{I(8), I(8), I(8), I(8), I(8)}, 0.0, 5},
      {{}, std::nullopt, 0},
  };
  // In the case with 1.5 the changes are 0.5, 1.5 and 1, with mean 1, so the deviation is the root
  // of 0.5 / 2, which is 0.5.
  for (const auto& c : casos) {
    const auto b = banda_de_ruido(c.valores);
    ASSERT_TRUE(b) << b.error().mensaje;
    EXPECT_EQ(b->desvio, c.desvio) << c.con_datos;
    EXPECT_EQ(b->ventanas_con_datos, c.con_datos);
  }
  // Finite values can still fail: -1e308 - 1e308 overflows to minus infinity, and desvio_estandar
  // refuses that change.
  EXPECT_EQ(banda_de_ruido({D(1e308), D(-1e308), I(0), I(1)}).error(),
            ErrorNegocio::Valor("inf or nan encountered in data"));
}

TEST(SuperaElRuido, EstrictamentePorEncimaDelUmbral) {
  const BandaDeRuido medida{36.05551275463989, 4};  // threshold 72.11102550927978 with factor 2
  EXPECT_FALSE(supera_el_ruido(I(72), medida, 2.0));
  EXPECT_TRUE(supera_el_ruido(I(73), medida, 2.0));
  EXPECT_TRUE(supera_el_ruido(I(-73), medida, 2.0));
  EXPECT_FALSE(supera_el_ruido(D(72.11102550927978), medida, 2.0));
  // nextafter gives the first double above the threshold: equality is not enough, one step more
  // is, and the sign does not matter.
  EXPECT_TRUE(supera_el_ruido(D(-std::nextafter(72.11102550927978, 100.0)), medida, 2.0));
  EXPECT_FALSE(supera_el_ruido(D(std::nan("")), medida, 2.0));
  // A band of 0 differs from no band: with it a change of 0 is hidden and a change of 1 shown,
  // while without a band even 0 is shown.
  const BandaDeRuido quieta{0.0, 5};
  EXPECT_FALSE(supera_el_ruido(I(0), quieta, 2.0));
  EXPECT_TRUE(supera_el_ruido(I(1), quieta, 2.0));
  EXPECT_TRUE(supera_el_ruido(I(0), BandaDeRuido{std::nullopt, 3}, 2.0));
  // The least i128 has no positive counterpart; valor_absoluto returns it still negative, which is
  // below the threshold of 0.
  EXPECT_FALSE(supera_el_ruido(NumeroExacto::Int(puro::kI128Min), quieta, 2.0));
}

TEST(AjustesDeRuido, LaReglaComoSeLeyo) {
  const auto leer = [](ValorSql ventanas, ValorSql factor) {
    configuracion::ConfiguracionLocal c;
    c.poner("ruido_ventanas", std::move(ventanas));
    c.poner("ruido_factor", std::move(factor));
    return ajustes_de_ruido(c);
  };
  // The text "2" is not parsed: the factor of 2.0 is the default, just as the NULL leaves 8
  // windows.
  const auto por_defecto = leer(ValorSql::nulo(), ValorSql::texto("2"));
  ASSERT_TRUE(por_defecto);
  // The factor prints as 2.0 in its own entry but as 2 in the sentence, where formato_g writes it.
  EXPECT_EQ(valor_a_json(regla_del_ruido(*por_defecto)),
            R"({"ventanas": 8, "factor": 2.0, "minimo_ventanas": 4, "texto": "entra lo que supera 2 desvíos de las 8 )"
            R"(ventanas previas de igual largo; con menos de 4 ventanas con datos entra igual, marcado"})");
  const auto leidos = leer(ValorSql::real(12.9), ValorSql::real(2.5));
  ASSERT_TRUE(leidos);
  EXPECT_EQ(valor_a_json(regla_del_ruido(*leidos)),
            R"({"ventanas": 12, "factor": 2.5, "minimo_ventanas": 4, "texto": "entra lo que supera 2.5 desvíos de las )"
            R"(12 ventanas previas de igual largo; con menos de 4 ventanas con datos entra igual, marcado"})");
  const auto enteros = leer(ValorSql::entero(52), ValorSql::entero(3));
  ASSERT_TRUE(enteros);
  EXPECT_EQ(enteros->ventanas, 52);
  EXPECT_EQ(enteros->factor, 3.0);
  // The NULL factor plays no part, as the window count fails first.
  EXPECT_EQ(leer(ValorSql::real(std::nan("")), ValorSql::nulo()).error(),
            ErrorNegocio::Valor("cannot convert float NaN to integer"));
  EXPECT_EQ(leer(ValorSql::real(-std::numeric_limits<double>::infinity()), ValorSql::nulo()).error(),
            ErrorNegocio::FueraDeRango());
}

}  // namespace
}  // namespace caja::comparacion
