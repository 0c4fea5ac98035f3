// The few steps the cash desk's route bodies repeat around an operation:
// a list answered 200 (a value: the frame's responder), its
// ErrorNegocio as the frame answers errors; a refusal of the route's own;
// and who the caller is for the operations that record it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "caja/mesas/sesiones.h"
#include "caja/rutas/marco.h"
#include "nucleo/respuesta_error.h"

namespace caja::rutas {

inline nucleo::RespuestaApi responder_lista(puro::Resultado<nucleo::ValorRespuesta::Lista, nucleo::ErrorNegocio> r) {
  if (!r) return nucleo::respuesta_error(r.error());
  return nucleo::RespuestaApi::json(200, nucleo::ValorRespuesta::lista(std::move(r).valor()));
}

// 400 {"error": mensaje}.
inline nucleo::RespuestaApi rechazo(std::string mensaje) {
  return nucleo::respuesta_error(nucleo::ErrorNegocio::Valor(std::move(mensaje)));
}

// Who the caller is, the one rule of every cash-desk route: the session's
// user id and role, both absent only for a request let through without a
// session. A user id of 0 is a user like any other; a route that needs
// a non-zero id says so itself.
inline std::optional<int64_t> usuario_de(const Contexto& c) {
  if (!c.identidad) return std::nullopt;
  return c.identidad->id_usuario;
}

inline std::optional<std::string> rol_de(const Contexto& c) {
  if (!c.identidad) return std::nullopt;
  return c.identidad->rol;
}

inline mesas::Quien quien_de(const Contexto& c) { return {usuario_de(c), rol_de(c)}; }

}  // namespace caja::rutas
