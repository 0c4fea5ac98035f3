#include "acceso/ritmo.h"

#include <algorithm>

#include "acceso/reloj.h"

namespace acceso::ritmo {
namespace {

// now − t < w, without overflow on any stored times.
bool en_ventana(std::int64_t t, std::int64_t ahora, std::int64_t w) {
  return static_cast<__int128>(ahora) - t < w;
}

// (oldest + window − now) // 1000 + 1; the window itself when nothing was
// recorded (a limit of 0 refuses everything).
NegativaRitmo negar(std::string_view mensaje, std::optional<std::int64_t> mas_antiguo, std::int64_t ahora,
                    std::int64_t ventana) {
  const __int128 resta = static_cast<__int128>(mas_antiguo.value_or(ahora)) + ventana - ahora;
  // Every counted time lies inside the window, so `resta` is positive.
  const __int128 s = resta / 1000 + 1;
  return {mensaje, s > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(s)};
}

}  // namespace

std::string clave_ritmo(std::string_view alcance, std::optional<std::string_view> ficha, std::string_view ip) {
  std::string r(alcance);
  r += ficha ? ":sesion:" : ":ip:";
  r += ficha ? *ficha : ip;
  return r;
}

puro::Resultado<puro::Nada, NegativaRitmo> ritmo_permitir(RitmoEstado& estado, const std::string& clave,
                                                         std::uint32_t por_minuto, std::uint32_t por_hora,
                                                         std::int64_t ahora, std::size_t tope) {
  auto entrada = estado.por_clave.find(clave);
  std::vector<std::int64_t> hora;
  if (entrada != estado.por_clave.end()) {
    for (std::int64_t t : entrada->second)
      if (en_ventana(t, ahora, kHoraMs)) hora.push_back(t);
    if (hora.empty()) {
      estado.por_clave.erase(entrada);
      entrada = estado.por_clave.end();
    }
  }
  // The hour list is ordered, so the minute list is its tail.
  const auto minuto = std::find_if(hora.begin(), hora.end(), [&](std::int64_t t) { return en_ventana(t, ahora, kMinutoMs); });
  const auto en_minuto = static_cast<std::size_t>(hora.end() - minuto);
  if (en_minuto >= por_minuto)
    return puro::falla(negar(kMensajeMinuto, minuto != hora.end() ? std::optional(*minuto) : std::nullopt, ahora,
                             kMinutoMs));
  if (hora.size() >= por_hora)
    return puro::falla(
        negar(kMensajeHora, hora.empty() ? std::nullopt : std::optional(hora.front()), ahora, kHoraMs));

  while (!estado.global.empty() && !en_ventana(estado.global.front().t, ahora, kHoraMs)) {
    // The last time of a key leaving the global list: the key's times have
    // all left the hour (they were recorded no later), so it goes too.
    const auto vieja = estado.por_clave.find(estado.global.front().clave);
    if (vieja != estado.por_clave.end() && vieja->first != clave &&
        (vieja->second.empty() || !en_ventana(vieja->second.back(), ahora, kHoraMs)))
      estado.por_clave.erase(vieja);
    estado.global.pop_front();
  }
  if (estado.global.size() >= tope)
    return puro::falla(negar(kMensajeGlobal, estado.global.front().t, ahora, kHoraMs));

  hora.push_back(ahora);
  if (entrada != estado.por_clave.end())
    entrada->second = std::move(hora);
  else
    estado.por_clave.emplace(clave, std::move(hora));
  estado.global.push_back({ahora, clave});
  return puro::Nada{};
}

puro::Resultado<puro::Nada, NegativaRitmo> RitmoCompartido::permitir(const std::string& clave,
                                                                     std::uint32_t por_minuto,
                                                                     std::uint32_t por_hora, std::int64_t ahora) {
  std::lock_guard lock(candado_);
  return ritmo_permitir(estado_, clave, por_minuto, por_hora, ahora);
}

puro::Resultado<puro::Nada, NegativaRitmo> RitmoCompartido::contar_rechazo(std::string_view ip, std::int64_t ahora) {
  const std::string clave = clave_ritmo("rechazado", std::nullopt, ip);
  std::lock_guard lock(candado_);
  return ritmo_permitir(rechazos_, clave, kRechazosPorMinuto, kRechazosPorHora, ahora, kTopeRechazos);
}

void RitmoCompartido::vaciar() {
  RitmoEstado vacio, sin_rechazos;
  std::lock_guard lock(candado_);
  std::swap(estado_, vacio);
  std::swap(rechazos_, sin_rechazos);
}

}  // namespace acceso::ritmo
