/*
 * Checks the cell ordering pair by pair, then the stable sort that runs on it, and last the strict
 * equality of answer values. The sort test matters because the ordering is not transitive, so it
 * asks for properties of the result where no single order is right. Failure messages print the
 * operands through the cash desk's own text functions.
 */
#include "caja/valores.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "caja/ordenes.h"
#include "caja/py/filas.h"
#include "caja/valor_json.h"

namespace caja {
namespace {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// The table covers each rule: bytewise texts, exact numbers, and pairs that cannot be ranked. An
// order is checked in both directions for 3 against 3.5.
TEST(CompararCeldas, TextosPorBytesNumerosExactosYElRestoIgual) {
  const auto menor = std::weak_ordering::less, igual = std::weak_ordering::equivalent;
  const auto mayor = std::weak_ordering::greater;
  const struct {
    ValorSql a, b;
    std::weak_ordering orden;
  } casos[] = {
      {ValorSql::texto("Pizza"), ValorSql::texto("pizza"), menor},            // capitals first
      {ValorSql::texto("\xC3\x91oquis"), ValorSql::texto("Zapallo"), mayor},  // Ñ is a two-byte letter
      {ValorSql::texto("Pan"), ValorSql::texto("Panceta"), menor},            // a prefix first
      {ValorSql::texto(""), ValorSql::texto(""), igual},
      {ValorSql::entero(3), ValorSql::real(3.0), igual},
      {ValorSql::entero(3), ValorSql::real(3.5), menor},
      {ValorSql::real(3.5), ValorSql::entero(3), mayor},
      {ValorSql::entero(-2), ValorSql::entero(10), menor},
      // 2^53 + 1 is not a double: converting it would call them equal.
      {ValorSql::entero(9007199254740993), ValorSql::real(9007199254740992.0), mayor},
      {ValorSql::real(NAN), ValorSql::entero(1), igual},
      {ValorSql::real(-INFINITY), ValorSql::real(NAN), igual},
      {ValorSql::nulo(), ValorSql::texto("a"), igual},
      {ValorSql::texto("10"), ValorSql::entero(9), igual},
      {ValorSql::blob({1}), ValorSql::entero(0), igual},
  };
  for (const auto& c : casos)
    EXPECT_EQ(comparar_celdas(c.a, c.b), c.orden) << py::celda_a_str(c.a) << " against " << py::celda_a_str(c.b);
}

// The sorts the reports run on it: a column of texts bytewise, equal texts
// in their order; cells that equal everything keep their order relative to
// each other, and the sort stays a permutation.
TEST(CompararCeldas, OrdenaEstableSinSerOrdenDebilEstricto) {
  // Sorts positions instead of cells, so the result shows which of two equal cells came first.
  const auto ordenar = [](const std::vector<ValorSql>& celdas) {
    std::vector<size_t> p(celdas.size());
    for (size_t i = 0; i < p.size(); ++i) p[i] = i;
    ordenes::ordenar_estable(p, [&](size_t a, size_t b) { return comparar_celdas(celdas[a], celdas[b]) < 0; });
    return p;
  };
  // By bytes B (42) precedes a (61) and b (62). Position 2 comes first, the two equal texts keep
  // their order as 1 and 3, and position 0 ends the list.
  EXPECT_EQ(ordenar({ValorSql::texto("b"), ValorSql::texto("a"), ValorSql::texto("B"), ValorSql::texto("a")}),
            (std::vector<size_t>{2, 1, 3, 0}));

  // Here "a" is less than "b", yet both equal the nulls between them, so the exact final order is
  // not asserted.
  const std::vector<ValorSql> mezcla = {ValorSql::texto("b"), ValorSql::nulo(), ValorSql::texto("a"),
                                        ValorSql::real(NAN), ValorSql::nulo(), ValorSql::entero(1)};
  const auto p = ordenar(mezcla);
  std::vector<size_t> vistos = p, nulos;
  std::sort(vistos.begin(), vistos.end());
  // Sorted again as plain numbers, the positions must be 0 to 5, which proves that no cell was
  // lost or doubled.
  EXPECT_EQ(vistos, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
  for (size_t i : p)
    if (mezcla[i].tipo() == ValorSql::Tipo::Null) nulos.push_back(i);
  // The two nulls started at 1 and 4 and must still appear in that order, wherever they land.
  EXPECT_EQ(nulos, (std::vector<size_t>{1, 4}));
}

TEST(ValoresIguales, MismaClaseYMismoContenido) {
  // Takes a list of pairs and not a map, so cases can choose the entry order and repeat a key.
  const auto d = [](std::vector<std::pair<const char*, int64_t>> pares) {
    ValorRespuesta::Dict r;
    for (auto [k, v] : pares) r.push_back({k, ValorRespuesta::entero(v)});
    return ValorRespuesta::dict(std::move(r));
  };
  // The rational 1/2 differs from 2/4 because stored parts are compared. The NaN pair is equal
  // because both sides hold the same bits, and 0.0 inside a list still differs from -0.0, which
  // shows that the rule reaches nested values.
  const struct {
    ValorRespuesta a, b;
    bool iguales;
  } casos[] = {
      {ValorRespuesta::calculado(0.0), ValorRespuesta::calculado(-0.0), false},
      {ValorRespuesta::calculado(NAN), ValorRespuesta::calculado(NAN), true},
      {ValorRespuesta::entero(3), ValorRespuesta::calculado(3.0), false},
      {ValorRespuesta::entero(3), ValorRespuesta::entero(3), true},
      {ValorRespuesta::booleano(true), ValorRespuesta::entero(1), false},
      {ValorRespuesta::centesimos(150), ValorRespuesta::centesimos(150), true},
      {ValorRespuesta::racional(1, 2), ValorRespuesta::racional(2, 4), false},  // as stored
      {ValorRespuesta::texto("a"), ValorRespuesta::texto("a"), true},
      {ValorRespuesta::nulo(), ValorRespuesta::nulo(), true},
      {d({{"a", 1}, {"b", 2}}), d({{"b", 2}, {"a", 1}}), false},
      {d({{"a", 1}, {"b", 2}}), d({{"a", 1}, {"b", 2}}), true},
      {d({{"a", 1}}), d({{"a", 1}, {"a", 1}}), false},
      {ValorRespuesta::lista({ValorRespuesta::calculado(0.0)}), ValorRespuesta::lista({ValorRespuesta::calculado(-0.0)}),
       false},
      {ValorRespuesta::lista({}), ValorRespuesta::lista({ValorRespuesta::nulo()}), false},
  };
  // Each pair is tried both ways round, so an answer that depended on the side would fail.
  for (const auto& c : casos) {
    EXPECT_EQ(valores_iguales(c.a, c.b), c.iguales) << valor_a_json(c.a) << " " << valor_a_json(c.b);
    EXPECT_EQ(valores_iguales(c.b, c.a), c.iguales) << valor_a_json(c.b) << " " << valor_a_json(c.a);
  }
}

}  // namespace
}  // namespace caja
