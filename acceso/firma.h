// Signed staff requests: a paired device proves each request with an
// HMAC-SHA256 under its key over a canonical text, and a counter that only
// goes up. A signature is accepted once: a counter already used, or more
// than 63 below the highest seen, is refused. The window of the last 64
// counters lives in the device's row (contador, the highest accepted, and
// ventana, bit k set when contador − k was accepted), updated under the
// database's write lock before the request's own work starts.
//
// It authenticates the device and stops replays; it neither encrypts nor
// protects against someone on the network who can alter traffic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "acceso/azar.h"
#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

namespace acceso::firma {

// The first line of the canonical text; firma.js signs with the same label.
inline constexpr std::string_view kEtiquetaPedido = "velmora/pedido/1";
inline constexpr std::uint64_t kContadorMaximo = 9'007'199'254'740'992;  // 2^53
inline constexpr std::uint64_t kVentana = 64;

enum class FalloFirma {
  BaseNoDisponible,     // a database failure other than busy or locked
  BaseOcupada,          // SQLite answered busy or locked
  SinFirma,             // one of the three headers is missing
  AparatoDesconocido,   // no device of that id
  AparatoDesvinculado,  // unlinked, or its pairer is no longer the same user
  FirmaInvalida,        // id or counter unreadable, counter above 2^53, or a wrong signature
  ContadorRepetido,     // counter 0, already accepted, or more than 63 below the highest
};

// The code the answer carries ("sin_firma", ...), its HTTP status (401, or
// 503 for the two database kinds) and its message.
std::string_view codigo_de_fallo(FalloFirma f);
int estado_http_de_fallo(FalloFirma f);
std::string_view mensaje_de_fallo(FalloFirma f);

// Busy or locked as SQLite's primary result code.
bool es_base_ocupada(const nucleo::ErrorSqlite& e);

// What the header check hands on to the signature check.
struct AparatoFirmante {
  std::string firma;  // X-Firma as received
  azar::Bytes clave;  // the device's key
  std::int64_t id;
  std::uint64_t contador;
};

// The values of X-Aparato, X-Contador and X-Firma (none when absent): the
// device's key when the device exists, is active and was paired by a user
// who still exists with the same creation time. Reads only.
// REQUIRES: `c` has acceso.db attached as "acceso" beside a main schema
// with `usuarios` (the business database), or on an empty main schema only
// for devices paired without a user.
puro::Resultado<AparatoFirmante, FalloFirma> leer_aparato_firmante(nucleo::Conexion& c,
                                                                  std::optional<std::string_view> aparato,
                                                                  std::optional<std::string_view> contador,
                                                                  std::optional<std::string_view> firma);

// The six lines the device signs, joined by "\n".
std::string texto_canonico(std::string_view metodo, std::string_view ruta_y_consulta, std::string_view resumen_hex,
                           std::int64_t id, std::uint64_t contador);

// Checks the signature over the request (the method as written, the path
// with its query exactly as sent, the lower-case hexadecimal SHA-256 of the
// body) and spends the counter in the device's window: the device id.
// A wrong signature touches nothing. The window is read and written inside
// "BEGIN IMMEDIATE" ... "COMMIT", so two requests of one device never read
// the same window.
// REQUIRES: the connection is in autocommit.
puro::Resultado<std::int64_t, FalloFirma> verificar_pedido_firmado(nucleo::Conexion& c, const AparatoFirmante& f,
                                                                  std::string_view metodo,
                                                                  std::string_view ruta_y_consulta,
                                                                  std::string_view resumen_hex);

// The same with the body's bytes.
puro::Resultado<std::int64_t, FalloFirma> verificar_pedido_con_cuerpo(nucleo::Conexion& c, const AparatoFirmante& f,
                                                                     std::string_view metodo,
                                                                     std::string_view ruta_y_consulta,
                                                                     std::span<const unsigned char> cuerpo);

// The counter window after accepting `c` over the highest accepted `d` with
// window `w`; none when `c` must be refused as repeated.
struct Ventana {
  std::int64_t contador;
  std::uint64_t bits;
  friend bool operator==(const Ventana&, const Ventana&) = default;
};
std::optional<Ventana> avanzar_ventana(std::int64_t d, std::uint64_t w, std::uint64_t c);

}  // namespace acceso::firma
