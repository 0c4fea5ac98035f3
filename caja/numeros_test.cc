/*
 * Pins down arithmetic, sums, rounding, comparison and unit conversion for numbers that are either
 * a 128-bit integer or a double, following Python's results. Tables of cases feed the functions,
 * and results are mostly compared as text that also tells integer from float. The cases gather at
 * the edges: 2^53, the 128-bit limits, NaN, infinities and negative zero.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "caja/py.h"
#include "puro/pyrepr.h"

namespace caja::py {
namespace {

using nucleo::ErrorNegocio;
using puro::i128;

NumeroExacto I(i128 n) { return NumeroExacto::Int(n); }
NumeroExacto F(double x) { return NumeroExacto::Float(x); }

// The result as Python's str() would print it ("int:" or "float:" in front),
// or the error's diagnostic form.
std::string ver(const Res<NumeroExacto>& r) {
  if (!r.ok()) return nucleo::forma_diagnostica(r.error());
  return std::string(r->es_int() ? "int:" : "float:") + numero_a_texto(*r);
}

TEST(NumeroExacto, Aritmetica) {
  const i128 dos53 = i128{1} << 53;
  // Codes 0 to 3 add, subtract, multiply and divide; 9 shows the error for an unknown code.
  // Division gives a float even for two integers, and 0 / -5 is 0.0 without a minus sign. Mixed
  // operands are added as doubles: 2^53 + 1 becomes 2^53, and adding 1.0 rounds back to 2^53.
  // Integer results past 128 bits are an error and don't wrap.
  struct Caso {
    NumeroExacto a, b;
    int codigo;
    const char* resultado;
  } casos[] = {
      {I(7), I(2), 3, "float:3.5"},
      {I(1), I(3), 3, "float:0.3333333333333333"},
      {I(0), I(-5), 3, "float:0.0"},
      {I(-7), I(-2), 3, "float:3.5"},
      {I(1), I(0), 3, "Interno(\"ZeroDivisionError: division by zero\")"},
      {F(1.0), I(0), 3, "Interno(\"ZeroDivisionError: float division by zero\")"},
      {I(1), F(-0.0), 3, "Interno(\"ZeroDivisionError: float division by zero\")"},
      {F(1.0), F(NAN), 3, "float:nan"},
      {I(2), I(3), 0, "int:5"},
      {I(2), F(0.5), 0, "float:2.5"},
      {I(2), I(3), 1, "int:-1"},
      {I(dos53), I(dos53), 2, "int:81129638414606681695789005144064"},
      {I(dos53 + 1), F(1.0), 0, "float:9007199254740992.0"},
      {I(puro::kI128Max), I(1), 0, "FueraDeRango"},
      {I(puro::kI128Min), I(1), 1, "FueraDeRango"},
      {I(puro::kI128Max), I(2), 2, "FueraDeRango"},
      {I(1), I(1), 9, "Interno(\"operación desconocida: 9\")"},
  };
  for (const auto& c : casos) EXPECT_EQ(ver(operar_numeros(c.a, c.b, c.codigo)), c.resultado) << c.codigo;
  EXPECT_EQ(ver(sumar_numeros(I(1), I(2))), "int:3");
  EXPECT_EQ(ver(restar_numeros(F(1.0), I(2))), "float:-1.0");
  EXPECT_EQ(ver(multiplicar_numeros(I(3), F(0.5))), "float:1.5");
}

TEST(NumeroExacto, Suma) {
  // Adding doubles plainly from left to right would give 0.6000000000000001 in the first case and
  // 0.0 for 1e100 + 1 - 1e100, so the sum has to recover the lost digits. An infinity must stay
  // infinite, and an empty list is the integer 0.
  struct Caso {
    std::vector<NumeroExacto> lista;
    const char* resultado;
  } casos[] = {
      {{F(0.1), F(0.2), F(0.3)}, "float:0.6"},
      {{I(1), I(2)}, "int:3"},
      {{I(1), F(0.5)}, "float:1.5"},
      {{}, "int:0"},
      {{F(1e100), F(1.0), F(-1e100)}, "float:1.0"},
      {{I(3), F(0.1), I(5), F(0.2)}, "float:8.3"},
      {{F(INFINITY), F(1.0)}, "float:inf"},
      {{F(INFINITY), F(-INFINITY)}, "float:nan"},
      {{I(puro::kI128Max), I(1)}, "FueraDeRango"},
  };
  for (const auto& c : casos) EXPECT_EQ(ver(sumar_lista_de_numeros(c.lista)), c.resultado);
}

TEST(NumeroExacto, EnterosYRedondeo) {
  // Truncation goes towards zero and rounding goes half to even: 2.5 gives 2 but 3.5 gives 4. 1e38
  // still fits in 128 bits and shows the double's exact value; 1e40 does not fit. NaN and infinity
  // fail with different errors.
  struct Caso {
    NumeroExacto x;
    const char* truncado;
    const char* redondeado;
  } casos[] = {
      {F(2.5), "int:2", "int:2"},
      {F(3.5), "int:3", "int:4"},
      {F(-0.5), "int:0", "int:0"},
      {F(-3.9), "int:-3", "int:-4"},
      {I(-12), "int:-12", "int:-12"},
      {F(1e38), "int:99999999999999997748809823456034029568", "int:99999999999999997748809823456034029568"},
      {F(1e40), "FueraDeRango", "FueraDeRango"},
      {F(NAN), "Valor(\"cannot convert float NaN to integer\")", "Valor(\"cannot convert float NaN to integer\")"},
      {F(-INFINITY), "FueraDeRango", "FueraDeRango"},
  };
  for (const auto& c : casos) {
    EXPECT_EQ(ver(truncar_a_entero(c.x)), c.truncado) << numero_a_texto(c.x);
    EXPECT_EQ(ver(redondear_a_entero(c.x)), c.redondeado) << numero_a_texto(c.x);
  }
  // The double nearest 2.675 lies slightly below it, so two decimals give 2.67.
  EXPECT_EQ(redondear_decimales(2.675, 2), 2.67);
  double menos_cero = redondear_decimales(-0.004, 2);
  // -0.0 == 0 is true, so only signbit shows that the sign was kept.
  EXPECT_TRUE(menos_cero == 0 && std::signbit(menos_cero));
  EXPECT_EQ(redondear_decimales(0.1, 400), 0.1);
  EXPECT_TRUE(numero_es_entero(F(3.0)));
  EXPECT_TRUE(numero_es_entero(I(3)));
  EXPECT_FALSE(numero_es_entero(F(3.5)));
  EXPECT_FALSE(numero_es_entero(F(INFINITY)));
  EXPECT_FALSE(numero_es_entero(F(NAN)));
  EXPECT_EQ(numero_a_texto(F(1e16)), "1e+16");
  EXPECT_EQ(numero_a_texto(F(100.0)), "100.0");
  EXPECT_EQ(numero_a_texto(I(puro::kI128Min)), "-170141183460469231731687303715884105728");
  // 2^53 + 1 has no double of its own and goes to the even neighbour, 2^53.
  EXPECT_EQ(numero_a_float(I(9007199254740993)), 9007199254740992.0);
}

TEST(NumeroExacto, Comparaciones) {
  const i128 dos53 = i128{1} << 53;
  // Integers and floats are compared exactly: converting 2^53 + 1 to double first would make it
  // equal to 2^53. NaN has no order with anything, while both zeros are equal.
  struct Caso {
    NumeroExacto a, b;
    Orden orden;
  } casos[] = {
      {I(dos53 + 1), F(0x1p53), Orden::Mayor},
      {F(0x1p53), I(dos53 + 1), Orden::Menor},
      {I(dos53), F(0x1p53), Orden::Igual},
      {I(3), F(NAN), Orden::SinOrden},
      {F(NAN), F(1.0), Orden::SinOrden},
      {I(puro::kI128Max), F(INFINITY), Orden::Menor},
      {I(puro::kI128Min), F(-INFINITY), Orden::Mayor},
      {I(-1), F(-0.5), Orden::Menor},
      {I(2), I(10), Orden::Menor},
      {F(-0.0), F(0.0), Orden::Igual},
      {I(0), F(-0.0), Orden::Igual},
  };
  for (const auto& c : casos) EXPECT_EQ(comparar_numeros(c.a, c.b), c.orden) << numero_a_texto(c.a) << " " << numero_a_texto(c.b);
  EXPECT_FALSE(numero_menor(F(NAN), I(1)));
  EXPECT_TRUE(numero_menor(I(1), F(1.5)));
}

TEST(NumeroExacto, DivisionGrandeYUnidades) {
  // Neither operand fits in a double, but the quotient 2^10 does, so they can't be converted
  // before dividing. The next case fails because the quotient itself is too large.
  EXPECT_EQ(dividir_enteros_grandes(puro::Entero(1) << 2000, puro::Entero(1) << 1990).valor(), 1024.0);
  EXPECT_EQ(dividir_enteros_grandes(puro::Entero(1) << 2000, 1).error(), ErrorNegocio::FueraDeRango());
  EXPECT_EQ(dividir_enteros_grandes(3, -2).valor(), -1.5);
  double cero = dividir_enteros_grandes(0, -5).valor();
  EXPECT_FALSE(std::signbit(cero));
  // A kilogram is 1,000,000 base units; a gram and a unit are 1,000 each.
  EXPECT_EQ(cantidad_base_en_unidad(1500000, "kg").valor(), 1.5);
  EXPECT_EQ(cantidad_base_en_unidad(1500, "g").valor(), 1.5);
  EXPECT_EQ(cantidad_base_en_unidad(250, "unidad").valor(), 0.25);
  EXPECT_EQ(cantidad_base_en_unidad(1, "oz").error(), ErrorNegocio::Valor("Unidad desconocida: 'oz'"));
}

}  // namespace
}  // namespace caja::py
