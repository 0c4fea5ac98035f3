// Where a staff session was opened: on a paired device or on this PC, kept
// in acceso.sesion_lugar so that a token copied to another device is
// refused there. And the one form in which a token is ever stored or looked
// up: its SHA-256, because pos.db (which holds the sessions) travels in
// every backup and data download while the token is a bearer secret.
//
// Every database operation runs on the caller's access connection
// (acceso::instalacion::abrir_base_con_acceso) and returns the plain SQLite
// error.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "acceso/reloj.h"
#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

namespace acceso::sesiones {

template <class T>
using ResSqlite = puro::Resultado<T, nucleo::ErrorSqlite>;

// The lower-case hexadecimal SHA-256 of the token's text (64 characters):
// what sesiones_usuario.token and sesion_lugar.token_sha hold. Every lookup
// of a presented token goes through it.
std::string resumen_de_token(std::string_view token);

// Where a request comes from, for the place check: this PC, a paired device
// whose signature was verified, or anywhere else.
struct LugarPedido {
  enum class Tipo { Pc, Aparato, Otro };
  Tipo tipo = Tipo::Otro;
  std::int64_t id_aparato = 0;  // Aparato only

  static LugarPedido pc() { return {Tipo::Pc, 0}; }
  static LugarPedido aparato(std::int64_t id) { return {Tipo::Aparato, id}; }
  static LugarPedido otro() { return {Tipo::Otro, 0}; }
  friend bool operator==(const LugarPedido&, const LugarPedido&) = default;
};

inline constexpr std::string_view kAbiertaEnLaPc =
    "Esta sesión se abrió en la PC del local y sólo vale ahí. Ingresá de nuevo en este aparato.";
inline constexpr std::string_view kAbiertaEnOtroAparato = "Esta sesión se abrió en otro aparato. Ingresá de nuevo en este.";

// Records (or replaces) the place of a session: the device, or this PC
// when `id_aparato` is none.
ResSqlite<puro::Nada> anotar_lugar(nucleo::Conexion& c, std::string_view token, std::optional<std::int64_t> id_aparato);

// None when the request's place is the session's (a missing row is this
// PC; a request from elsewhere never agrees); else the refusal for the user,
// which names where the session was opened.
ResSqlite<std::optional<std::string_view>> comprobar_lugar(nucleo::Conexion& c, std::string_view token,
                                                          const LugarPedido& lugar);

ResSqlite<puro::Nada> olvidar_lugar(nucleo::Conexion& c, std::string_view token);

// After a restore: deletes the place rows whose session is not in the
// business database now, in one statement; how many. Nothing when the
// business database has no sessions table.
ResSqlite<std::int64_t> limpiar_lugares(nucleo::Conexion& c);

// The sessions opened by creating the first administrator, each with the
// instant (of the guards' monotonic clock) it was entered. While an entry
// is young, the access screens let that session set the recovery options
// from this PC without asking the password again. Its lock covers one
// lookup, insertion or removal.
class SesionesDeInstalacion {
 public:
  void anotar(std::string token, reloj::Instante cuando);
  std::optional<reloj::Instante> cuando(std::string_view token) const;
  void quitar(std::string_view token);
  // After the local data were deleted or a backup copy was put back.
  void vaciar();

 private:
  mutable std::mutex candado_;
  std::map<std::string, reloj::Instante, std::less<>> entradas_;
};

}  // namespace acceso::sesiones
