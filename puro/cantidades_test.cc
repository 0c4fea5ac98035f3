/*
 * Pins the exact results and Spanish error texts of the puro::cantidades functions: unit lookup,
 * reading decimals out of JSON values, rounding and allotting amounts, pricing a line and grouping
 * thousands. Most tests walk a table of inputs with expected outputs, wrapping inputs as ValorPy
 * so that wrongly typed values can be fed in as well as texts and integers. Messages are compared
 * in full, so a change of wording or quoting breaks them. Amounts here round halves away from
 * zero, whereas dividir_redondeando in puro/dec.cc sends them to the even neighbour.
 */
#include "puro/cantidades.h"

#include <gtest/gtest.h>

#include <cmath>

#include "puro/pyrepr.h"

namespace puro::cantidades {
namespace {

ValorPy S(std::string s) { return ValorPy::Str(std::move(s)); }
ValorPy I(long long n) { return ValorPy::Int(n); }

// Checks ok() first, so error() is never asked of a successful result; a case that unexpectedly
// succeeds then fails on the text comparison.
std::string error_de(const Res<dec::DecimalPy>& r) { return r.ok() ? "" : r.error().mensaje; }

// Names match exactly: the plural, the capital and the leading blank are all refused. The long
// name is shown cut to its first 20 characters, and the list appears in double quotes because its
// own repr already holds single ones.
TEST(Unidades, Busqueda) {
  EXPECT_EQ(buscar_unidad("litro").valor()->factor, 1000000);
  EXPECT_EQ(buscar_unidad("g").valor()->dimension, "MASA");
  struct Caso {
    ValorPy v;
    const char* mensaje;
  } casos[] = {
      {S("litros"), "Unidad desconocida: 'litros'"},
      {S("Kg"), "Unidad desconocida: 'Kg'"},
      {S(" kg"), "Unidad desconocida: ' kg'"},
      {S("kilogramos-de-harina-fina"), "Unidad desconocida: 'kilogramos-de-harina'"},
      {I(5), "Unidad desconocida: '5'"},
      {ValorPy::None(), "Unidad desconocida: 'None'"},
      {ValorPy::List({S("kg")}), "Unidad desconocida: \"['kg']\""},
  };
  for (const auto& c : casos) {
    auto r = unidad_de_valor(c.v);
    ASSERT_FALSE(r.ok()) << c.v;
    EXPECT_EQ(r.error(), ErrorCantidad::CantidadInvalida(c.mensaje));
  }
  // 10^4300 has 4301 digits, one more than Python by default agrees to turn into text, so the
  // expected error has class Valor instead of reporting an unknown unit.
  EXPECT_EQ(unidad_de_valor(ValorPy::Int(dec::potencia_de_diez(4300))).error().clase, ErrorCantidad::Clase::Valor);
  // One entry per unit in the order of UNIDADES, which the loop indexes to its end; a new unit
  // needs its entry here. The values are the zeros of each factor: 1000000 gives 6 and 1000 gives
  // 3.
  uint32_t esperados[] = {6, 3, 6, 3, 3};
  for (size_t i = 0; i < UNIDADES.size(); ++i) EXPECT_EQ(decimales_de_unidad(UNIDADES[i]), esperados[i]);
  EXPECT_EQ(sql_cantidad_en_unidad("l.cantidad", "l.unidad"),
            "(l.cantidad * 1.0 / CASE l.unidad WHEN 'kg' THEN 1000000 WHEN 'g' THEN 1000 WHEN 'litro' THEN "
            "1000000 WHEN 'ml' THEN 1000 WHEN 'unidad' THEN 1000 ELSE NULL END)");
}

TEST(Decimales, LeerDecimalJson) {
  // Leading zeros go but the trailing one stays: 007.10 becomes 710 with exponent -2, not 71 with
  // -1.
  auto d = leer_decimal_json("La cantidad", S("007.10"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->mantisa, 710);
  EXPECT_EQ(d->exponente, -2);
  // Nine digits on each side of the point are still accepted; the list of invalid texts below has
  // ten on either side.
  for (const char* t : {"0.5", "-3", "999999999.999999999"}) EXPECT_TRUE(leer_decimal_json("x", S(t)).ok()) << t;
  // Integers are bounded by 10^12 in both directions, ends included; 1000000000001 in the table
  // below is the first one refused.
  EXPECT_TRUE(leer_decimal_json("x", I(1000000000000)).ok());
  EXPECT_TRUE(leer_decimal_json("x", I(-1000000000000)).ok());
  const std::string invalido =
      "La cantidad no es un número válido: se escribe con dígitos y punto decimal, sin coma ni exponente (recibido ";
  // The last text is an Arabic-Indic five: a digit for Unicode, but the grammar takes only ASCII
  // ones.
  for (const char* t : {"1234567890", ".5", "5.", "+5", "1e3", "1,5", " 5", "-", "1.2345678901", "\u0665"}) {
    EXPECT_EQ(error_de(leer_decimal_json("La cantidad", S(t))), invalido + describir_recibido(S(t)) + ")") << t;
  }
  EXPECT_EQ(error_de(leer_decimal_json("La cantidad", S(""))), invalido + "'')");
  // Each wrong type has its own message. Booleans need their own case because Python counts them
  // as integers, and 1.5 is refused as a JSON float although the text "1.5" would fit the grammar.
  struct Caso {
    ValorPy v;
    const char* mensaje;
  } casos[] = {
      {ValorPy::None(), "La cantidad no puede quedar en blanco"},
      {ValorPy::Bool(true), "La cantidad tiene que ser un número (recibido True)"},
      {ValorPy::Bool(false), "La cantidad tiene que ser un número (recibido False)"},
      {I(1000000000001), "La cantidad está fuera de rango (recibido 1000000000001)"},
      {ValorPy::Float(1.5), "La cantidad viaja como texto decimal, no como número JSON (recibido 1.5)"},
      {ValorPy::List({I(1)}), "La cantidad viaja como texto decimal, no como lista (recibido [1])"},
      {ValorPy::Dict({{"a", I(1)}}), "La cantidad viaja como texto decimal, no como objeto (recibido {'a': 1})"},
  };
  for (const auto& c : casos) EXPECT_EQ(error_de(leer_decimal_json("La cantidad", c.v)), c.mensaje);
}

TEST(Decimales, Centesimos) {
  EXPECT_EQ(leer_centesimos("El monto", S("12.34")).valor(), 1234);
  // A minus sign before zero is not a negative amount, so both spellings give 0 and no error.
  EXPECT_EQ(leer_centesimos("El monto", S("-0")).valor(), 0);
  EXPECT_EQ(leer_centesimos("El monto", S("-0.00")).valor(), 0);
  EXPECT_EQ(leer_centesimos("El monto", I(7)).valor(), 700);
  EXPECT_EQ(leer_centesimos("El monto", S("12.345")).error().mensaje,
            "El monto admite hasta 2 decimales (recibido '12.345')");
  // This text is both negative and too long; the message about decimals wins, which fixes the
  // order of the two checks.
  EXPECT_EQ(leer_centesimos("El monto", S("-1.234")).error().mensaje,
            "El monto admite hasta 2 decimales (recibido '-1.234')");
  EXPECT_EQ(leer_centesimos("El monto", S("-0.5")).error().mensaje,
            "El monto no puede ser negativa (recibido '-0.5')");
}

TEST(Decimales, DescribirRecibido) {
  std::string cincuenta;
  // Fifty letters running through the alphabet and starting again at a after z.
  for (int i = 0; i < 50; ++i) cincuenta += static_cast<char>('a' + i % 26);
  std::string d = describir_recibido(S(cincuenta));
  // The text is cut to 40 characters before its repr is taken and shortened, not after.
  EXPECT_EQ(d, pyrepr::repr_abreviado(S(cincuenta.substr(0, 40))));
  // The last ten letters, o to x, also stand at positions 14 to 23 of the kept 40, so this holds
  // only if the shortened repr leaves out that middle stretch too.
  EXPECT_EQ(d.find(cincuenta.substr(40)), std::string::npos);
  ListaPy diez;
  for (int i = 1; i <= 10; ++i) diez.push_back(I(i));
  EXPECT_EQ(describir_recibido(ValorPy::List(diez)), "[1, 2, 3, 4, 5, 6, ...]");
}

// Halves go away from zero on both sides: 5/2 gives 3 and -5/2 gives -3.
TEST(Montos, RedondeoYAsignacion) {
  using fraccion::FraccionPy;
  struct Caso {
    long long n, d, r;
  } casos[] = {{5, 2, 3}, {-5, 2, -3}, {7, 3, 2}, {-7, 3, -2}, {1, 2, 1}, {-1, 2, -1}, {0, 1, 0}, {1, 3, 0}};
  for (const auto& c : casos) EXPECT_EQ(redondear_fraccion(FraccionPy{c.n, c.d}), c.r) << c.n << "/" << c.d;
  // The second argument is a running total, not a single share. Taking differences of successive
  // results splits 100 into 33, 34 and 33, which add up to 100 with no cent lost.
  EXPECT_EQ(asignar(100, 1, 3).valor(), 33);
  EXPECT_EQ(asignar(100, 2, 3).valor(), 67);
  EXPECT_EQ(asignar(100, 3, 3).valor(), 100);
  // -7 * 1 / 2 is -3.5, which rounds to -4.
  EXPECT_EQ(asignar(-7, 1, 2).valor(), -4);
  // Breaks only de > 0, since 0 <= 0 <= 0 holds; the next two break the upper and the lower limit
  // of acumulado.
  EXPECT_EQ(asignar(5, 0, 0).error(),
            ErrorCantidad::Valor("asignar: hace falta 0 <= acumulado <= de y de > 0 (acumulado=0, de=0)"));
  EXPECT_EQ(asignar(5, 4, 3).error().mensaje, "asignar: hace falta 0 <= acumulado <= de y de > 0 (acumulado=4, de=3)");
  EXPECT_FALSE(asignar(5, -1, 3).ok());
}

TEST(Montos, LineaExacta) {
  using numeros::NumeroPy;
  // Quantities are in base units: 1500000 of kg is 1.5, times 30000 gives 45000, and 3000 of
  // unidad at 2.5 is 7.5, which rounds to 8. Rounding comes once, at the end: five units at 0.1
  // give 1, while rounding each unit first would give 0.
  struct Caso {
    long long cantidad;
    const char* unidad;
    NumeroPy precio;
    long long monto;
  } casos[] = {
      {2000, "unidad", 12500.0, 25000}, {1500000, "kg", Entero(30000), 45000}, {1000, "unidad", 0.5, 1},
      {1000, "unidad", 2.5, 3},         {1000, "unidad", -0.5, -1},            {3000, "unidad", 2.5, 8},
      {350000, "kg", Entero(15000), 5250}, {1000, "unidad", 0.1, 0},           {5000, "unidad", 0.1, 1},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(monto_linea_exacto(c.cantidad, S(c.unidad), c.precio).valor(), c.monto) << c.cantidad;
  }
  EXPECT_EQ(monto_linea_exacto(1, S("kg"), NAN).error(),
            ErrorCantidad::CantidadInvalida(
                "El precio de la línea no es un número finito: no se puede calcular cuánto vale"));
  EXPECT_EQ(monto_linea_exacto(1, S("caja"), 1.0).error().mensaje, "Unidad desconocida: 'caja'");
}

// Unlike monto_linea_exacto, a missing quantity or price and an unknown unit, even one that is not
// text, give a successful result without a value, much as SQL passes NULL along.
TEST(Montos, FuncionSqlMontoLinea) {
  using numeros::NumeroPy;
  auto monto = [](std::optional<Entero> c, ValorPy u, std::optional<NumeroPy> p) {
    return calcular_monto_linea(c, u, p);
  };
  EXPECT_FALSE(monto(std::nullopt, S("kg"), NumeroPy(1.0)).valor().has_value());
  EXPECT_FALSE(monto(Entero(1000), S("kg"), std::nullopt).valor().has_value());
  EXPECT_FALSE(monto(Entero(1000), S("caja"), NumeroPy(1.0)).valor().has_value());
  EXPECT_FALSE(monto(Entero(1000), I(1), NumeroPy(1.0)).valor().has_value());
  // Non-finite prices follow float arithmetic instead of failing: zero times infinity is NaN, and
  // a negative quantity turns infinity negative. NaN differs from itself, hence isnan instead of a
  // comparison.
  EXPECT_TRUE(std::isnan(*monto(Entero(1000), S("unidad"), NumeroPy(NAN)).valor()));
  EXPECT_TRUE(std::isnan(*monto(Entero(0), S("unidad"), NumeroPy(INFINITY)).valor()));
  EXPECT_EQ(*monto(Entero(-1000), S("unidad"), NumeroPy(INFINITY)).valor(), -INFINITY);
  EXPECT_EQ(*monto(Entero(2000), S("unidad"), NumeroPy(12500.0)).valor(), 25000.0);
  // Lists and dicts are the exception among odd units: they fail with Python's error for an
  // unhashable key instead of giving no value.
  EXPECT_EQ(monto(Entero(1), ValorPy::List(), NumeroPy(1.0)).error(),
            ErrorCantidad::Tipo("cannot use 'list' as a dict key (unhashable type: 'list')"));
  EXPECT_EQ(monto(Entero(1), ValorPy::Dict(), NumeroPy(1.0)).error().mensaje,
            "cannot use 'dict' as a dict key (unhashable type: 'dict')");
}

TEST(Texto, AgruparMiles) {
  // Groups are counted from the right and no dot leads the text, so 123456 has one dot and 123
  // none.
  struct Caso {
    const char* de;
    const char* a;
  } casos[] = {{"", ""}, {"12", "12"}, {"123", "123"}, {"1000", "1.000"}, {"123456", "123.456"},
               {"1234567", "1.234.567"}};
  for (const auto& c : casos) EXPECT_EQ(agrupar_miles(c.de), c.a);
}

}  // namespace
}  // namespace puro::cantidades
