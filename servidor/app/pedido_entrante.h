// A request as the middleware hands it to the dispatch stages: what it read
// of the request line and headers, by which door and from where it came,
// the route label it was classified under once, and (second stage only)
// the body.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "servidor/app/pedido.h"
#include "servidor/app/respuesta.h"

namespace servidor::despacho_nucleo {
struct RutaRegistrada;
}

namespace servidor::app {

struct PaginaRegistrada;

enum class TipoEtiqueta : std::uint8_t {
  Estatico,
  Salud,
  Recuperacion,
  AccionRecuperacion,
  Pagina,
  ReglaAcceso,
  ProbarCelular,
  Ruta,
  OtroMetodo,
  Ninguna,
};

// What answers a request, found once from its method and decoded path. The
// text is the "ruta" column of the response metrics: a route's or access
// route's rule, a page's path, a fixed label, or empty.
struct EtiquetaRuta {
  TipoEtiqueta tipo = TipoEtiqueta::Ninguna;
  std::string_view texto;                               // constant data of the program
  const despacho_nucleo::RutaRegistrada* ruta = nullptr;  // tipo Ruta
  const PaginaRegistrada* pagina = nullptr;             // tipo Pagina
};

struct PedidoEntrante {
  std::string metodo;                    // as sent
  std::string ruta_cruda;                // the URI path without the query; "/" when empty
  std::optional<std::string> consulta;   // the text after the first "?"
  std::string ruta;                      // ruta_cruda percent-decoded
  Cabeceras cabeceras;
  std::string ip_cliente;                // the peer's address as text (IPv6 in its short form)
  std::optional<Puerta> puerta;
  EtiquetaRuta etiqueta;
  std::string cuerpo;                    // filled for the second stage
  // The paired device whose signature the second stage verified: the place
  // the session checks compare with where a session was opened.
  std::optional<std::int64_t> aparato_verificado;
  // The listener's test of whether the client has gone already; unset: it
  // is taken to be there.
  std::function<bool()> cliente_se_fue;
};

}  // namespace servidor::app
