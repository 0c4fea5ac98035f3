// The dispatch chain: which code answers a request and in which order the
// checks run. A request is classified once; its early checks run before the
// body is read and the dispatch proper after, each on the pool for blocking
// work and each under the data lock on its own (never while the body
// arrives). In recovery mode only the static files, the recovery screen and
// its actions are served.
#pragma once

#include <optional>
#include <string_view>
#include <variant>

#include "servidor/acceso_http/firma.h"
#include "servidor/app/pedido_entrante.h"
#include "servidor/app/respuesta.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::app {

// In this order: static files, the health probe, the recovery screen, its
// four actions, the access routes, the route tables, a route path under
// another method, the phone test, the page table; else Ninguna.
EtiquetaRuta clasificar_ruta(std::string_view metodo, std::string_view ruta);

// Every label takes the data lock but the static files, the health probe,
// the recovery actions, the data deletion, the backup state and the backup
// upload (so that a restore or a deletion never waits for itself, and the
// backup state answers while a restore holds the lock).
bool toma_cerrojo(const EtiquetaRuta& etiqueta);

// The recovery gate: in recovery mode (or, with the lock held, when a
// restore left the data broken: `datos_rotos`), 503 with the recovery JSON
// under "/api/", else a redirect to "/recuperacion". The static files, the
// recovery screen and its actions always pass. Once the local data were
// deleted, everything but the static files answers 503 with the sentence
// that says so (JSON {"error"} under "/api/", else a page).
std::optional<Respuesta> desviar_a_recuperacion(const main::EstadoServidor& estado, std::string_view ruta,
                                                const EtiquetaRuta& etiqueta, std::optional<bool> datos_rotos);

// Before the body: the gate, then (under the lock when the label takes it)
// the gate again, the early device check and the route's own check of the
// request head. An answer, or the signature headers the device check
// accepted (none when no signature is required).
using ResultadoRevision = std::variant<std::optional<acceso_http::AparatoFirmante>, Respuesta>;
ResultadoRevision revisar_antes_del_cuerpo(const main::EstadoServidor& estado, const PedidoEntrante& pedido);

// With the body (in `pedido.cuerpo`): the answer of the request. A verified
// device signature is noted on the request (`aparato_verificado`) before
// any handler runs. A request that met a damaged business database, once
// the whole check confirms the damage, answers as the recovery mode it
// puts the server into (recuperacion::revisar_base_danada).
Respuesta despachar_pedido(const main::EstadoServidor& estado, PedidoEntrante& pedido,
                           const std::optional<acceso_http::AparatoFirmante>& firmante);

}  // namespace servidor::app
