/*
 * Checks how quantities travel between what a person writes and the whole base units that are
 * stored, and what is computed from them: line amounts, waste and recipe pairs. Inputs go in as
 * ValorPy text, as a request would bring them, and the expected column holds either the number or
 * the full refusal, so a change of wording fails here as surely as a change of arithmetic.
 */
#include "nucleo/cantidades.h"

#include <gtest/gtest.h>

#include <cmath>

namespace nucleo {
namespace {

using puro::Entero;
using puro::ValorPy;

ValorPy S(std::string s) { return ValorPy::Str(std::move(s)); }

// Folds success and refusal into one string, which lets a table row expect either without a
// separate flag.
std::string ver(const ResCantidad<int64_t>& r) { return r.ok() ? std::to_string(*r) : r.error().mensaje; }

// The three flags after the field name allow, in order, a negative quantity, a zero, and decimals
// in a unit that otherwise goes whole. The range ends at 1000000 of the unit, included: 1000000 kg
// gives 10^12 base units and one base unit more is refused. Allowing negatives does not lift the
// limit, as -1000001 shows.
TEST(Cantidades, ABase) {
  const OpcionesCantidad propia{"La cantidad"};
  const OpcionesCantidad escala{"La cantidad", false, false, true};
  const OpcionesCantidad negativa{"La cantidad", true, false, false};
  const OpcionesCantidad cero{"La cantidad", false, true, false};
  struct Caso {
    const char* valor;
    const char* unidad;
    const OpcionesCantidad& opciones;
    std::string resultado;
  } casos[] = {
      {"1.5", "kg", propia, "1500000"},
      {"1.5", "unidad", propia, "La cantidad en unidad va entera (recibido '1.5')"},
      {"1.5", "unidad", escala, "1500"},
      {"0.0005", "unidad", escala, "La cantidad: unidad admite hasta 3 decimales (recibido '0.0005')"},
      {"0.0005", "g", propia, "La cantidad: g admite hasta 3 decimales (recibido '0.0005')"},
      {"1000000", "kg", propia, "1000000000000"},
      {"1000000.000001", "kg", propia, "La cantidad está fuera de rango (recibido '1000000.000001')"},
      {"-1000001", "kg", negativa, "La cantidad está fuera de rango (recibido '-1000001')"},
      {"-5", "g", propia, "La cantidad no puede ser negativa (recibido '-5')"},
      {"-5", "g", negativa, "-5000"},
      {"0", "g", propia, "La cantidad tiene que ser mayor que cero"},
      {"-0.000", "g", propia, "La cantidad tiene que ser mayor que cero"},
      {"0", "g", cero, "0"},
      {"2", "lb", propia, "Unidad desconocida: 'lb'"},
      {"1,5", "kg", propia,
       "La cantidad no es un número válido: se escribe con dígitos y punto decimal, sin coma ni exponente "
       "(recibido '1,5')"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ver(cantidad_a_base(S(c.valor), S(c.unidad), c.opciones)), c.resultado) << c.valor << " " << c.unidad;
    // Both entry points must agree on each row; they differ only in whether the unit arrives as a
    // ValorPy or as a plain name.
    EXPECT_EQ(ver(cantidad_a_base_por_nombre(S(c.valor), c.unidad, c.opciones)), c.resultado);
  }
  EXPECT_EQ(ver(cantidad_a_base(ValorPy::Int(3), S("unidad"), propia)), "3000");
  EXPECT_EQ(ver(cantidad_a_base(S("1"), ValorPy::None(), propia)), "Unidad desconocida: 'None'");
}

// The base count is divided by the unit's factor and written with a dot for thousands and a comma
// for decimals: 1234500000 / 1000000 = 1234.5 gives "1.234,5 kg". Only exactly 1 takes the
// singular; 0, -1 and fractions take the plural.
TEST(Cantidades, TextoParaPersonas) {
  struct Caso {
    long long n;
    const char* unidad;
    const char* texto;
  } casos[] = {
      {1234500000, "kg", "1.234,5 kg"}, {1000, "unidad", "1 unidad"},     {2000, "unidad", "2 unidades"},
      {2500, "unidad", "2,5 unidades"}, {1500, "litro", "0,0015 litros"}, {1000000, "litro", "1 litro"},
      {0, "kg", "0 kg"},                {-500, "g", "-0,5 g"},            {250000000, "g", "250.000 g"},
      {-1000, "unidad", "-1 unidades"}, {0, "unidad", "0 unidades"},      {1, "kg", "0,000001 kg"},
  };
  for (const auto& c : casos) EXPECT_EQ(cantidad_con_unidad_texto(c.n, c.unidad).valor(), c.texto) << c.n;
  EXPECT_EQ(cantidad_con_unidad_texto(1, "x").error().mensaje, "Unidad desconocida: 'x'");
  EXPECT_EQ(base_a_float_en_unidad(350000, "kg").valor(), 0.35);
  EXPECT_EQ(base_a_float_en_unidad(1500, "unidad").valor(), 1.5);
}

TEST(Cantidades, ImporteDeLinea) {
  EXPECT_EQ(importe_de_linea(350000, "kg", Entero(15000)).valor(), 5250);
  // 1 * 2.5 rounds to 3, where rounding halves to even would give 2; the next row takes 7.5 to 8.
  EXPECT_EQ(importe_de_linea(1000, "unidad", 2.5).valor(), 3);
  EXPECT_EQ(importe_de_linea(3000, "unidad", 2.5).valor(), 8);
  EXPECT_EQ(importe_de_linea(123456, "g", Entero(0)).valor(), 0);
  EXPECT_EQ(importe_de_linea(1000, "unidad", NAN).error().mensaje,
            "El precio de la línea no es un número finito: no se puede calcular cuánto vale");
}

// Waste is measured against what is left, in ten-thousandths: 3 bought and 2 left is (3 - 2) / 2 =
// 5000, not a third. 1 and 0.3 give 0.7 / 0.3 = 2.33333..., cut to 23333, so the figure can pass
// 10000.
TEST(Cantidades, Merma) {
  auto merma = [](const char* b, const char* n) {
    return ver(merma_desde_bruto_neto(S(b), S(n), S("kg"), "La merma"));
  };
  EXPECT_EQ(merma("1.25", "1"), "2500");
  EXPECT_EQ(merma("1", "0.3"), "23333");
  EXPECT_EQ(merma("3", "2"), "5000");
  EXPECT_EQ(merma("2", "2"), "0");
  EXPECT_EQ(merma("2", "3"), "La merma: lo que queda no puede ser más que lo comprado");
  EXPECT_EQ(merma("2", "0"), "La merma: lo que queda tiene que ser mayor que cero");
  EXPECT_EQ(merma("-2", "1"), "La merma: lo comprado no puede ser negativa (recibido '-2')");
}

// The pair is the quantity in base units over the factor of the second unit, both scaled by ten
// until the quantity is whole. 0.0000001 kg is 0.1 base units over 1000, hence {1, 10000};
// 0.000000001 g in kg is 0.000001 over 1000000, hence {1, 10^12}.
TEST(Cantidades, Receta) {
  using Par = std::pair<int64_t, int64_t>;
  EXPECT_EQ(cantidad_receta_a_base(S("0.25"), S("kg"), "unidad", std::nullopt).valor(), (Par{250000, 1000}));
  EXPECT_EQ(cantidad_receta_a_base(S("0.0000001"), S("kg"), "unidad", "Harina").valor(), (Par{1, 10000}));
  EXPECT_EQ(cantidad_receta_a_base(S("1.5"), S("g"), "g", "").valor(), (Par{1500, 1000}));
  EXPECT_EQ(cantidad_receta_a_base(S("0.000000001"), S("g"), "kg", std::nullopt).valor(), (Par{1, 1000000000000}));
  // A name, when given, replaces "La cantidad" as the quoted subject of the message.
  EXPECT_EQ(cantidad_receta_a_base(S("1000001"), S("kg"), "unidad", "Harina").error().mensaje,
            "\"Harina\" en kg tiene demasiados decimales o está fuera de rango (recibido '1000001')");
  EXPECT_EQ(cantidad_receta_a_base(S("0"), S("kg"), "unidad", std::nullopt).error().mensaje,
            "La cantidad tiene que ser mayor que cero");
  EXPECT_EQ(cantidad_receta_a_base(S("-1"), S("kg"), "unidad", "Sal").error().mensaje,
            "\"Sal\" tiene que ser mayor que cero");
  EXPECT_EQ(cantidad_receta_a_base(S("1"), S("kg"), "caja", std::nullopt).error().mensaje,
            "Unidad desconocida: 'caja'");
}

}  // namespace
}  // namespace nucleo
