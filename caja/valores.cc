#include "caja/valores.h"

#include <bit>
#include <cstdint>

#include "caja/py.h"

namespace caja {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

std::weak_ordering comparar_celdas(const ValorSql& a, const ValorSql& b) {
  if (a.si_texto() && b.si_texto()) return a.si_texto()->compare(*b.si_texto()) <=> 0;
  const int64_t* ia = a.si_entero();
  const int64_t* ib = b.si_entero();
  const double* fa = a.si_real();
  const double* fb = b.si_real();
  if (ia && ib) return *ia <=> *ib;
  if ((ia || fa) && (ib || fb)) {
    py::Orden o;
    if (fa && fb) {
      o = *fa < *fb ? py::Orden::Menor : *fa > *fb ? py::Orden::Mayor : py::Orden::Igual;
    } else if (ia) {
      o = py::comparar_entero_con_float(*ia, *fb);
    } else {
      const py::Orden inversa = py::comparar_entero_con_float(*ib, *fa);
      o = inversa == py::Orden::Menor ? py::Orden::Mayor : inversa == py::Orden::Mayor ? py::Orden::Menor : inversa;
    }
    if (o == py::Orden::Menor) return std::weak_ordering::less;
    if (o == py::Orden::Mayor) return std::weak_ordering::greater;
  }
  return std::weak_ordering::equivalent;
}

bool valores_iguales(const ValorRespuesta& a, const ValorRespuesta& b) {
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
