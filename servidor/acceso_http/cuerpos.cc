/*
 * Turns request bodies into Python-like values and turns results back into HTTP answers. The
 * readers give the visible Content-Type and the raw body to the JSON parser, and campos_del_cuerpo
 * falls back to form pairs when that yields no object. On the way out, respuesta_valor serializes
 * values, and respuesta_error_auth picks an answer by the class of the error. Failures that cannot
 * be told to the client end in respuesta_error_interno, which uses no JSON and so cannot loop back
 * into respuesta_valor.
 */
#include "servidor/acceso_http/cuerpos.h"

#include "nucleo/entrada/campos.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "plataforma/salida.h"
#include "puro/utf8.h"
#include "servidor/acceso_http/lugar.h"
#include "servidor/app/atender.h"
#include "servidor/app/respuestas.h"

namespace servidor::acceso_http {

using nucleo::ValorRespuesta;
using puro::ValorPy;

std::optional<ValorPy> leer_cuerpo_json(const app::PedidoEntrante& pedido) {
  return nucleo::entrada::cuerpo_json(cabecera_visible(pedido.cabeceras, "content-type"), pedido.cuerpo);
}

std::optional<ValorPy> valor_si_verdadero(std::optional<ValorPy> valor) {
  // An absent value and a false one become the same nothing, so a caller cannot tell a missing
  // field from 0 or "".
  if (!valor || !nucleo::py::es_verdadero(*valor)) return std::nullopt;
  return valor;
}

puro::Resultado<puro::DictPy, app::Respuesta> cuerpo_objeto(const app::PedidoEntrante& pedido) {
  auto v = nucleo::entrada::cuerpo_objeto_json(cabecera_visible(pedido.cabeceras, "content-type"), pedido.cuerpo);
  if (!v) return puro::falla(respuesta_error_400(std::move(v).error()));
  // The pointer is followed unchecked: a success of cuerpo_objeto_json has to mean a dict.
  return std::move(*v->como_dict());
}

puro::DictPy campos_del_cuerpo(const app::PedidoEntrante& pedido) {
  // JSON that parses to something other than an object is not refused here; the same bytes go on
  // to the form loop.
  if (auto v = leer_cuerpo_json(pedido))
    if (puro::DictPy* d = v->como_dict()) return std::move(*d);
  puro::DictPy campos;
  // This looks at the raw bytes, before decoding. "a=%FF" is plain ASCII and passes; its bad byte
  // is dealt with by the decoder.
  if (!puro::utf8::es_valido(pedido.cuerpo)) return campos;
  std::string_view resto = pedido.cuerpo;
  while (true) {
    const std::size_t y = resto.find('&');
    const std::string_view pieza = resto.substr(0, y);
    // The split comes before the decoding and at the first "=", so "a=b=c" gives "b=c", and
    // "a=1%262" gives "1&2" instead of being cut at the encoded "&".
    if (const std::size_t igual = pieza.find('='); igual != std::string_view::npos)
      puro::poner_en_dict(campos, decodificar_formulario(pieza.substr(0, igual)),
                          ValorPy::Str(decodificar_formulario(pieza.substr(igual + 1))));
    // The last piece has no "&" after it. The return must come before the advance: npos + 1 wraps
    // to 0, which would remove nothing and repeat the piece forever.
    if (y == std::string_view::npos) return campos;
    resto.remove_prefix(y + 1);
  }
}

std::optional<std::string> argumento_de_consulta(std::string_view consulta, std::string_view nombre) {
  return nucleo::rutas::buscar_en_consulta(consulta, nombre);
}

std::string decodificar_formulario(std::string_view bytes) { return nucleo::rutas::decodificar_porcentaje(bytes); }

std::string repr_py(const ValorPy& valor) { return nucleo::py::repr_o_error(valor); }

std::string texto_del_campo(const puro::DictPy& campos, std::string_view nombre) {
  const puro::ValorPy* v = puro::buscar_en_dict(campos, nombre);
  const std::string* t = v ? v->como_str() : nullptr;
  return t ? *t : std::string();
}

ValorRespuesta valor_ok() { return ValorRespuesta::dict({{"ok", ValorRespuesta::booleano(true)}}); }

app::Respuesta respuesta_valor(std::uint16_t estado, const ValorRespuesta& valor) {
  auto texto = nucleo::serializar_json(valor);
  // Only a non-finite number has no JSON text, and access answers carry none.
  if (!texto) return respuesta_error_interno("respuesta sin representación JSON");
  app::Respuesta r;
  r.estado = estado;
  r.cabeceras.poner("content-type", "application/json");
  r.cuerpo = std::move(*texto);
  return r;
}

app::Respuesta respuesta_error_400(std::string mensaje) { return app::respuesta_error_json(400, std::move(mensaje)); }

// The detail goes to the error stream and to anotar_falla_interna, while the client gets a page
// that does not contain it.
app::Respuesta respuesta_error_interno(std::string_view texto) {
  plataforma::salida::a_error_estandar("error interno: " + std::string(texto) + "\n");
  nucleo::anotar_falla_interna(texto);
  app::Respuesta r;
  r.estado = 500;
  r.cabeceras.poner("content-type", "text/html; charset=utf-8");
  r.cuerpo = nucleo::pagina_error_interno();
  return r;
}

app::Respuesta respuesta_error_auth(const ::acceso::auth::ErrorAuth& error) {
  using C = ::acceso::auth::ErrorAuth::Clase;
  // Without a default branch, a class not handled here leaves the switch and is answered as an
  // internal failure. The two choice classes ignore error.mensaje and send their own prompt.
  switch (error.clase) {
    case C::Valor:
      return respuesta_error_400(error.mensaje);
    case C::ElegirRol: {
      ValorRespuesta::Lista roles;
      for (const auto& r : error.roles) roles.push_back(ValorRespuesta::texto(r));
      return respuesta_valor(400, ValorRespuesta::dict({{"error", ValorRespuesta::texto("Elegí con qué rol entrás")},
                                                        {"roles", ValorRespuesta::lista(std::move(roles))}}));
    }
    case C::ElegirEstacion: {
      // A station {7, "Barra"} becomes {"id": 7, "nombre_interno": "Barra"}, so the client can
      // show the name and send back the id.
      ValorRespuesta::Lista estaciones;
      for (const auto& e : error.estaciones)
        estaciones.push_back(ValorRespuesta::dict(
            {{"id", ValorRespuesta::entero(e.id)}, {"nombre_interno", ValorRespuesta::texto(e.nombre_interno)}}));
      return respuesta_valor(400, ValorRespuesta::dict({{"error", ValorRespuesta::texto("Elegí tu estación para entrar")},
                                                        {"estaciones", ValorRespuesta::lista(std::move(estaciones))}}));
    }
    case C::Interno:
      break;
  }
  return respuesta_error_interno(error.mensaje);
}

}  // namespace servidor::acceso_http
