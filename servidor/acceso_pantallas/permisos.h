// The recovery permissions: the proof, handed to the browser after a right
// recovery code or right answers, that lets it set the new password and
// then generate a new code. They live only in memory (a restart or a change
// of the data ends them all) and only for a short while.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/azar.h"
#include "acceso/reloj.h"
#include "puro/resultado.h"

namespace servidor::acceso_pantallas {

// How long a permission lasts in each stage: the time to type the new
// password, then the time to generate and confirm a new code.
inline constexpr std::chrono::seconds kVidaPermiso{600};

enum class EtapaPermiso { Verificado, ClaveCambiada };

struct PermisoRecuperacion {
  std::int64_t id_usuario = 0;
  std::string nombre;  // as the request that made it carried it
  std::string via;     // "codigo" or "preguntas"
  EtapaPermiso etapa = EtapaPermiso::Verificado;
  acceso::reloj::Instante vence{};
  friend bool operator==(const PermisoRecuperacion&, const PermisoRecuperacion&) = default;
};

// Token (48 lower-case hexadecimal characters) → permission, behind one
// lock held for one purge-and-insert, lookup or change.
class PermisosRecuperacion {
 public:
  // Drops every entry that has expired at `ahora`, then enters a new one in
  // the stage Verificado, expiring 600 s after `ahora`; its token.
  puro::Resultado<std::string, acceso::azar::SinAzar> crear(std::int64_t id_usuario, std::string nombre,
                                                            std::string via, acceso::reloj::Instante ahora);

  // A copy of the permission when it exists, is in that stage and `ahora`
  // is before its expiry.
  std::optional<PermisoRecuperacion> buscar(std::string_view token, EtapaPermiso etapa,
                                            acceso::reloj::Instante ahora) const;

  // After the new password was stored: the permission, when still there,
  // moves to ClaveCambiada for another 600 s.
  void pasar_a_clave_cambiada(std::string_view token, acceso::reloj::Instante ahora);

  // After the local data were deleted or a backup copy was put back.
  void vaciar();

 private:
  mutable std::mutex candado_;
  std::map<std::string, PermisoRecuperacion, std::less<>> entradas_;
};

}  // namespace servidor::acceso_pantallas
