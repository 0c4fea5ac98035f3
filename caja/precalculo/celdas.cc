/*
 * Reads cells by position, with defaults for short rows and other cell types, and adds totals with
 * an overflow check.
 */
#include "caja/precalculo/celdas.h"

namespace caja::precalculo {

const nucleo::ValorSql& celda_en(const nucleo::FilaPy& fila, std::size_t i) {
  // Static, because the function returns a reference that must outlive the call.
  static const nucleo::ValorSql kNula;
  return i < fila.entradas.size() ? fila.entradas[i].second : kNula;
}

int64_t entero_o_cero(const nucleo::FilaPy& fila, std::size_t i) {
  const int64_t* n = celda_en(fila, i).si_entero();
  return n ? *n : 0;
}

Res<puro::Nada> sumar_a(int64_t& a, int64_t b) {
  int64_t suma;
  if (__builtin_add_overflow(a, b, &suma)) return puro::falla(nucleo::ErrorNegocio::FueraDeRango());
  a = suma;
  return puro::Nada{};
}

}  // namespace caja::precalculo
