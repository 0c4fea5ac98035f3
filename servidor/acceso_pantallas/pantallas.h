// The access screens: the first-run access assistant that follows the
// creation of the first administrator ("Protegé tu acceso"), the security
// settings of the administration with their notices, the stock-count
// screen's question whether a count is in progress, and (through their own
// modules) the device screens and the password recovery.
//
// The HTML pages are shells rendered from the templates under "acceso/"
// with three variables: `acceso` (a small object the shared script reads),
// `q` (the user query of the recovery pages, else empty) and `preguntas`
// (three texts, the stored questions only on the recovery page that asks
// them). They are served without asking who calls; everything they show or
// change goes through the JSON routes here, which check the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "nucleo/valor_respuesta.h"
#include "puro/valor_py.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/pedido_entrante.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::acceso_pantallas {

// Every access rule the access API does not serve itself, by the permission
// row's pattern the request matched (the method is settled by that match).
// A pattern no screen serves answers 404 {"error": "no encontrado"}.
app::Respuesta atender_pantallas(const main::EstadoServidor& estado, const app::PedidoEntrante& pedido,
                                 const acceso_http::OrigenPedido& origen, std::string_view regla);

// "acceso/" + `plantilla` with `acceso`, `q` and `preguntas` (three empty
// texts unless given), status 200 and "cache-control: no-store"; a
// rendering failure is the 500 page.
app::Respuesta mostrar_pantalla(const main::EstadoServidor& estado, std::string_view plantilla,
                                nucleo::ValorRespuesta acceso, std::string q,
                                std::vector<std::string> preguntas = {"", "", ""});

// 200 with the object and no-store.
app::Respuesta json_sin_cache(nucleo::ValorRespuesta objeto);

// 400 {"campo": campo, "error": mensaje}.
app::Respuesta error_de_campo(std::string_view mensaje, std::string_view campo);

// The administrator who sets the recovery options, and whether the change
// must ask the current password: it need not only for the session that
// created the first administrator, within its first hour, from this PC.
struct AdminDeRecuperacion {
  std::int64_t id_usuario;
  std::string nombre;
  bool pide_clave;
};

// The role check with ["admin"] (its refusal unchanged); the development
// pass without a user is refused with 400, because recovery options always
// belong to a named administrator.
std::variant<AdminDeRecuperacion, app::Respuesta> exigir_admin_de_recuperacion(const main::EstadoServidor& estado,
                                                                              const app::PedidoEntrante& pedido);

// When `admin.pide_clave`: the body field "pin_actual" must be the
// administrator's password, under the login limiter of the administrator's
// name and the request's origin; a wrong one counts as a failed login.
// Nothing on success, else the answer (400 with `campo` "pin_actual").
std::optional<app::Respuesta> comprobar_pin_actual(const main::EstadoServidor& estado,
                                                   const AdminDeRecuperacion& admin, const puro::DictPy& campos,
                                                   const acceso_http::OrigenPedido& origen);

}  // namespace servidor::acceso_pantallas
