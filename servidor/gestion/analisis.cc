/*
 * Answers the two metric endpoints from one registry of metrics. Each endpoint takes the session's
 * pass first and keeps its identity in a Contexto; the role check and the gerencia gate both come
 * before the query arguments, so a refusal wins over a malformed date or dias. A step that fails
 * inside PROBAR ends its function with that error, which the endpoint turns into the answer.
 */
#include "servidor/gestion/analisis.h"

#include <algorithm>
#include <utility>

#include "caja/informes/csv.h"
#include "caja/informes/metricas.h"
#include "caja/rutas/valores.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"

namespace servidor::gestion {
namespace {

using caja::informes::MetricaRegistrada;
using caja::rutas::Contexto;
using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

constexpr std::string_view kCostoRealSoloDueno = "El costo real lo ve sólo el dueño.";
constexpr std::string_view kMuestraCostos =
    "Esta métrica muestra costos o ganancias: la habilita el dueño en Local › Personal (puede ver costos).";

// These two keys are not registry metrics: the JSON route gives them its 404, and only the CSV
// route has a report for them.
bool es_costo_real(std::string_view clave) {
  return clave == caja::informes::kClaveCostoRealPlatos || clave == caja::informes::kClaveCostoRealIngredientes;
}

// The 404 of a key the route does not know, listing the registry's keys,
// and the real-cost lists' too on the CSV route. Both lists are made once.
RespuestaApi metrica_desconocida(bool con_costo_real) {
  static const auto armar = [](bool con) {
    std::vector<std::string_view> claves;
    for (const MetricaRegistrada& m : caja::informes::metricas_registradas()) claves.push_back(m.clave);
    // Appending is enough, since claves_disponibles sorts: both keys end up between costo-estacion
    // and costo-semanal.
    if (con) claves.insert(claves.end(), {caja::informes::kClaveCostoRealPlatos, caja::informes::kClaveCostoRealIngredientes});
    return claves_disponibles(std::move(claves));
  };
  // C++ runs these initialisers one time even when several threads arrive together. The lists stay
  // as the registry was at the first 404.
  static const ValorRespuesta del_registro = armar(false), con_costo_real_tambien = armar(true);
  return RespuestaApi::json(404, ValorRespuesta::dict({{"error", caja::rutas::valor_texto("Métrica desconocida")},
                                                       {"disponibles", con_costo_real ? con_costo_real_tambien
                                                                                      : del_registro}}));
}

// A missing clave reads as empty text and goes the way of an unknown key.
std::string_view clave_de(const nucleo::PeticionHttp& peticion) {
  return nucleo::arg_texto(peticion, "clave").value_or(std::string_view());
}

// Steps after the gate of the JSON route: desde and hasta, then dias, as
// read, to the metric, which applies its own default days.
Res<ValorRespuesta> metrica_en_json(const Contexto& c, const MetricaRegistrada& metrica) {
  // Dates come first, so a lone desde with dias=x is answered with the error about the dates.
  const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
  const auto dias = PROBAR(entero_opcional(c, "dias"));
  return metrica.funcion(caja::rutas::base_de_la_peticion(c), {dias, desde, hasta});
}

// Steps after the gate of the CSV route. dias is read only for a registry
// key, so an unknown key is a 404 whatever dias holds.
Res<RespuestaApi> metrica_en_csv(const Contexto& c, std::string_view clave) {
  // Read before the key is looked up: for an unknown key, desde=x is a 400 while dias=abc is a
  // 404.
  const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
  const auto& ruta = caja::rutas::base_de_la_peticion(c);
  if (const MetricaRegistrada* metrica = caja::informes::buscar_metrica(clave)) {
    // The default is settled here because the file name needs the days too: 30 for ventas-mesa.
    // dias is parsed even beside two dates, so dias=abc still fails then.
    const int64_t dias =
        PROBAR(entero_opcional(c, "dias")).value_or(static_cast<int64_t>(metrica->dias_por_defecto));
    const std::string nombre = PROBAR(caja::informes::fecha_para_archivo(clave, dias, desde, hasta));
    // rango_desde_hasta gives both dates or neither; with them dias is not passed on.
    const caja::informes::PeriodoConsulta periodo =
        desde ? caja::informes::PeriodoConsulta{std::nullopt, desde, hasta}
              : caja::informes::PeriodoConsulta{dias, std::nullopt, std::nullopt};
    const auto resultado = PROBAR(metrica->funcion(ruta, periodo));
    return respuesta_csv(PROBAR(caja::informes::metrica_a_csv(resultado, metrica->columnas_de_personas)), nombre);
  }
  if (es_costo_real(clave)) {
    // This path never reads dias, and the report supplies its own file name.
    auto archivo = PROBAR(caja::informes::exportar_costo_real_csv(ruta, clave, desde, hasta));
    return respuesta_csv(std::move(archivo.contenido), archivo.nombre);
  }
  return metrica_desconocida(true);
}

}  // namespace

puro::Resultado<std::optional<int64_t>, ErrorNegocio> entero_opcional(const Contexto& c, std::string_view nombre) {
  const auto texto = caja::rutas::parametro_de_consulta(c, nombre);
  // Without the test for empty, dias= would fail as int('') does instead of meaning the default.
  if (!texto || texto->empty()) return std::optional<int64_t>();
  return std::optional<int64_t>(PROBAR(entero_de_texto(*texto)));
}

std::optional<RespuestaApi> control_metrica_gerencia(nucleo::Servicios& servicios,
                                                     const std::optional<nucleo::IdentidadSesion>& identidad,
                                                     std::string_view clave) {
  if (!identidad || identidad->rol != "gerencia") return std::nullopt;
  // Decided before the settings are read, so this refusal stands even when the database cannot be
  // opened.
  if (es_costo_real(clave)) return caja::rutas::responder_error_json(403, std::string(kCostoRealSoloDueno));
  const MetricaRegistrada* metrica = caja::informes::buscar_metrica(clave);
  if (!metrica) return std::nullopt;
  // Read for any registry metric, even one without costs, so a failed read stops ventas-mesa as
  // well.
  auto oculta = nucleo::rutas::gerencia_oculta_costos(servicios, identidad);
  if (!oculta) return nucleo::respuesta_error(oculta.error());
  if (*oculta && metrica->muestra_costos) return caja::rutas::responder_error_json(403, std::string(kMuestraCostos));
  return std::nullopt;
}

RespuestaApi respuesta_csv(std::string texto, const std::string& nombre_de_archivo) {
  return RespuestaApi::texto(200, "text/csv; charset=utf-8", std::move(texto),
                             {{"Content-Disposition", "attachment; filename=\"" + nombre_de_archivo + "\""}});
}

ValorRespuesta claves_disponibles(std::vector<std::string_view> claves) {
  // The sort must come first: unique drops only neighbouring repeats.
  std::sort(claves.begin(), claves.end());
  claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
  ValorRespuesta::Lista lista;
  lista.reserve(claves.size());
  for (std::string_view clave : claves) lista.push_back(caja::rutas::valor_texto(clave));
  return ValorRespuesta::lista(std::move(lista));
}

RespuestaApi api_admin_metrica(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  auto pase = autorizar_ruta_analisis(servicios, peticion, caja::rutas::kAdminGerencia);
  if (!pase) return std::move(pase).error();
  const Contexto c{servicios, peticion, std::move(*pase)};
  const std::string_view clave = clave_de(peticion);
  const MetricaRegistrada* metrica = caja::informes::buscar_metrica(clave);
  // The lookup precedes the gate here, so gerencia asking for a real-cost key gets the 404, not
  // the cost refusal.
  if (!metrica) return metrica_desconocida(false);
  if (auto alto = control_metrica_gerencia(servicios, c.identidad, clave)) return std::move(*alto);
  return caja::rutas::responder(metrica_en_json(c, *metrica));
}

RespuestaApi api_admin_metrica_csv(nucleo::Servicios& servicios, const nucleo::PeticionHttp& peticion) {
  auto pase = autorizar_ruta_analisis(servicios, peticion, caja::rutas::kAdminGerencia);
  if (!pase) return std::move(pase).error();
  const Contexto c{servicios, peticion, std::move(*pase)};
  const std::string_view clave = clave_de(peticion);
  // No lookup before the gate on this route: the real-cost keys are missing from the registry and
  // the gate has to see them. An unknown key passes and gets its 404 in metrica_en_csv.
  if (auto alto = control_metrica_gerencia(servicios, c.identidad, clave)) return std::move(*alto);
  return caja::rutas::resultado_a_respuesta(metrica_en_csv(c, clave));
}

}  // namespace servidor::gestion
