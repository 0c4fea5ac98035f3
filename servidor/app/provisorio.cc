/*
 * Answers requests from the method and path alone, without reading the body. The handler passes
 * each request to a coroutine, which runs the decision on the blocking pool and turns a failed run
 * into a 500. The decision depends only on its arguments and on whether the server is in recovery
 * mode.
 */
#include "servidor/app/provisorio.h"

namespace servidor::app {
namespace {

// The body keeps a view, not a copy, so `json` must outlive the answer; the callers here pass
// literals.
Respuesta respuesta_json_fija(std::uint16_t estado, std::string_view json) {
  Respuesta r;
  r.estado = estado;
  r.cabeceras.poner("content-type", "application/json");
  r.cuerpo = json;
  return r;
}

// Taking `estado` by value lets the coroutine's own frame keep the server state alive while it is
// suspended.
boost::asio::awaitable<Respuesta> atender(std::shared_ptr<const main::EstadoServidor> estado,
                                          ejecucion::PoolBloqueo* bloqueo, Pedido& pedido) {
  auto r = co_await ejecucion::en_bloqueo(
      *bloqueo, [&] { return despachar_provisorio(*estado, pedido.metodo, pedido.objetivo); });
  if (!r) co_return error_interno();
  co_return std::move(*r);
}

}  // namespace

Respuesta despachar_provisorio(const main::EstadoServidor& estado, std::string_view metodo,
                               std::string_view objetivo) {
  // Without a "?", find gives npos and substr keeps the whole target; "?a=1" leaves nothing and
  // becomes "/".
  std::string_view ruta = objetivo.substr(0, objetivo.find('?'));
  if (ruta.empty()) ruta = "/";
  const bool es_api = ruta.starts_with("/api/");
  // Must come before the health probe's branch, or the probe would answer 200 during recovery.
  if (es_api && estado.en_recuperacion())
    return respuesta_json_fija(
        503,
        "{\"error\":\"La base de datos no se pudo actualizar. El POS no atiende hasta resolverlo.\","
        "\"recuperacion\":\"/recuperacion\"}\n");
  if (ruta == "/api/salud") {
    if (metodo != "GET" && metodo != "HEAD") return respuesta_texto(405, "405 Method Not Allowed");
    return respuesta_json_fija(200, "{\"ok\":true}\n");
  }
  if (es_api) return respuesta_json_fija(404, "{\"error\":\"no encontrado\"}\n");
  return respuesta_texto(404, "404 Not Found");
}

// The handler shares ownership of the state but holds the pool by plain pointer, so the pool must
// outlive it and its running requests.
Manejador manejador_provisorio(std::shared_ptr<const main::EstadoServidor> estado, ejecucion::PoolBloqueo& bloqueo) {
  return [estado = std::move(estado), bloqueo = &bloqueo](Pedido& pedido) { return atender(estado, bloqueo, pedido); };
}

}  // namespace servidor::app
