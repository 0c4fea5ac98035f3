// What the dispatch hands to every route handler besides its request: the
// role check, the database path and folders, the session, and the
// request-rate gate. The dispatch implements it over the shared application
// state and the request; handlers only call it, and only during their call.
//
// A route handler is a plain function of this shape; the route tables name
// one per row. Handlers run on the pool for blocking work, inside the data
// lock the dispatch holds shared for the request: they never take
// nucleo::cerrojo_de_datos() themselves (it is not re-entrant).
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"
#include "puro/resultado.h"

namespace nucleo {

// Who a session is, as handlers see it.
struct IdentidadSesion {
  int64_t id_usuario = 0;
  std::string nombre;
  std::string rol;  // the role chosen at login
  friend bool operator==(const IdentidadSesion&, const IdentidadSesion&) = default;
};

// Role names, in the order the handler lists them.
using RolesPermitidos = std::initializer_list<std::string_view>;

class Servicios {
 public:
  virtual ~Servicios() = default;

  // The request passes when its session's role is one of `roles`; the pass
  // carries the session's identity, or none when access control lets the
  // request through without a user. A refusal is a finished answer
  // (RespuestaApi::Preparada) that the handler returns as it is.
  virtual puro::Resultado<std::optional<IdentidadSesion>, RespuestaApi> autorizar(RolesPermitidos roles) = 0;
  // The business database.
  virtual const std::filesystem::path& ruta_base() const = 0;
  // The data and host folders as start-up resolved them; none when it could not.
  virtual std::optional<std::string> carpeta_datos() const = 0;
  virtual std::optional<std::string> carpeta_host() const = 0;
  // ARNES_BARRERA as read at start-up.
  virtual std::optional<std::string> arnes_barrera() const = 0;
  // The request's session, when it has a usable one; none without one (or
  // with one refused where it is used), never a refusal. A session that
  // could not be read, because the database failed, is that failure's
  // finished answer: it is not a session that ended.
  virtual puro::Resultado<std::optional<IdentidadSesion>, RespuestaApi> sesion_opcional() = 0;
  // Nothing when the request may go on; the finished 429 answer otherwise.
  // Counts only a request that passed the route's own checks.
  virtual std::optional<RespuestaApi> frenar(std::string_view alcance, std::uint32_t por_minuto,
                                             std::uint32_t por_hora) = 0;
  // For a request of a limited route that failed the route's own checks:
  // counted under the client's address alone, never against what the
  // honest requests share. Nothing, or the finished 429 answer that goes out
  // instead of the refusal.
  virtual std::optional<RespuestaApi> frenar_rechazo() = 0;
};

using Manejador = RespuestaApi (*)(Servicios& servicios, const PeticionHttp& peticion);

// What a route answers from its request line and headers alone, before its
// body is read (the body is empty here); nothing lets the body be read.
using AntesDelCuerpo = std::optional<RespuestaApi> (*)(const PeticionHttp& peticion);

// The handler of a row whose subsystem has not built it yet, and of the rows
// that the dispatch serves by name: it does not answer (not found).
RespuestaApi sin_manejador(Servicios& servicios, const PeticionHttp& peticion);

}  // namespace nucleo
