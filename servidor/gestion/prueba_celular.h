// The administration endpoints of the phone reachability test, once the
// dispatcher has let an administrator through: a new test with its QR code,
// its state, the explanation when no phone arrived, and the repair of the
// firewall rule (only from this PC).
#pragma once

#include "nucleo/peticion.h"
#include "nucleo/respuesta_api.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::gestion {

// POST /api/admin/probar-celular: registers a new test (ending any earlier
// one) and answers {espera_s: 30, nonce, svg, url, url_visible, vida_s:
// 300}; 409 when this PC has no LAN address (no test is made).
nucleo::RespuestaApi api_probar_celular_nueva(const main::EstadoServidor& estado);

// GET /api/admin/probar-celular/<nonce> and, with `explicacion`,
// .../<nonce>/explicacion: the test's state, or the diagnosis from the
// firewall checker of the main port (it blocks for seconds); 404 for a
// test that is not alive.
nucleo::RespuestaApi atender_prueba_celular(const main::EstadoServidor& estado, const nucleo::PeticionHttp& peticion,
                                            bool explicacion);

// POST /api/admin/probar-celular/reparar: {"resultado": "ok" | "cancelado" |
// "error"} of the rule's repair for the main port; 403 for a request from
// another device.
nucleo::RespuestaApi api_probar_celular_reparar(const main::EstadoServidor& estado, const nucleo::PeticionHttp& peticion);

}  // namespace servidor::gestion
