/*
 * Builds a ConsultaCubo from the query string and answers the text of consultar_cubo without
 * parsing it. Measures, cost permission, filters, dates and cube are handled in that order and the
 * first failure ends the request, so moving a step changes which error a faulty request gets.
 */
#include "nucleo/rutas/cubo.h"

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "nucleo/cubo_consulta/cubo.h"
#include "nucleo/rutas.h"

namespace nucleo::rutas {

RespuestaApi api_admin_cubo(Servicios& s, const PeticionHttp& p) {
  return en_marco(s, p, kAdminGerencia, [](Pedido& c) -> RespuestaApi {
    namespace cc = cubo_consulta;
    cc::ConsultaCubo consulta;
    // The measures are split first: a repeated name is refused even where
    // the cost rule would refuse the request.
    auto medidas = cc::lista_por_comas(leer_parametro_consulta(c.peticion, "medidas"), "Las medidas");
    if (!medidas) return respuesta_error(medidas.error());
    consulta.medidas = std::move(*medidas);
    // Read whatever the measures are, so a failure here also stops a request that asks for no
    // cost.
    auto ocultar = gerencia_oculta_costos(c.servicios, c.identidad);
    if (!ocultar) return respuesta_error(ocultar.error());
    if (*ocultar && tiene_campo_de_costo(consulta.medidas))
      return armar_error_json(403, "El costo y el margen los habilita el dueño en Local › Personal (puede ver costos).");

    // Only the first occurrence of a key counts, whatever the key.
    const std::vector<ParConsulta> pares = pares_de_consulta(c.peticion.consulta.value_or(""));
    // The views point into the keys held by pares, which must stay alive and unchanged while the
    // set is in use.
    std::unordered_set<std::string_view> vistas;
    for (const auto& [clave, valor] : pares) {
      // A repeated key is skipped before its value is read: in f.plato=3&f.plato=tres the second
      // value never causes an error.
      if (!vistas.insert(clave).second) continue;
      if (!clave.starts_with("f.")) continue;
      auto valores = cc::recoger_filtros(std::string_view(clave).substr(2), valor);
      if (!valores) return respuesta_error(valores.error());
      consulta.filtros.push_back({clave.substr(2), std::move(*valores)});
    }
    auto rango =
        cc::leer_desde_hasta(leer_parametro_consulta(c.peticion, "desde"), leer_parametro_consulta(c.peticion, "hasta"));
    if (!rango) return respuesta_error(rango.error());
    consulta.rango = *rango;
    // Passed on unparsed; mistakes in these two surface only in consultar_cubo, after the date
    // range has been accepted.
    consulta.dimensiones = leer_parametro_consulta(c.peticion, "dimensiones");
    consulta.orden = leer_parametro_consulta(c.peticion, "orden");

    auto texto = cc::consultar_cubo(c.servicios.ruta_base(), consulta);
    if (!texto) return respuesta_error(texto.error());
    return RespuestaApi::texto(200, "application/json", std::move(*texto));
  });
}

}  // namespace nucleo::rutas
