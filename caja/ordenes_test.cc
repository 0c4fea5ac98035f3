/*
 * Checks the orders with small lists whose results can be worked out by hand, mixing ordinary
 * values with ties, missing names, Null cells, NaN and numbers beyond 128 bits. Most cases sort a
 * list in place and compare the whole result, so a broken tie shows as well as a wrong order. The
 * key of the relative change is tested apart from the sort that uses it. The last case feeds the
 * merge sort a contradictory comparison and asks just for a permutation.
 */
#include "caja/ordenes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace caja::ordenes {
namespace {

using nucleo::FilaPy;
using nucleo::ValorSql;
using py::NumeroExacto;

TEST(Ordenes, NombresPorElValorDeSusDigitos) {
  std::vector<std::string> n = {"10", "2", "1", "A3", "01", "Mesa", "٣"};  // ٣ is an Arabic-Indic 3
  orden_numerico_de_nombres(n);
  // 10, 2, 1, 3, 1, 0, 3: "Mesa" counts 0; "1" and "01" keep their order, so
  // do "A3" and "٣".
  EXPECT_EQ(n, (std::vector<std::string>{"Mesa", "1", "01", "2", "A3", "٣", "10"}));
  // Both numbers are beyond 128 bits, so keys of a fixed width would overflow. The longer one
  // comes first to make the sort move something.
  std::vector<std::string> grandes = {std::string(40, '9'), std::string(39, '9')};
  orden_numerico_de_nombres(grandes);
  EXPECT_EQ(grandes[0].size(), 39u);
}

TEST(Ordenes, FilasPorNombre) {
  // Passing nullopt leaves the row without a "nombre" cell, which is how the "None" case arises.
  auto fila = [](std::optional<std::string> nombre, int64_t id) {
    FilaPy f;
    f.poner("id", ValorSql::entero(id));
    if (nombre) f.poner("nombre", ValorSql::texto(*nombre));
    return f;
  };
  // "Ñ" begins with byte 0xC3, above every ASCII letter, so "Ñoquis" ends up last, even after
  // "ananá".
  std::vector<FilaPy> filas = {fila("ananá", 1), fila("Zapallo", 2), fila("Ñoquis", 3), fila(std::nullopt, 4),
                               fila("Zapallo", 5)};
  orden_de_filas_por_nombre(filas);
  std::vector<int64_t> ids;
  for (const auto& f : filas) ids.push_back(*f.celda("id").si_entero());
  // "None" sorts with the upper-case words; equal names keep their order.
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 2, 5, 1, 3}));
}

TEST(Ordenes, IdentificadoresPorNombre) {
  // Ids 3 and 7 share a name to test the tie. Id 4 has a Null name, which the first order reads as
  // "None" and the second cannot compare.
  const std::map<int64_t, ValorSql> nombres = {
      {3, ValorSql::texto("pan")}, {7, ValorSql::texto("pan")}, {9, ValorSql::texto("agua")}, {4, ValorSql::nulo()}};
  std::vector<int64_t> ids = {7, 3, 9, 4};
  orden_de_ids_por_nombre_y_id(ids, nombres);
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 9, 3, 7}));  // "None" < "agua" < "pan"

  // Unknown identifiers are named by their digits; a Null name compares
  // with nothing and stays where it was.
  std::vector<int64_t> conocidos = {7, 12, 9, 4, 3};
  // Passes of the merge: {12, 7, 9, 4, 3}, then {12, 9, 7, 4, 3}, where "agua" passes "pan" and
  // the Null of 4 stays behind 7. The last pass changes nothing, as 3 ties with 7 and with 4.
  orden_de_ids_por_nombre_conocido(conocidos, nombres);
  EXPECT_EQ(conocidos, (std::vector<int64_t>{12, 9, 7, 4, 3}));
}

TEST(Ordenes, IngredientesDeDosPeriodos) {
  using nucleo::ValorRespuesta;
  using Dict = ValorRespuesta::Dict;
  auto dict = [](ValorRespuesta nombre) { return Dict{{"ingrediente", std::move(nombre)}}; };
  // Id 1 is in both maps, and its "tomate" here must win over the "zzz" of period B. The integer
  // name of id 2 counts as "".
  const std::map<puro::i128, Dict> a = {{1, dict(ValorRespuesta::texto("tomate"))}, {2, dict(ValorRespuesta::entero(5))}};
  const std::map<puro::i128, Dict> b = {{1, dict(ValorRespuesta::texto("zzz"))},
                                        {3, dict(ValorRespuesta::texto("ajo"))},
                                        {4, Dict{}},
                                        {5, Dict{{"ingrediente", ValorRespuesta::texto("zzz")},
                                                 {"ingrediente", ValorRespuesta::texto("Azúcar")}}},
                                        {6, dict(ValorRespuesta::texto("Aceite"))},
                                        {7, dict(ValorRespuesta::texto("azúcar"))}};
  std::vector<puro::i128> ids = {1, 3, 2, 4, 5, 6, 7};
  orden_de_ingredientes_de_dos_periodos(ids, a, b);
  // "", "", "Aceite", "Azúcar" (the last entry counts), "ajo", "azúcar",
  // "tomate": upper case before lower case, "ú" after every ASCII letter.
  EXPECT_EQ(ids, (std::vector<puro::i128>{2, 4, 6, 5, 3, 7, 1}));
}

