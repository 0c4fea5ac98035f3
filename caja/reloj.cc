/*
 * Gives the cash desk its Paraguay time by passing one clock object to the puro conversions and
 * recasting their failures as internal errors. The clock keeps no time itself: it asks the system
 * clock at each call, so a time fixed for the thread takes effect at once.
 */
#include "caja/reloj.h"

namespace caja::reloj {
namespace {

class RelojCaja final : public puro::tiempo::Reloj {
 public:
  puro::tiempo::FechaHora ahora() const override { return puro::tiempo::reloj_sistema().ahora(); }
};

nucleo::ErrorNegocio interno(const puro::ErrorCantidad& e) {
  return nucleo::ErrorNegocio::Interno(puro::forma_diagnostica(e));
}

}  // namespace

// Never destroyed: detached job threads may read the time while the process
// ends.
const puro::tiempo::Reloj& reloj_caja() {
  static const RelojCaja* reloj = new RelojCaja;
  return *reloj;
}

puro::Resultado<puro::tiempo::FechaHora, nucleo::ErrorNegocio> ahora_local() {
  auto r = puro::tiempo::ahora_paraguay(reloj_caja());
  if (!r.ok()) return puro::falla(interno(r.error()));
  return *r;
}

puro::Resultado<puro::tiempo::Fecha, nucleo::ErrorNegocio> hoy_local() {
  auto r = puro::tiempo::hoy_paraguay(reloj_caja());
  if (!r.ok()) return puro::falla(interno(r.error()));
  return *r;
}

}  // namespace caja::reloj
