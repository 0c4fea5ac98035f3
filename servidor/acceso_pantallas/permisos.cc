/*
 * Keeps the recovery permissions in a map keyed by random token, with every operation under the
 * same lock. A permission is created as Verificado, looked up by token and stage, and moved once
 * to ClaveCambiada with a fresh lifetime. The time always comes from the caller, so nothing here
 * reads a clock.
 */
#include "servidor/acceso_pantallas/permisos.h"

#include <utility>

namespace servidor::acceso_pantallas {

namespace {
// Two hexadecimal digits per byte, which gives the 48-character token.
constexpr std::size_t kBytesToken = 24;
}

puro::Resultado<std::string, acceso::azar::SinAzar> PermisosRecuperacion::crear(std::int64_t id_usuario,
                                                                                 std::string nombre, std::string via,
                                                                                 acceso::reloj::Instante ahora) {
  std::lock_guard g(candado_);
  // The only place where expired entries are removed; until the next creation they stay in the
  // map, and `buscar` has to reject them itself. `<=` is the exact opposite of the test there.
  std::erase_if(entradas_, [&](const auto& e) { return e.second.vence <= ahora; });
  std::string token = PROBAR(acceso::azar::token_hex(kBytesToken));
  entradas_.insert_or_assign(token, PermisoRecuperacion{id_usuario, std::move(nombre), std::move(via),
                                                        EtapaPermiso::Verificado, ahora + kVidaPermiso});
  return token;
}

std::optional<PermisoRecuperacion> PermisosRecuperacion::buscar(std::string_view token, EtapaPermiso etapa,
                                                                acceso::reloj::Instante ahora) const {
  std::lock_guard g(candado_);
  const auto it = entradas_.find(token);
  // An unknown token, the wrong stage and an expired entry all give the same empty result.
  if (it == entradas_.end() || it->second.etapa != etapa || !(ahora < it->second.vence)) return std::nullopt;
  return it->second;
}

// Checks neither stage nor expiry, so the caller must first have found the permission with
// `buscar`.
void PermisosRecuperacion::pasar_a_clave_cambiada(std::string_view token, acceso::reloj::Instante ahora) {
  std::lock_guard g(candado_);
  const auto it = entradas_.find(token);
  if (it == entradas_.end()) return;
  it->second.etapa = EtapaPermiso::ClaveCambiada;
  it->second.vence = ahora + kVidaPermiso;
}

void PermisosRecuperacion::vaciar() {
  std::lock_guard g(candado_);
  entradas_.clear();
}

}  // namespace servidor::acceso_pantallas
