/*
 * Pins the money conversions and the unit-cost arithmetic to exact values and exact refusal texts.
 * The conversion tests walk two tables, one of inputs that convert and one of inputs that are
 * refused, with limits chosen just either side of what int64_t holds. The cost tests then cover
 * the way back from a stored pair to guaraníes per unit, and the weighted average of two
 * purchases.
 */
#include "nucleo/cantidades_plata.h"

#include <gtest/gtest.h>

#include <cmath>

#include "puro/dec.h"

namespace nucleo::cantidades_plata {
namespace {

using puro::Entero;

const char* kMonto = "El monto";

// The refusal tables hold text only, since each of their rows expects an error built by
// ErrorNegocio::Valor; the other kinds are spelled out in their own checks.
ErrorNegocio valor(const std::string& m) { return ErrorNegocio::Valor(m); }

// The scale of 100 sets the limits: 92233720368547758 * 100 = 9223372036854775800 still fits under
// INT64_MAX, and one guaraní more does not. Likewise 1e16 becomes 10^18 and fits, while 1e17 would
// need 10^19.
TEST(Plata, Centesimos) {
  struct Caso {
    NumeroSimple n;
    int64_t centesimos;
  } bien[] = {{0.07, 7}, {19.99, 1999}, {-0.0, 0}, {int64_t{5}, 500}, {int64_t{92233720368547758}, 9223372036854775800},
              {int64_t{-92233720368547758}, -9223372036854775800}, {-12.5, -1250}, {1e16, 1000000000000000000}};
  for (const auto& c : bien) EXPECT_EQ(a_centesimos(c.n, kMonto).valor(), c.centesimos);
  struct Mal {
    NumeroSimple n;
    std::string mensaje;
  } mal[] = {
      {0.125, "El monto (0.125) tiene más de dos decimales: no se puede guardar exacto en centésimos"},
      {1e-05, "El monto (1e-05) tiene más de dos decimales: no se puede guardar exacto en centésimos"},
      {int64_t{92233720368547759}, "El monto es demasiado grande para guardarse"},
      {int64_t{-92233720368547759}, "El monto es demasiado grande para guardarse"},
      {1e17, "El monto es demasiado grande para guardarse"},
      {NAN, "El monto no es un número finito"},
      {INFINITY, "El monto no es un número finito"},
      {-INFINITY, "El monto no es un número finito"},
  };
  for (const auto& c : mal) EXPECT_EQ(a_centesimos(c.n, kMonto).error(), valor(c.mensaje));
}

// 1.0000000000000002 is the next double after 1, so its row shows that decimals get no tolerance.
// 1e300 is a whole number as a double, which is why it is refused for its size and not for
// decimals.
TEST(Plata, Guaranies) {
  // One above INT64_MAX, so it has to be built as an Entero; dos63 - 1 and -dos63 are the last
  // values accepted at each end.
  const Entero dos63 = Entero(1) << 63;
  struct Caso {
    NumeroPy n;
    int64_t g;
  } bien[] = {{15000.0, 15000}, {Entero(dos63 - 1), INT64_MAX}, {Entero(-dos63), INT64_MIN}, {-0.0, 0}};
  for (const auto& c : bien) EXPECT_EQ(a_guaranies(c.n, kMonto).valor(), c.g);
  struct Mal {
    NumeroPy n;
    std::string mensaje;
  } mal[] = {
      {2.5, "El monto (2.5) tiene decimales: los guaraníes se escriben sin decimales"},
      {1.0000000000000002, "El monto (1.0000000000000002) tiene decimales: los guaraníes se escriben sin decimales"},
      {1e300, "El monto es demasiado grande para guardarse"},
      {Entero(dos63), "El monto es demasiado grande para guardarse"},
      {Entero(-dos63 - 1), "El monto es demasiado grande para guardarse"},
      {NAN, "El monto no es un número finito"},
      {-INFINITY, "El monto no es un número finito"},
  };
  for (const auto& c : mal) EXPECT_EQ(a_guaranies(c.n, kMonto).error(), valor(c.mensaje));
}

TEST(Plata, TextoYErrores) {
  EXPECT_EQ(texto_del_valor(2.5), "2.5");
  EXPECT_EQ(texto_del_valor(1e20), "1e+20");
  // 10^50 has 51 digits; the text keeps 40 characters: the first 18 digits, three dots and the
  // last 19.
  EXPECT_EQ(texto_del_valor(Entero(puro::dec::potencia_de_diez(50))), "100000000000000000...0000000000000000000");
  EXPECT_EQ(error_cantidad_a_negocio(puro::ErrorCantidad::DivisionPorCero("Fraction(7, 0)")),
            ErrorNegocio::Interno("ZeroDivisionError: Fraction(7, 0)"));
  EXPECT_EQ(error_cantidad_a_negocio(puro::ErrorCantidad::Desborde("x")), ErrorNegocio::FueraDeRango());
  // The double nearest 0.1 is not exactly one tenth; 1/10 comes out only because the shortest text
  // is what gets read.
  EXPECT_EQ(fraccion_por_repr(0.1).valor(), (FraccionPy{1, 10}));
  EXPECT_EQ(fraccion_por_repr(-1.5e16).valor(), (FraccionPy{Entero(-15000000000000000), 1}));
}

// A kg is 1000000 base units and a g or unidad 1000, so 5000 per kg is 500000 / 1000000 = 1/2, and
// 1234.5 per unidad is 123450 / 1000 = 2469/20. The 10^17 row passes through 10^19, too big for
// int64_t, and is accepted because the reduced 10^16 fits; 10^20 per g still leaves 10^19 and is
// refused.
TEST(Costos, PorBase) {
  const char* kCosto = "El costo";
  struct Caso {
    NumeroPy n;
    const char* unidad;
    CostoPar par;
  } bien[] = {{Entero(5000), "kg", {1, 2}}, {1234.5, "unidad", {2469, 20}}, {Entero(6000), "kg", {3, 5}},
              {Entero(0), "kg", {0, 1}},   {0.0, "g", {0, 1}},             {Entero(puro::dec::potencia_de_diez(17)), "unidad", {10000000000000000, 1}}};
  for (const auto& c : bien) EXPECT_EQ(a_costo_por_base(c.n, c.unidad, kCosto).valor(), c.par);
  struct Mal {
    NumeroPy n;
    const char* unidad;
    std::string mensaje;
  } mal[] = {
      {Entero(-1), "kg", "El costo no puede ser negativo"},
      {1e-300, "g", "El costo (1e-300) no se puede guardar exacto: tiene demasiados dígitos"},
      {Entero(puro::dec::potencia_de_diez(20)), "g",
       "El costo (100000000000000000000) no se puede guardar exacto: tiene demasiados dígitos"},
      {Entero(5), "kgs", "Unidad desconocida: 'kgs'"},
      {NAN, "kg", "El costo no es un número finito"},
  };
  for (const auto& c : mal) EXPECT_EQ(a_costo_por_base(c.n, c.unidad, kCosto).error(), valor(c.mensaje));
}

TEST(Costos, PorUnidadYFloat) {
  EXPECT_EQ(costo_por_base_float(CostoPar{1, 2}, "kg").valor(), std::optional<double>(5000.0));
  EXPECT_EQ(costo_por_base_float(std::nullopt, "kg").valor(), std::nullopt);
  // The numerator in the message is already multiplied by the factor of kg.
  EXPECT_EQ(costo_por_base_float(CostoPar{1, 0}, "kg").error(),
            ErrorNegocio::Interno("ZeroDivisionError: Fraction(1000000, 0)"));
  EXPECT_EQ(costo_por_base_float(CostoPar{1, 2}, "lb").error(), valor("Unidad desconocida: 'lb'"));
  // 3 * 1000 over -4 * 100: the sign moves up and nothing is reduced, so the result must not
  // become -15/2.
  FraccionPy f = costo_por_unidad(3, -4, "g").valor();
  EXPECT_EQ(f.numerador, -3000);
  EXPECT_EQ(f.denominador, 400);
  EXPECT_EQ(costo_por_base_float(CostoPar{1, 3}, "unidad").valor(), std::optional<double>(10.0 / 3));
}

TEST(Costos, Promedio) {
  // 2000000 / 2 + 1000000 * 3 / 5 = 1600000, over a joint stock of 3000000. Left unreduced,
  // por_base is still the joint stock.
  EXPECT_EQ(costo_promedio_nuevo(2000000, 1, 2, 1000000, 3, 5).valor(), (CostoPar{1600000, 3000000}));
  EXPECT_EQ(costo_promedio_nuevo(0, 1, 2, 1000, 7, 9).valor(), (CostoPar{7, 9}));
  // X1 + X2 = 7/2 rounds to 4, 5/2 to 3 (halves away from zero).
  EXPECT_EQ(costo_promedio_nuevo(1, 3, 2, 1, 2, 1).valor(), (CostoPar{4, 2}));
  EXPECT_EQ(costo_promedio_nuevo(1, 1, 2, 1, 2, 1).valor(), (CostoPar{3, 2}));
  EXPECT_EQ(costo_promedio_nuevo(1, 1, 0, 1, 2, 1).error(), ErrorNegocio::Interno("ZeroDivisionError: Fraction(1, 0)"));
  // The total value comes to INT64_MAX + 1, one more than the pair can hold.
  EXPECT_EQ(costo_promedio_nuevo(INT64_MAX, 1, 1, 1, 1, 1).error(),
            valor("El costo promedio que quedaría es demasiado grande para guardarse"));
  EXPECT_EQ(sumar_fracciones({1, 2}, {1, 3}), (FraccionPy{5, 6}));
}

}  // namespace
}  // namespace nucleo::cantidades_plata
