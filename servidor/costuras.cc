/*
 * Handles a guest's check-in at a table from its QR. revisar_ingreso_en_mesa turns the route and
 * the body into an IngresoPorQr or a ready error answer, and ingresar_en_mesa registers that
 * value, passing along a generator for the token. Failures in either step become answers through
 * responder.
 */
#include "servidor/costuras.h"

#include "acceso/azar.h"
#include "caja/mesas/comensales.h"
#include "caja/mesas/titulos.h"
#include "nucleo/py.h"
#include "nucleo/respuesta_error.h"
#include "servidor/acceso_http/cuerpos.h"
#include "servidor/despacho_nucleo/despacho.h"
#include "servidor/main/estado.h"

namespace servidor {

namespace {

constexpr std::string_view kPrefijo = "/api/mesa/", kSufijo = "/ingresar";

std::string mesa_de_ruta(std::string_view ruta) {
  // The prefix and the suffix can share a slash: /api/mesa/ingresar has 18 characters and passes
  // both text tests, though the two together need 19. Without the length check, 18 - 10 - 9 would
  // wrap below zero and the table would read as "ingresar".
  if (ruta.size() < kPrefijo.size() + kSufijo.size() || !ruta.starts_with(kPrefijo) || !ruta.ends_with(kSufijo))
    return "";
  return std::string(ruta.substr(kPrefijo.size(), ruta.size() - kPrefijo.size() - kSufijo.size()));
}

// The pointer goes into d, so it is valid while d lives unchanged. An absent key gives nullptr,
// unlike a key that holds a null value.
const puro::ValorPy* campo(const puro::DictPy& d, std::string_view clave) {
  for (const auto& e : d)
    if (e.clave == clave) return &e.valor;
  return nullptr;
}

app::Respuesta responder(const main::EstadoServidor& estado, nucleo::RespuestaApi r) {
  return *despacho_nucleo::responder_valor(estado, std::move(r));
}

}  // namespace

puro::Resultado<caja::mesas::IngresoPorQr, app::Respuesta> revisar_ingreso_en_mesa(const main::EstadoServidor& estado,
                                                                                   const app::PedidoEntrante& pedido) {
  const std::string mesa = mesa_de_ruta(pedido.ruta);
  auto cuerpo = acceso_http::cuerpo_objeto(pedido);
  if (!cuerpo) return puro::falla(std::move(cuerpo).error());
  // Given name and surname, each taken when truthy: " ".join() of what is
  // not a text is Python's TypeError.
  std::string nombre;
  for (const char* clave : {"nombre", "apellido"}) {
    const puro::ValorPy* v = campo(*cuerpo, clave);
    // An absent, empty or null part is skipped, so the joining space appears just when both parts
    // are there.
    if (!v || !nucleo::py::es_verdadero(*v)) continue;
    const std::string* t = v->como_str();
    if (!t)
      return puro::falla(responder(estado, nucleo::respuesta_error(nucleo::ErrorNegocio::Interno(
                                               std::string("TypeError: sequence item: expected str instance, ") +
                                               puro::nombre_tipo(*v) + " found"))));
    if (!nombre.empty()) nombre += ' ';
    nombre += *t;
  }
  // A missing or falsy kind falls back to the one derived from the table's text.
  const puro::ValorPy* tipo_dado = campo(*cuerpo, "tipo");
  const puro::ValorPy tipo = tipo_dado && nucleo::py::es_verdadero(*tipo_dado)
                                 ? *tipo_dado
                                 : puro::ValorPy::Str(caja::mesas::tipo_por_texto_mesa(mesa));
  auto ingreso = caja::mesas::leer_ingreso_por_qr(mesa, nombre, tipo);
  if (!ingreso) return puro::falla(responder(estado, nucleo::respuesta_error(ingreso.error())));
  return std::move(ingreso).valor();
}

app::Respuesta ingresar_en_mesa(const main::EstadoServidor& estado, const caja::mesas::IngresoPorQr& ingreso) {
  // The generator is handed over instead of a ready token; a failure of the random source comes
  // back as an Interno error result.
  const caja::db::GeneradorToken token = []() -> caja::mesas::Res<std::string> {
    auto t = acceso::azar::token_hex(24);
    if (!t) return puro::falla(nucleo::ErrorNegocio::Interno(std::string(acceso::azar::SinAzar::kTexto)));
    return std::move(t).valor();
  };
  auto r = caja::mesas::registrar_comensal_por_qr(estado.ruta_base, ingreso, token);
  if (!r) return responder(estado, nucleo::respuesta_error(r.error()));
  return responder(estado, nucleo::RespuestaApi::json(201, std::move(r).valor()));
}

}  // namespace servidor
