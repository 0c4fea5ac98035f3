// The answers the system builds itself: JSON, pages from the built-in
// templates, the redirect, not found, and the phone-test page. Every one
// later gets the security headers from the middleware.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jinja/valor.h"
#include "nucleo/valor_respuesta.h"
#include "servidor/app/respuesta.h"
#include "servidor/plantillas.h"

namespace servidor::main {
class EstadoServidor;
}

namespace servidor::app {

using plantillas::ValorJson;

// Small builders of plain JSON trees; objects come out sorted by key.
ValorJson json_nulo();
ValorJson json_booleano(bool b);
ValorJson json_entero(std::int64_t n);
ValorJson json_texto(std::string s);
ValorJson json_lista(std::vector<ValorJson> elementos);
ValorJson json_objeto(std::vector<std::pair<std::string, ValorJson>> entradas);

// status, "application/json", the compact JSON text and a line feed.
Respuesta respuesta_json(std::uint16_t estado, const ValorJson& valor);
// {"error": mensaje}.
Respuesta respuesta_error_json(std::uint16_t estado, std::string mensaje);

// The variables of a page: (name, value) pairs, a later name replacing an
// earlier one.
using Contexto = std::vector<std::pair<std::string, nucleo::ValorRespuesta>>;

// An answer value as the template engine sees it (exact numbers as the
// float Python would compute; a number with no float becomes None).
jinja::Valor valor_de_plantilla(const nucleo::ValorRespuesta& valor);

// The template rendered with the context, "text/html; charset=utf-8". A
// template that cannot be loaded or rendered gives error_interno, with the
// line "error al renderizar {name}: {error}" on the standard error stream and
// noted for the dispatch's "500 en" line (nucleo::anotar_falla_interna).
Respuesta responder_plantilla(const main::EstadoServidor& estado, std::string_view plantilla,
                              const Contexto& contexto, std::uint16_t codigo);

// 302 to `url`: the redirect page with the address escaped for HTML, and a
// Location header only when the address holds no control character other
// than tab (nor DEL).
Respuesta redirigir(std::string_view url);

// 404: {"error": "no encontrado"} for a path under "/api/", the page
// "404.html" otherwise.
Respuesta responder_no_encontrado(const main::EstadoServidor& estado, std::string_view ruta);

// GET /probar/<nonce>: records the phone's arrival and shows what happened
// ("probar_celular_celular.html"); 404 for a code that is not valid; never
// cached.
Respuesta responder_prueba_celular(const main::EstadoServidor& estado, std::string_view nonce, std::string_view ip);

}  // namespace servidor::app
