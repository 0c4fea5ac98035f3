// The small steps several kinds of the catalogue's records take; for the
// catalogue's own sources.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/catalogo/comun.h"
#include "nucleo/filas.h"
#include "nucleo/py/filas.h"
#include "nucleo/registros.h"
#include "puro/entero.h"
#include "puro/valor_py.h"

namespace nucleo::catalogo {

using puro::falla;
using puro::ValorPy;

inline Res<int64_t> id_de(const puro::Entero& n) {
  auto i = puro::a_i64(n);
  if (!i) return falla(ErrorNegocio::FueraDeRango());
  return *i;
}

inline Res<std::vector<ValorSql>> parametros_de(const CamposCuerpo& campos) {
  std::vector<ValorSql> r;
  r.reserve(campos.size() + 1);
  for (const auto& [k, v] : campos) r.push_back(PROBAR(py::valor_a_parametro_sql(v)));
  return r;
}

// n question marks joined by the separator.
inline std::string marcas_de(std::size_t n, std::string_view separador) {
  std::string r;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) r += separador;
    r += "?";
  }
  return r;
}

}  // namespace nucleo::catalogo
