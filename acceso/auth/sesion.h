// Staff sessions: the login (name and password, in one of the person's
// roles and, for the kitchen role, at one station), the lookup of a session
// by the token the browser sends back, and the logout. A session lasts 48
// hours from the login by the PC's clock in UTC. The token is a bearer
// secret: sesiones_usuario holds only its SHA-256
// (acceso::sesiones::resumen_de_token); the login answer and SesionUsuario
// carry the token itself.
//
// Every operation runs on the caller's access connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/auth/lectores.h"
#include "acceso/freno.h"
#include "acceso/origen.h"
#include "nucleo/conexion.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"
#include "puro/valor_py.h"

namespace acceso::auth {

inline constexpr std::int64_t kDuracionSesionSegundos = 172'800;
inline constexpr std::size_t kBytesToken = 24;  // 48 hexadecimal characters
inline constexpr std::string_view kCredencialesInvalidas = "Usuario o contraseña inválidos";

// What a successful login answers.
struct RespuestaLogin {
  std::string token;
  std::string rol;                 // the chosen role
  std::vector<std::string> roles;  // all the person's roles, in byte order
  std::int64_t id_usuario = 0;
  std::string expira;              // as stored in the session
  std::optional<std::int64_t> id_estacion_elegida;

  // {expira, id_estacion_elegida, id_usuario, rol, roles, token}.
  nucleo::ValorRespuesta a_json() const;
};

// The identity of a valid session.
struct SesionUsuario {
  std::int64_t id_usuario = 0;
  std::string rol;  // chosen at login
  std::string nombre;
  std::string token;
  nucleo::ValorRespuesta mesas_asignadas;      // text or null
  nucleo::ValorRespuesta id_estacion_elegida;  // integer or null
  friend bool operator==(const SesionUsuario&, const SesionUsuario&) = default;
};

// The login. The members are the request body's values (absent ones as
// null, the name and password as empty texts). A wrong name, a retired
// user, a wrong password and a role the person lacks all answer
// kCredencialesInvalidas; the first three count as failures in the limiter
// (a name that matches nobody still costs one derivation, so the time taken
// does not tell which names exist). Failures that are not about the
// credentials release the limiter's reservation. The session is bound to the
// device of an Aparato origin, or to this PC for the addresses 127.0.0.1
// and ::1; other addresses get no place (the session then works nowhere).
ResAuth<RespuestaLogin> iniciar_sesion(nucleo::Conexion& c, freno::Freno& freno, const OrigenPedido& origen,
                                       const puro::ValorPy& nombre, const puro::ValorPy& pin,
                                       const puro::ValorPy& id_estacion, const puro::ValorPy& rol);

// The session of a token: none for the empty token (without touching the
// database), an unknown token, a retired person, a role the person no
// longer holds, or an expiry that has passed (an expiry equal to now is
// still valid). Expired rows are left where they are.
ResAuth<std::optional<SesionUsuario>> sesion_por_token(nucleo::Conexion& c, std::string_view token);

// Deletes the session of that token, if there is one.
ResAuth<puro::Nada> cerrar_sesion(nucleo::Conexion& c, std::string_view token);

// A stored expiry as a UTC instant: with an offset ("+00:00", or "Z"),
// that instant; without one, a wall time of Paraguay; a space may stand for
// the "T". None when no form matches.
std::optional<puro::tiempo::FechaHora> leer_fecha_expiracion(std::string_view texto);

// The expiry written at login: `utc` plus 48 hours as
// "YYYY-MM-DDTHH:MM:SS[.ffffff]+00:00" (microseconds only when there are).
std::string texto_expiracion(const puro::tiempo::FechaHora& utc);

// The role of the session: the requested one when the person holds it, else
// kCredencialesInvalidas; without a request, the person's only role,
// ElegirRol with several, or a refusal without any.
ResAuth<std::string> elegir_rol(nucleo::Conexion& c, std::int64_t id_usuario, const puro::ValorPy& rol);

// The station, only for the role "produccion": the requested active one,
// or without a request the only active one, ElegirEstacion with several,
// none with none. For any other role, none.
ResAuth<std::optional<std::int64_t>> elegir_estacion(nucleo::Conexion& c, std::string_view rol,
                                                     const puro::ValorPy& id_estacion);

// A number a person or a page sent for an id: a trimmed text of digits
// (underscores dropped, one leading "+" allowed), an integer, a float
// written without exponent (its integer part), true or false; none for
// anything else or beyond 64 bits.
std::optional<std::int64_t> entero_de_json(const puro::ValorPy& v);

ResAuth<std::vector<std::string>> roles_de_usuario(nucleo::Conexion& c, std::int64_t id_usuario);

// The name of that station when it is archived.
ResAuth<std::optional<std::string>> nombre_estacion_archivada(nucleo::Conexion& c, std::int64_t id_estacion);

}  // namespace acceso::auth
