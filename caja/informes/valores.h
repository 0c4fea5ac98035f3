// Reading the values of report rows: an answer value as a number, the value
// of a key of an answer dict, and the grouping-key text of a SQL cell that
// reports match rows by. Shared by the metrics and the period comparisons.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "caja/fracciones.h"
#include "caja/ordenes.h"
#include "caja/py.h"
#include "caja/valores.h"
#include "nucleo/claves.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::informes {

// Bool as Int 0 or 1; an Int within 128 bits; Centesimos and Racional as the
// nearest float of the exact quotient (none when a Racional has no finite
// one); Calculado as it is, NaN included. Null, Str, List, Dict: none.
std::optional<py::NumeroExacto> monto_a_numero(const nucleo::ValorRespuesta& valor);

// The value of the last entry with that key, or a shared, static Null.
using nucleo::valor_de_clave;

// The text rows are matched by, with Python's equality between int and
// float: Null "None", an integer or an integral finite Real "n" + digits
// (n0 for an integral Real beyond 128 bits), another Real "f" + its shortest
// round-trip digits without exponent ("fNaN", "finf", "f-inf"), Text "t" +
// the text, Blob "b[1, 2, 255]". Never fails.
std::string celda_a_texto(const nucleo::ValorSql& celda);

// The key text of a tuple of cells: celda_a_texto of each, length-prefixed,
// so that two tuples share a key only when their cells match one by one.
std::string clave_de_celdas(std::initializer_list<const nucleo::ValorSql*> celdas);

// Groups kept in the order they are first met and found again by their key
// text (clave_de_celdas) through a hash index, so that grouping n rows costs
// n lookups and not a search of the groups built so far for each.
template <class Grupo>
class GruposPorClave {
 public:
  // The group of `clave`; `crear()` makes it, at the end, when it is new.
  template <class Crear>
  Grupo& buscar_o_crear(const std::string& clave, Crear&& crear) {
    const auto [en, nuevo] = indice_.try_emplace(clave, grupos_.size());
    if (nuevo) grupos_.push_back(crear());
    return grupos_[en->second];
  }
  std::vector<Grupo>& grupos() { return grupos_; }

 private:
  std::vector<Grupo> grupos_;
  std::unordered_map<std::string, std::size_t> indice_;
};

// The answer rows `filas[i].fila` in the stable order that `antes` (a
// comparison of two elements of `filas`) gives, through
// caja::ordenes::ordenar_estable since cell orders are not strict. The rows
// are moved out.
template <class Fila, class Antes>
nucleo::ValorRespuesta::Lista filas_en_orden(std::vector<Fila>& filas, Antes antes) {
  nucleo::ValorRespuesta::Lista r;
  r.reserve(filas.size());
  for (std::size_t i :
       ordenes::posiciones_en_orden(filas.size(), [&](std::size_t a, std::size_t b) { return antes(filas[a], filas[b]); }))
    r.push_back(std::move(filas[i].fila));
  return r;
}

// Python's round(float(x), 2) of an amount summed exactly: the nearest
// float of the integer or of the fraction (FueraDeRango beyond the float
// range), rounded with ties to even on its binary value.
double monto_redondeado(int64_t monto);
py::Res<double> monto_redondeado(const FraccionPy& monto);

}  // namespace caja::informes