TEST(Ordenes, ClaveDelCambioRelativo) {
  using O = std::optional<NumeroExacto>;
  auto i = [](int64_t n) { return O(NumeroExacto::Int(n)); };
  auto f = [](double x) { return O(NumeroExacto::Float(x)); };
  struct Caso {
    O d, r;
    NumeroExacto clave;
  } casos[] = {
      {i(5), i(0), NumeroExacto::Float(INFINITY)},
      {i(-5), f(-0.0), NumeroExacto::Float(INFINITY)},
      {i(5), std::nullopt, NumeroExacto::Float(INFINITY)},
      {i(0), i(0), NumeroExacto::Int(0)},
      {std::nullopt, i(0), NumeroExacto::Int(0)},
      {std::nullopt, i(4), NumeroExacto::Int(0)},
      {i(-3), i(4), NumeroExacto::Float(0.75)},
      {i(1), i(3), NumeroExacto::Float(1.0 / 3.0)},
      {f(-1.5), i(2), NumeroExacto::Float(0.75)},
      {O(NumeroExacto::Int(puro::kI128Min)), i(2), NumeroExacto::Float(std::ldexp(1.0, 126))},
  };
  // The last case takes abs() of -2^127, which 128 bits cannot hold, and halves it to 2^126, a
  // value a double holds exactly.
  for (const auto& c : casos) {
    const NumeroExacto k = clave_de_cambio_relativo(c.d, c.r);
    EXPECT_EQ(py::comparar_numeros(k, c.clave), py::Orden::Igual) << py::numero_a_texto(k) << " vs " << py::numero_a_texto(c.clave);
    // The comparison above works across integers and floats, so the kind of the key is checked on
    // its own: the zero results must be the integer 0.
    EXPECT_EQ(k.es_int(), c.clave.es_int()) << py::numero_a_texto(k);
  }
}

TEST(Ordenes, PorCambioRelativo) {
  struct Entrada {
    std::string nombre;
    std::optional<NumeroExacto> d, r;
  };
  // The keys in this order are 0, 0.5, +infinity, NaN, 1.0 and 0.5.
  std::vector<Entrada> e = {
      {"cero", NumeroExacto::Int(0), NumeroExacto::Int(0)},
      {"medio", NumeroExacto::Int(1), NumeroExacto::Int(2)},
      {"infinito", NumeroExacto::Int(5), NumeroExacto::Int(0)},
      {"nan", NumeroExacto::Float(NAN), NumeroExacto::Int(1)},
      {"uno", NumeroExacto::Float(-3.0), NumeroExacto::Int(3)},
      {"otro medio", NumeroExacto::Int(-2), NumeroExacto::Int(4)},
  };
  // std::tie gives references into the entry, which stays in the vector while its key is computed.
  orden_por_cambio_relativo(e, [](const Entrada& x) { return std::tie(x.d, x.r); });
  std::vector<std::string> nombres;
  for (const auto& x : e) nombres.push_back(x.nombre);
  ASSERT_EQ(nombres.size(), 6u);
  // The NaN key stands wherever the merge leaves it; the others are in
  // order, the two halves in their original order.
  std::vector<std::string> sin_nan;
  for (const auto& n : nombres)
    if (n != "nan") sin_nan.push_back(n);
  EXPECT_EQ(sin_nan, (std::vector<std::string>{"infinito", "uno", "medio", "otro medio", "cero"}));
}

TEST(Ordenes, OrdenEstableConUnaComparacionSinOrden) {
  // Whatever the comparison answers, the result is a permutation.
  std::vector<size_t> p(1000);
  for (size_t i = 0; i < p.size(); ++i) p[i] = i;
  // 7 and 13 both leave 1 modulo 3, so this asks whether a + b is a multiple of 3. It holds for
  // (1, 2) and (2, 1) alike, and even for (3, 3), which no strict order allows.
  ordenar_estable(p, [](size_t a, size_t b) { return (a * 7 + b * 13) % 3 == 0; });
  // A lost or repeated position would show as a gap against 0 to 999 once the copy is sorted.
  std::vector<size_t> visto(p.begin(), p.end());
  std::sort(visto.begin(), visto.end());
  for (size_t i = 0; i < visto.size(); ++i) ASSERT_EQ(visto[i], i);
}

}  // namespace
}  // namespace caja::ordenes
