/*
 * Reads SQL cells as exact numbers and builds on that the ordering of cells; a separate recursive
 * comparison decides whether two answer values are identical. The ordering treats pairs it cannot
 * rank as equivalent, whereas the equality is strict about kind and stored form.
 */
#include "caja/valores.h"

#include <bit>
#include <cstdint>
#include <optional>

#include "caja/py.h"

namespace caja {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

std::optional<py::NumeroExacto> numero_de_celda(const ValorSql& celda) {
  if (const int64_t* n = celda.si_entero()) return py::NumeroExacto::Int(*n);
  if (const double* x = celda.si_real()) return py::NumeroExacto::Float(*x);
  return std::nullopt;
}

py::NumeroExacto celda_a_numero(const ValorSql& celda) {
  return numero_de_celda(celda).value_or(py::NumeroExacto::Int(0));
}

std::weak_ordering comparar_celdas(const ValorSql& a, const ValorSql& b) {
  // Bytes compare as unsigned, so Ñ (first byte C3) sorts after Z (5A). A text against a number
  // falls through, as a text gives no number.
  if (a.si_texto() && b.si_texto()) return a.si_texto()->compare(*b.si_texto()) <=> 0;
  const auto x = numero_de_celda(a), y = numero_de_celda(b);
  if (x && y) {
    // Exact between an integer and a float; NaN orders nothing.
    switch (py::comparar_numeros(*x, *y)) {
      case py::Orden::Menor: return std::weak_ordering::less;
      case py::Orden::Mayor: return std::weak_ordering::greater;
      // Equal numbers and pairs with a NaN both end here and come out equivalent.
      default: break;
    }
  }
  return std::weak_ordering::equivalent;
}

bool valores_iguales(const ValorRespuesta& a, const ValorRespuesta& b) {
  // Equal kinds are a precondition of the branches below, which dereference the same accessor on
  // both sides.
  if (a.tipo() != b.tipo()) return false;
  switch (a.tipo()) {
    case ValorRespuesta::Tipo::Null:
      return true;
    case ValorRespuesta::Tipo::Calculado:
      return std::bit_cast<uint64_t>(*a.si_calculado()) == std::bit_cast<uint64_t>(*b.si_calculado());
    case ValorRespuesta::Tipo::List: {
      const auto& la = *a.si_lista();
      const auto& lb = *b.si_lista();
      if (la.size() != lb.size()) return false;
      for (size_t i = 0; i < la.size(); ++i)
        if (!valores_iguales(la[i], lb[i])) return false;
      return true;
    }
    case ValorRespuesta::Tipo::Dict: {
      const auto& da = *a.si_dict();
      const auto& db = *b.si_dict();
      if (da.size() != db.size()) return false;
      // Entries are matched by position, so the same keys in another order make the dicts differ.
      for (size_t i = 0; i < da.size(); ++i)
        if (da[i].clave != db[i].clave || !valores_iguales(da[i].valor, db[i].valor)) return false;
      return true;
    }
    default:
      // Bool, Int, Centesimos, Racional and Str compare their payloads as
      // stored (a Racional is not reduced first).
      return a.dato == b.dato;
  }
}

}  // namespace caja
