// The fixed orders in which the cash desk answers its lists: table names on
// the boards, rows and identifiers by name in the cost reports, and entries
// of the period comparison. Each sorts in place, stably: entries that compare
// equal keep the order they had. Texts compare by their UTF-8 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "caja/py.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::ordenes {

// A stable merge sort that stays within bounds whatever the comparison
// answers (std::stable_sort requires a strict weak order, which "NaN equals
// everything" is not).
void ordenar_estable(std::vector<size_t>& posiciones, const std::function<bool(size_t, size_t)>& antes);

// The positions 0 to n - 1 in the order ordenar_estable gives them.
std::vector<size_t> posiciones_en_orden(size_t n, const std::function<bool(size_t, size_t)>& antes);

// The elements moved out of `elementos` in the order ordenar_estable gives
// their positions.
template <class T>
std::vector<T> sacar_en_orden(std::vector<T>& elementos, const std::function<bool(size_t, size_t)>& antes) {
  std::vector<T> r;
  r.reserve(elementos.size());
  for (size_t p : posiciones_en_orden(elementos.size(), antes)) r.push_back(std::move(elementos[p]));
  return r;
}

// By the value of each name's digits (every character's decimal digit
// value, 0 for any other character, at any precision): 2 before 10, and
// "A3" counts as 3.
void orden_numerico_de_nombres(std::vector<std::string>& nombres);

// By Python's str() of each row's "nombre" cell ("None" without one).
void orden_de_filas_por_nombre(std::vector<nucleo::FilaPy>& filas);

// By str() of each identifier's name cell, then the smaller identifier.
// REQUIRES: every identifier is a key of `nombres`.
void orden_de_ids_por_nombre_y_id(std::vector<int64_t>& ids, const std::map<int64_t, nucleo::ValorSql>& nombres);

// By the name cell of each identifier, or the Text of its decimal digits
// when the map lacks it; two names compare only when both are Text, any
// other pair counts as equal.
void orden_de_ids_por_nombre_conocido(std::vector<int64_t>& ids, const std::map<int64_t, nucleo::ValorSql>& nombres);

// By the "ingrediente" text (its last entry) of each identifier's entry in
// period A, or in period B when A lacks it ("" when the key is missing or
// not a Str).
// REQUIRES: every identifier is a key of at least one map.
void orden_de_ingredientes_de_dos_periodos(std::vector<puro::i128>& ids,
                                           const std::map<puro::i128, nucleo::ValorRespuesta::Dict>& periodo_a,
                                           const std::map<puro::i128, nucleo::ValorRespuesta::Dict>& periodo_b);

// The key of an entry of the relative-change order: abs(d) / r (true
// division), +infinity when r is absent or zero and d is present and not
// zero, the integer 0 when d is absent or zero with such an r, and 0 when
// the division fails.
py::NumeroExacto clave_de_cambio_relativo(const std::optional<py::NumeroExacto>& d,
                                          const std::optional<py::NumeroExacto>& r);

// Sorts `entradas` by the relative-change order of the d and r that `d_y_r`
// gives for each: larger keys first (exact across integers and floats);
// keys that cannot be ordered (NaN) count as equal to every other.
template <class Entrada, class DyR>
void orden_por_cambio_relativo(std::vector<Entrada>& entradas, DyR d_y_r) {
  std::vector<py::NumeroExacto> claves;
  claves.reserve(entradas.size());
  for (const Entrada& e : entradas) {
    const auto& [d, r] = d_y_r(e);
    claves.push_back(clave_de_cambio_relativo(d, r));
  }
  entradas = sacar_en_orden(entradas, [&](size_t a, size_t b) {
    return py::comparar_numeros(claves[a], claves[b]) == py::Orden::Mayor;
  });
}

}  // namespace caja::ordenes
