// The HTTP answer of every ErrorNegocio: the whole contract between the
// domain and the HTTP layer. Interno is answered with a fixed page that
// never shows its text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "nucleo/respuesta_api.h"

namespace nucleo {

// Valor 400, CajaCerrada, CuentaCambio and ReintegroRebota 409, SoloLectura
// 403, each with the JSON body {"error": message}; FueraDeRango 400 with
// {"error": "El identificador está fuera de rango"}; Interno 500 with
// pagina_error_interno() as text/html.
RespuestaApi respuesta_error(const ErrorNegocio& e);

// A JSON answer {"error": mensaje} with the status.
RespuestaApi respuesta_json_error(int estado, std::string mensaje);

// The 265 bytes of the plain "500 Internal Server Error" page.
std::string_view pagina_error_interno();

// The text of the last internal failure answered with that page on this
// thread (respuesta_error notes Interno's own), among the thread's notes
// (nucleo/notas_del_hilo.h): the page never shows it, so the dispatch takes
// it, once, to log it with the request's route.
void anotar_falla_interna(std::string_view texto);
std::optional<std::string> tomar_falla_interna();

}  // namespace nucleo
