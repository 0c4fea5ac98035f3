/*
 * Maps each class of ErrorNegocio to an answer. Business errors become JSON with their message,
 * while Interno gets the fixed page and leaves its text in the thread's notes, where
 * tomar_falla_interna must collect it on the same thread.
 */
#include "nucleo/respuesta_error.h"

#include <utility>

#include "nucleo/notas_del_hilo.h"

namespace nucleo {

namespace {

constexpr std::string_view kPagina500 =
    "<!doctype html>\n"
    "<html lang=en>\n"
    "<title>500 Internal Server Error</title>\n"
    "<h1>Internal Server Error</h1>\n"
    "<p>The server encountered an internal error and was unable to complete your request. Either the "
    "server is overloaded or there is an error in the application.</p>\n";
static_assert(kPagina500.size() == 265);

}  // namespace

std::string_view pagina_error_interno() { return kPagina500; }

// Overwrites a note that was not taken yet.
void anotar_falla_interna(std::string_view texto) { notas_del_hilo().falla_interna = std::string(texto); }

std::optional<std::string> tomar_falla_interna() {
  // Empties the note while reading it, so a second call gives nothing.
  return std::exchange(notas_del_hilo().falla_interna, std::nullopt);
}

RespuestaApi respuesta_json_error(int estado, std::string mensaje) {
  ValorRespuesta::Dict d;
  d.push_back({"error", ValorRespuesta::texto(std::move(mensaje))});
  return RespuestaApi::json(estado, ValorRespuesta::dict(std::move(d)));
}

RespuestaApi respuesta_error(const ErrorNegocio& e) {
  using C = ErrorNegocio::Clase;
  switch (e.clase) {
    case C::Valor: return respuesta_json_error(400, e.mensaje);
    case C::CajaCerrada:
    case C::CuentaCambio:
    case C::ReintegroRebota: return respuesta_json_error(409, e.mensaje);
    // The text comes from mostrar_error_negocio here, not from `mensaje`.
    case C::FueraDeRango: return respuesta_json_error(400, mostrar_error_negocio(e));
    case C::SoloLectura: return respuesta_json_error(403, e.mensaje);
    // Leaves the switch for the fixed page below.
    case C::Interno: break;
  }
  anotar_falla_interna(e.mensaje);
  return RespuestaApi::texto(500, "text/html; charset=utf-8", std::string(kPagina500));
}

}  // namespace nucleo
