#include "puro/entero.h"

#include <limits>

namespace puro {

uint64_t bits(const Entero& n) {
  if (n.is_zero()) return 0;
  return boost::multiprecision::msb(abs(n)) + 1;
}

std::optional<int64_t> a_i64(const Entero& n) {
  static const Entero minimo = std::numeric_limits<int64_t>::min();
  static const Entero maximo = std::numeric_limits<int64_t>::max();
  if (n < minimo || n > maximo) return std::nullopt;
  return n.convert_to<int64_t>();
}

void dividir_truncando(const Entero& dividendo, const Entero& divisor, Entero& cociente,
                       Entero& resto) {
  boost::multiprecision::divide_qr(dividendo, divisor, cociente, resto);
}

}  // namespace puro
