/*
 * Puts five separate reads into one inbox dictionary, and also answers for the replenishment
 * proposal alone and for a supplier's order message. Each handler gives responder_analisis the
 * admin role and a lambda that takes the database path from the request and returns a result. The
 * inbox and the proposal route both go through propuesta, so they show the same proposal. PROBAR
 * hands a failure straight back to the caller, which is how one failed read ends the whole inbox.
 */
#include "servidor/gestion/bandeja_entrada.h"

#include <optional>
#include <utility>

#include "caja/informes/descuentos.h"
#include "caja/mesas/cocina.h"
#include "caja/py/respuesta.h"
#include "nucleo/anomalias.h"
#include "nucleo/reportes_inventario/pedido.h"
#include "nucleo/reportes_inventario/reposicion.h"
#include "nucleo/respuesta_error.h"
#include "puro/tiempo.h"
#include "servidor/gestion/analisis.h"
#include "servidor/gestion/sugerencias.h"

namespace servidor::gestion {
namespace {

using caja::rutas::Contexto;
using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

Res<ValorRespuesta> propuesta(const std::filesystem::path& ruta) {
  return nucleo::reportes_inventario::propuesta_reposicion(ruta, puro::tiempo::reloj_sistema());
}

Res<ValorRespuesta> comentarios_nuevos(const std::filesystem::path& ruta) {
  // Both the state filter and the limit of 50 are applied by the listing, so the loop below
  // converts whatever comes back.
  auto filas = PROBAR(listar_sugerencias(ruta, "nueva", puro::Entero(kComentariosDeLaBandeja)));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  // Each row is moved out, so filas must not be read after this loop.
  for (nucleo::FilaPy& f : filas) lista.push_back(caja::py::fila_a_valor_respuesta(std::move(f)));
  return ValorRespuesta::lista(std::move(lista));
}

}  // namespace

Res<ValorRespuesta> armar_bandeja(const std::filesystem::path& ruta) {
  ValorRespuesta reposicion = PROBAR(propuesta(ruta));
  ValorRespuesta alertas = PROBAR(nucleo::anomalias::alertas_nuevas(ruta));
  ValorRespuesta comentarios = PROBAR(comentarios_nuevos(ruta));
  ValorRespuesta agotados = PROBAR(caja::mesas::cocina::avisos_agotado_recientes(ruta, kSegundosDeAgotados));
  ValorRespuesta bajo_costo = PROBAR(caja::informes::descuentos_para_bandeja(ruta, std::nullopt, std::nullopt, 30));
  return ValorRespuesta::dict({{"reposicion", std::move(reposicion)},
                               {"alertas", std::move(alertas)},
                               {"comentarios", std::move(comentarios)},
                               {"agotados", std::move(agotados)},
                               {"bajo_costo", std::move(bajo_costo)}});
}

RespuestaApi api_admin_bandeja(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin,
                            [](const Contexto& c) { return armar_bandeja(caja::rutas::base_de_la_peticion(c)); });
}

RespuestaApi api_admin_reposicion(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin,
                            [](const Contexto& c) { return propuesta(caja::rutas::base_de_la_peticion(c)); });
}

RespuestaApi api_admin_reposicion_mensaje(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  // The return type is spelled out because PROBAR returns a failure and the last line a result:
  // the lambda could not deduce one type from both.
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    // A body that cannot be read ends the request here, before the message builder runs. A missing
    // key does not: it goes on as None.
    const puro::ValorPy cuerpo = PROBAR(caja::rutas::cuerpo_json(c));
    // Passed on as they came: the message builder checks them.
    return nucleo::reportes_inventario::armar_pedido_proveedor(caja::rutas::base_de_la_peticion(c),
                                                               campo_del_cuerpo(cuerpo, "id_proveedor"),
                                                               campo_del_cuerpo(cuerpo, "items"));
  });
}

}  // namespace servidor::gestion
