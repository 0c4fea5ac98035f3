/*
 * Serves a millisecond time that starts at a given base and advances with a monotonic source, so
 * changes to the wall clock don't move it.
 */
#include "acceso/reloj.h"

#include <limits>

namespace acceso::reloj {
namespace {

class DelSistema final : public Monotono {
 public:
  Instante ahora() const override {
    return std::chrono::duration_cast<Instante>(std::chrono::steady_clock::now().time_since_epoch());
  }
};

}  // namespace

std::shared_ptr<const Monotono> del_sistema() {
  static const std::shared_ptr<const Monotono> reloj = std::make_shared<DelSistema>();
  return reloj;
}

// On overflow the sign of b picks the limit: max + 1 stays max, min + -1 stays min.
std::int64_t sumar_acotado(std::int64_t a, std::int64_t b) {
  std::int64_t r;
  if (!__builtin_add_overflow(a, b, &r)) return r;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The start is read through the member because the parameter has been moved from; fuente must not
// be null.
RelojServido::RelojServido(std::int64_t base, std::shared_ptr<const Monotono> fuente)
    : base_(base), fuente_(std::move(fuente)), inicio_(fuente_->ahora()) {}

std::int64_t RelojServido::operator()() const {
  const std::int64_t transcurrido = (fuente_->ahora() - inicio_).count();
  const std::int64_t segundos = transcurrido / 1'000'000'000;
  const std::int64_t resto = transcurrido % 1'000'000'000;
  // 1'234'567'890 ns is 1 s and 234'567'890 ns, giving base + 1234.
  return sumar_acotado(base_, segundos * 1000 + resto / 1'000'000);
}

RelojServido nuevo_reloj_servido(std::int64_t base, std::shared_ptr<const Monotono> fuente) {
  return RelojServido(base, std::move(fuente));
}

}  // namespace acceso::reloj
