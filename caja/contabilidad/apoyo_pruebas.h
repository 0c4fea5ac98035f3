// Support of the accounting tests only: request values written short, and
// a result's error text ("" on success).
#pragma once

#include <cstdint>
#include <string>

#include "caja/mesas/apoyo_pruebas.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::contabilidad::apoyo {

inline puro::ValorPy T(std::string s) { return puro::ValorPy::Str(std::move(s)); }
inline puro::ValorPy I(int64_t n) { return puro::ValorPy::Int(puro::Entero(n)); }
inline puro::ValorPy F(double x) { return puro::ValorPy::Float(x); }
inline puro::ValorPy B(bool b) { return puro::ValorPy::Bool(b); }
inline const puro::ValorPy N = puro::ValorPy::None();

template <class T>
std::string error(const puro::Resultado<T, nucleo::ErrorNegocio>& r) {
  return r ? "" : r.error().mensaje;
}

}  // namespace caja::contabilidad::apoyo
