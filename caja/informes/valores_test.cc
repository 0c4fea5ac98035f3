/*
 * Checks the value readers against tables of inputs and expected texts, and checks by address
 * which entry valor_de_clave returns. Number results pass through ver first, so that one string
 * comparison covers presence, kind and value.
 */
#include "caja/informes/valores.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "caja/valor_json.h"

namespace caja::informes {
namespace {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// "int 5", "float 0.01" or "none".
std::string ver(const std::optional<py::NumeroExacto>& n) {
  if (!n) return "none";
  // The kind is part of the text so that a right value of the wrong kind still fails, such as a
  // Bool that came back as a float.
  return std::string(n->es_int() ? "int " : "float ") + py::numero_a_texto(*n);
}

TEST(MontoANumero, SegunLaClaseDelValor) {
  // 2^127 is the first integer past the signed 128-bit range, so dos_127 - 1 and -dos_127 are the
  // two extremes that must pass and dos_127 itself must give none. It is built as a puro::Entero
  // because the shift would overflow a built-in integer.
  const puro::Entero dos_127 = puro::Entero(1) << 127;
  const struct {
    ValorRespuesta valor;
    const char* numero;
  } casos[] = {
      {ValorRespuesta::centesimos(150), "float 1.5"},
      {ValorRespuesta::centesimos(1), "float 0.01"},
      {ValorRespuesta::centesimos(-5), "float -0.05"},
      {ValorRespuesta::racional(1, 3), "float 0.3333333333333333"},
      {ValorRespuesta::racional(1, 0), "none"},
      {ValorRespuesta::racional(puro::Entero(1) << 1100, 1), "none"},
      {ValorRespuesta::booleano(true), "int 1"},
      {ValorRespuesta::booleano(false), "int 0"},
      {ValorRespuesta::entero(dos_127 - 1), "int 170141183460469231731687303715884105727"},
      {ValorRespuesta::entero(-dos_127), "int -170141183460469231731687303715884105728"},
      {ValorRespuesta::entero(dos_127), "none"},
      {ValorRespuesta::calculado(2.5), "float 2.5"},
      {ValorRespuesta::calculado(NAN), "float nan"},
      {ValorRespuesta::texto("5"), "none"},
      {ValorRespuesta::nulo(), "none"},
      {ValorRespuesta::lista({}), "none"},
      {ValorRespuesta::dict({}), "none"},
  };
  // Comparing texts lets the NaN case match, which a comparison of doubles never would. The JSON
  // of the input names the case that failed.
  for (const auto& c : casos) EXPECT_EQ(ver(monto_a_numero(c.valor)), c.numero) << valor_a_json(c.valor);
}

TEST(ValorDeClave, LaUltimaEntradaPorReferencia) {
  // The key "a" appears twice on purpose, at positions 0 and 2, so that a search that stopped at
  // the first match would fail.
  const ValorRespuesta::Dict d = {{"a", ValorRespuesta::entero(1)},
                                  {"b", ValorRespuesta::texto("x")},
                                  {"a", ValorRespuesta::entero(2)}};
  // Addresses are compared, not values: the result refers into d and is valid only as long as d
  // is.
  EXPECT_EQ(&valor_de_clave(d, "a"), &d[2].valor);
  EXPECT_EQ(&valor_de_clave(d, "b"), &d[1].valor);
  // "A" differs from the stored "a" only in case and must count as missing.
  const ValorRespuesta& falta = valor_de_clave(d, "A");
  EXPECT_EQ(falta.tipo(), ValorRespuesta::Tipo::Null);
  EXPECT_EQ(&valor_de_clave({}, "a"), &falta);  // one shared Null, no copy
}

TEST(CeldaATexto, ClaveDeAgrupamiento) {
  // Integer 7 and real 7.0 must share a text while the text "7" must not. 4503599627370495.5 is
  // 2^52 - 0.5, the largest double that still has a fraction, so it needs all its digits on both
  // sides of the point.
  const struct {
    ValorSql celda;
    const char* texto;
  } casos[] = {
      {ValorSql::entero(7), "n7"},
      {ValorSql::real(7.0), "n7"},
      {ValorSql::entero(-12), "n-12"},
      {ValorSql::real(-0.0), "n0"},
      {ValorSql::real(1e300), "n0"},  // beyond 128 bits
      {ValorSql::real(1e20), "n100000000000000000000"},
      {ValorSql::real(7.5), "f7.5"},
      {ValorSql::real(0.1), "f0.1"},
      {ValorSql::real(-2.25), "f-2.25"},
      {ValorSql::real(1e-7), "f0.0000001"},
      {ValorSql::real(123456789.125), "f123456789.125"},
      {ValorSql::real(4503599627370495.5), "f4503599627370495.5"},
      {ValorSql::real(NAN), "fNaN"},
      {ValorSql::real(INFINITY), "finf"},
      {ValorSql::real(-INFINITY), "f-inf"},
      {ValorSql::texto("7"), "t7"},
      {ValorSql::texto(""), "t"},
      {ValorSql::nulo(), "None"},
      {ValorSql::blob({1, 2, 255}), "b[1, 2, 255]"},
      {ValorSql::blob({}), "b[]"},
  };
  for (const auto& c : casos) EXPECT_EQ(celda_a_texto(c.celda), c.texto) << c.texto;
}

}  // namespace
}  // namespace caja::informes
