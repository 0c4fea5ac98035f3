// What a route handler reads of its request, and the three ways it reads
// it: a route placeholder as text, a placeholder as a 64-bit integer, and
// the JSON body as a dict. The dispatch fills the record and lends it to the
// handler for the length of the call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/respuesta_http.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo {

struct PeticionHttp {
  // One (name, value) pair per placeholder of the matched route pattern, in
  // pattern order; the value is the path segment exactly as it matched.
  std::vector<std::pair<std::string, std::string>> parametros;
  std::string ip_cliente;                    // IPv4 dotted, IPv6 in its short form
  std::string metodo;                        // as received: "GET", "HEAD", "POST", ...
  std::string ruta;                          // the decoded path
  std::string_view regla;                    // the matched route's pattern
  std::optional<std::string> consulta;       // the raw query string, when there is one
  std::string cuerpo;                        // the body bytes, maybe empty
  const Cabeceras* cabeceras = nullptr;      // the request's headers; null: none
  std::optional<std::string> tipo_contenido; // Content-Type, when it is tab and visible ASCII only

  // The first value of a header (names compared without regard to case),
  // only when it is made of tab and visible ASCII.
  std::optional<std::string_view> cabecera(std::string_view nombre) const;
};

// The value of the first argument named `nombre` (byte for byte), or nothing.
std::optional<std::string_view> arg_texto(const PeticionHttp& p, std::string_view nombre);

// The argument read as a signed 64-bit integer: an optional "+" or "-" and
// ASCII digits, nothing else. A missing argument is Interno("sin el
// argumento " + nombre); any other text or a value out of range is
// FueraDeRango.
puro::Resultado<int64_t, ErrorNegocio> arg_entero(const PeticionHttp& p, std::string_view nombre);

// The JSON body as a dict (entrada::cuerpo_objeto_json): an absent,
// unreadable or false body is an empty dict; a body of another kind is
// Valor("El cuerpo del pedido tiene que ser un objeto JSON").
puro::Resultado<puro::ValorPy, ErrorNegocio> cuerpo_del_pedido(const PeticionHttp& p);

}  // namespace nucleo
