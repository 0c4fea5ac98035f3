// Paired devices: staff phones and tablets that an administrator invites
// through a QR code on the PC. The invitation hands the device a secret key
// (only in the address fragment, which browsers never send), the device
// proves it holds the key to redeem the invitation once, and from then on
// signs its requests with it. Each device lists the people who may log in
// on it and whether people with the roles admin or gerencia may.
//
// The invitations live in memory only; the devices in acceso.aparatos and
// acceso.aparato_personas. Every database operation runs on the caller's
// access connection (acceso::instalacion::abrir_base_con_acceso).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/azar.h"
#include "acceso/reloj.h"
#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace acceso::aparatos {

template <class T>
using ResSqlite = puro::Resultado<T, nucleo::ErrorSqlite>;

inline constexpr std::int64_t kValidezInvitacionMs = 300'000;
inline constexpr std::size_t kLargoCodigo = 16;  // bytes; 32 hexadecimal characters
inline constexpr std::size_t kLargoClave = 32;   // bytes; 43 base64url characters

// The first line of the text a device signs to redeem an invitation; the
// pairing page signs with the same label (velmoAparato.etiquetaVinculo).
inline constexpr std::string_view kEtiquetaVinculo = "velmora/vincular/1";

struct InvitacionVinculo {
  std::optional<std::int64_t> vinculado_por;  // who created it, when someone was logged in
  azar::Bytes clave;
  std::string nombre;
  std::vector<std::int64_t> personas;
  std::int64_t expira_ms;  // on the store's clock
  bool para_admin;
};

// The pending invitations, keyed by their code, on a served clock of base 0
// (milliseconds since the store was made). Its lock covers only the map.
class CodigosVinculo {
 public:
  explicit CodigosVinculo(reloj::RelojServido reloj) : reloj_(std::move(reloj)) {}
  CodigosVinculo(const CodigosVinculo&) = delete;
  CodigosVinculo& operator=(const CodigosVinculo&) = delete;

  const reloj::RelojServido& reloj() const { return reloj_; }
  std::mutex& candado() { return candado_; }
  // REQUIRES: candado() held.
  std::map<std::string, InvitacionVinculo, std::less<>>& pendientes() { return pendientes_; }

 private:
  reloj::RelojServido reloj_;
  std::mutex candado_;
  std::map<std::string, InvitacionVinculo, std::less<>> pendientes_;
};

std::unique_ptr<CodigosVinculo> crear_codigos_vinculo(reloj::RelojServido reloj);

struct CodigoVinculo {
  std::string codigo;     // 32 lower-case hexadecimal characters
  std::string fragmento;  // the code, "." and the key in base64url: what follows "/vincular#"
  std::int64_t segundos;  // of validity: 300
};

// A new invitation, valid for 300 s; expired ones are dropped first.
// REQUIRES: the name, the flag and the people were validated
// (leer_personas_elegidas).
puro::Resultado<CodigoVinculo, azar::SinAzar> crear_codigo_vinculo(CodigosVinculo& store, std::string nombre,
                                                                  std::optional<std::int64_t> creador,
                                                                  std::vector<std::int64_t> personas,
                                                                  bool para_admin);

struct AparatoVinculado {
  std::int64_t id_aparato;
  std::string nombre;
  friend bool operator==(const AparatoVinculado&, const AparatoVinculado&) = default;
};

// Redeems an invitation with the device's proof (hexadecimal HMAC-SHA256 of
// "{label}\n{code}" under the key): the invitation is spent by the attempt,
// whatever its outcome. Writes the device and its active people in one
// transaction; a refusal is the message for the user.
// REQUIRES: the connection is in autocommit.
puro::Resultado<AparatoVinculado, std::string> vincular_aparato(CodigosVinculo& store, nucleo::Conexion& c,
                                                                std::string_view codigo, std::string_view prueba);

// Discards every pending invitation (after the local data were deleted or a
// backup copy was put back).
void olvidar_codigos_vinculo(CodigosVinculo& store);

// The request's `personas` (absent: null): a JSON array of ids of active
// users, repeats dropped with the first occurrence kept in place, or the
// message for the user.
puro::Resultado<std::vector<std::int64_t>, std::string> leer_personas_elegidas(nucleo::Conexion& c,
                                                                               const puro::ValorPy& personas);

// Replaces an active device's people (inactive ones skipped) and its flag;
// false when it is missing or unlinked.
ResSqlite<bool> actualizar_aparato(nucleo::Conexion& c, std::int64_t id_aparato,
                                   const std::vector<std::int64_t>& personas, bool para_admin);

// Unlinks an active device for good, with the reason; false when there was
// no active device of that id. Its signatures are refused from then on.
ResSqlite<bool> desvincular_aparato(nucleo::Conexion& c, std::int64_t id_aparato, std::string_view motivo);

// Takes a person off every device; the rows removed.
ResSqlite<std::int64_t> quitar_persona_de_aparatos(nucleo::Conexion& c, std::int64_t id_usuario);

struct PersonaAparato {
  std::int64_t id;
  std::string nombre;
  friend bool operator==(const PersonaAparato&, const PersonaAparato&) = default;
};

// The device's people who still count (active, and the same person who was
// written: same fecha_creacion), by name.
ResSqlite<std::vector<PersonaAparato>> personas_del_aparato(nucleo::Conexion& c, std::int64_t id_aparato);

// Every device, active ones first, then by id, each an object with the keys
// activo, desvinculado_el, id, motivo_baja, nombre, para_admin, personas,
// ultimo_uso and vinculado_el. The keys are never read.
ResSqlite<nucleo::ValorRespuesta> listar_aparatos(nucleo::Conexion& c);

// Whether a person may log in on the device, by the typed name (login) or by
// the user id (a session used from the device): none when admitted, else the
// refusal for the user, naming them as `nombre_a_mostrar`.
using Admision = std::optional<std::string>;
ResSqlite<Admision> aparato_admite_usuario(nucleo::Conexion& c, std::int64_t id_aparato, std::string_view nombre,
                                           std::string_view nombre_a_mostrar);
ResSqlite<Admision> aparato_admite_id_usuario(nucleo::Conexion& c, std::int64_t id_aparato, std::int64_t id_usuario,
                                              std::string_view nombre_a_mostrar);

}  // namespace acceso::aparatos
