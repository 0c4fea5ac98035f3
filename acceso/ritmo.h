// The request-rate limiter of the public routes that customers' phones call:
// per key per minute, per key per hour, and for all keys together per hour.
// Everything lives in memory and a restart forgets it. Times are
// milliseconds of a monotonic clock that the caller reads and passes in.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "puro/resultado.h"

namespace acceso::ritmo {

inline constexpr std::int64_t kMinutoMs = 60'000;
inline constexpr std::int64_t kHoraMs = 3'600'000;
// Requests recorded in the last hour over all keys together.
inline constexpr std::size_t kTopeGlobal = 500;

// A request that failed its own checks (a made-up table session, a token
// that names nobody, a check-in without a name) is counted apart, under its
// address alone and against limits of its own: what one phone sends that
// way never uses up what the honest customers share.
inline constexpr std::uint32_t kRechazosPorMinuto = 10;
inline constexpr std::uint32_t kRechazosPorHora = 60;
// The failed requests kept over every address together, so that addresses
// without end cannot grow the memory without end.
inline constexpr std::size_t kTopeRechazos = 20'000;

// The requests recorded in the last hour over all keys, oldest first, each
// with its key; and each key's recorded times, oldest first.
struct RitmoEstado {
  struct Registro {
    std::int64_t t;
    std::string clave;
  };
  std::deque<Registro> global;
  std::unordered_map<std::string, std::vector<std::int64_t>> por_clave;
};

// "{alcance}:sesion:{ficha}" with a token, else "{alcance}:ip:{ip}" (the
// address without port). A table session's id comes written without
// leading zeros.
std::string clave_ritmo(std::string_view alcance, std::optional<std::string_view> ficha, std::string_view ip);

struct NegativaRitmo {
  std::string_view mensaje;
  std::int64_t segundos;  // to wait, for Retry-After
  friend bool operator==(const NegativaRitmo&, const NegativaRitmo&) = default;
};

inline constexpr std::string_view kMensajeMinuto = "Demasiados pedidos seguidos. Esperá un momento.";
inline constexpr std::string_view kMensajeHora = "Demasiadas solicitudes en la última hora.";
inline constexpr std::string_view kMensajeGlobal =
    "El local está recibiendo muchas solicitudes. Probá de nuevo en un momento.";

// Allows the request and records it at `ahora`, or refuses it (the minute
// limit first, then the hour, then the global cap `tope`) and records
// nothing. A key whose times all left the hour is forgotten, also when the
// global list drops its last time, so keys that clients make up do not pile
// up.
// REQUIRES: the caller holds the state's lock for the whole call.
puro::Resultado<puro::Nada, NegativaRitmo> ritmo_permitir(RitmoEstado& estado, const std::string& clave,
                                                         std::uint32_t por_minuto, std::uint32_t por_hora,
                                                         std::int64_t ahora, std::size_t tope = kTopeGlobal);

// The state as the server keeps it: behind its own lock, emptied when the
// local data are deleted or a backup copy is put back. The failed requests
// have a state of their own beside it.
class RitmoCompartido {
 public:
  puro::Resultado<puro::Nada, NegativaRitmo> permitir(const std::string& clave, std::uint32_t por_minuto,
                                                      std::uint32_t por_hora, std::int64_t ahora);
  // A request from `ip` that failed its own checks, under
  // "rechazado:ip:{ip}" with kRechazosPorMinuto, kRechazosPorHora and
  // kTopeRechazos; the honest requests' state is not touched.
  puro::Resultado<puro::Nada, NegativaRitmo> contar_rechazo(std::string_view ip, std::int64_t ahora);
  void vaciar();

 private:
  std::mutex candado_;
  RitmoEstado estado_;
  RitmoEstado rechazos_;
};

}  // namespace acceso::ritmo
