/*
 * Builds the table QR codes and serves them to the administration as JSON. api_admin_qr_svg checks
 * the saved origin and the body, then hands the list to generar_qr_mesas, which cleans the
 * identifiers, gets each address from url_de_mesa and draws it as SVG.
 */
#include "servidor/gestion/qr_mesas.h"

#include <algorithm>

#include "caja/configuracion/ajustes.h"
#include "caja/py.h"
#include "caja/rutas/marco.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "puro/pytexto.h"
#include "servidor/qr_segno.h"

namespace servidor::gestion {

using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;

std::string url_de_mesa(std::string_view origen, std::string_view identificador) {
  while (origen.ends_with('/')) origen.remove_suffix(1);
  // A slash inside the identifier is encoded too, so "A/B" becomes "A%2FB" and stays a single path
  // segment.
  return std::string(origen) + "/mesa/" + nucleo::rutas::codificar_por_ciento(identificador, "-._~");
}

puro::Resultado<std::vector<QrDeMesa>, ErrorNegocio> generar_qr_mesas(std::string_view origen,
                                                                     const puro::ListaPy& identificadores) {
  std::vector<QrDeMesa> qrs;
  for (const puro::ValorPy& v : identificadores) {
    std::string id(puro::pytexto::strip(caja::py::str_o_marcador(v)));
    // Repeats are compared after trimming, so "4" and " 4 " give one entry, at the place of the
    // first.
    if (id.empty() ||
        std::any_of(qrs.begin(), qrs.end(), [&](const QrDeMesa& q) { return q.identificador == id; }))
      continue;
    std::string url = url_de_mesa(origen, id);
    std::optional<std::string> svg = qr_segno::qr_svg(url);
    if (!svg) return puro::falla(ErrorNegocio::Interno("DataOverflowError: el QR no entra"));
    // The moves come last because the url is still needed to draw the code.
    qrs.push_back({std::move(id), std::move(url), std::move(*svg)});
  }
  return qrs;
}

nucleo::RespuestaApi api_admin_qr_svg(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  auto config = caja::configuracion::cargar_configuracion(servicios.ruta_base());
  if (!config) return nucleo::respuesta_error(config.error());
  // Points into config, which has to stay alive until the codes are made.
  const std::string* origen = config->celda("origen_cliente").si_texto();
  if (!origen || origen->empty()) {
    return nucleo::respuesta_json_error(
        400, "Todavía no guardaste el origen del cliente. Guardalo arriba antes de generar el QR.");
  }
  auto cuerpo = nucleo::cuerpo_del_pedido(peticion);
  if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
  const puro::ValorPy* pedidos = caja::rutas::obtener_clave(*cuerpo, "identificadores");
  ValorRespuesta::Lista lista;
  // A missing key or a falsy value, such as null or an empty list, answers 200 with an empty list.
  // A truthy value that isn't a list, such as "4", gets a 400.
  if (pedidos && caja::py::valor_py_verdadero(*pedidos)) {
    const puro::ListaPy* ids = pedidos->como_lista();
    if (!ids) return nucleo::respuesta_json_error(400, "identificadores tiene que ser una lista");
    auto qrs = generar_qr_mesas(*origen, *ids);
    if (!qrs) return nucleo::respuesta_error(qrs.error());
    // Taken by reference so the texts, SVG included, are moved rather than copied; qrs isn't used
    // afterwards.
    for (QrDeMesa& q : *qrs) {
      lista.push_back(ValorRespuesta::dict({{"identificador", ValorRespuesta::texto(std::move(q.identificador))},
                                            {"url", ValorRespuesta::texto(std::move(q.url))},
                                            {"svg", ValorRespuesta::texto(std::move(q.svg))}}));
    }
  }
  return nucleo::RespuestaApi::json(200, ValorRespuesta::lista(std::move(lista)));
}

}  // namespace servidor::gestion
