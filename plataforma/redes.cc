/*
 * Provides a Linux layer where nothing can be fetched and a simulation that plays back a scripted
 * list of networks. In the simulation, a handle is the network's index plus kPrimeraRed, so
 * lookups just subtract it. Handles given out go into a set and leave it in liberar(), which lets
 * sin_liberar() reveal what a caller forgot.
 */
#include "plataforma/redes.h"

namespace plataforma::redes {
namespace {

constexpr Objeto kAdministrador = 1;
constexpr Objeto kEnumerador = 2;
constexpr Objeto kPrimeraRed = 3;

class Linux final : public ApiRedes {
 public:
  std::int32_t iniciar_com() override { return kE_NOTIMPL; }
  void terminar_com() override {}
  std::optional<Objeto> crear_administrador() override { return std::nullopt; }
  std::optional<Objeto> enumerar_conectadas(Objeto) override { return std::nullopt; }
  std::optional<Objeto> siguiente(Objeto) override { return std::nullopt; }
  LecturaNombre nombre(Objeto) override { return {}; }
  std::optional<std::int32_t> categoria(Objeto) override { return std::nullopt; }
  void liberar(Objeto) override {}
};

}  // namespace

ApiRedes& sistema() {
  static auto* s = new Linux();
  return *s;
}

std::int32_t RedesSimuladas::iniciar_com() {
  diario.anotar("iniciar_com");
  hilo_com = std::this_thread::get_id();
  return resultado_com;
}

void RedesSimuladas::terminar_com() { diario.anotar("terminar_com"); }

std::optional<Objeto> RedesSimuladas::crear_administrador() {
  diario.anotar("crear");
  // A scripted failure is noted but adds no live object, so the caller owes no release for it.
  if (!crea) return std::nullopt;
  std::lock_guard l(m_);
  vivos_.insert(kAdministrador);
  return kAdministrador;
}

std::optional<Objeto> RedesSimuladas::enumerar_conectadas(Objeto administrador) {
  diario.anotar("enumerar " + std::to_string(administrador));
  if (!enumera) return std::nullopt;
  std::lock_guard l(m_);
  // Each enumeration starts again from the first network and gives out the same handles as before.
  entregadas_ = 0;
  vivos_.insert(kEnumerador);
  return kEnumerador;
}

std::optional<Objeto> RedesSimuladas::siguiente(Objeto enumerador) {
  diario.anotar("siguiente " + std::to_string(enumerador));
  std::lock_guard l(m_);
  // An empty falla_siguiente_en equals no index. When it matches, the position does not advance,
  // so asking again fails again.
  if (entregadas_ >= redes.size() || falla_siguiente_en == entregadas_) return std::nullopt;
  // With two networks the calls give 3, then 4, then none.
  const Objeto red = kPrimeraRed + entregadas_++;
  vivos_.insert(red);
  return red;
}

LecturaNombre RedesSimuladas::nombre(Objeto red) {
  diario.anotar("nombre " + std::to_string(red));
  // at() throws for a handle that is not a network: the enumerator, 2, wraps around to a huge
  // index.
  const RedSimulada& r = redes.at(red - kPrimeraRed);
  if (!r.nombre) return {};
  // The outer optional says whether the read works, the inner one whether there is a string.
  if (!*r.nombre) return {true, std::nullopt};
  return {true, **r.nombre};
}

std::optional<std::int32_t> RedesSimuladas::categoria(Objeto red) {
  diario.anotar("categoria " + std::to_string(red));
  return redes.at(red - kPrimeraRed).categoria;
}

void RedesSimuladas::liberar(Objeto objeto) {
  diario.anotar("liberar " + std::to_string(objeto));
  std::lock_guard l(m_);
  vivos_.erase(objeto);
}

std::size_t RedesSimuladas::sin_liberar() const {
  std::lock_guard l(m_);
  return vivos_.size();
}

}  // namespace plataforma::redes
