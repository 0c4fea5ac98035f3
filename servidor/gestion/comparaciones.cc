/*
 * Reads two periods from the query and answers with a comparison over them, as JSON or as a CSV
 * download. Six routes differ only in the function they pass to comparar, which checks the role
 * through responder_analisis, reads the periods and runs that function. The cut and export routes
 * call autorizar_ruta_analisis themselves: the first looks up its key before reading the periods,
 * and the second produces a whole response instead of a JSON value. In both, the pass must be
 * checked before it is moved into the Contexto.
 */
#include "servidor/gestion/comparaciones.h"

#include <filesystem>
#include <tuple>
#include <utility>

#include "caja/comparacion/cortes.h"
#include "caja/comparacion/costo_ingrediente.h"
#include "caja/comparacion/exportar.h"
#include "caja/comparacion/ganancia.h"
#include "caja/comparacion/impacto.h"
#include "caja/comparacion/margen.h"
#include "caja/comparacion/resumen.h"
#include "caja/informes/csv.h"
#include "caja/rutas/administracion.h"
#include "nucleo/respuesta_error.h"

namespace servidor::gestion {
namespace {

using caja::comparacion::ParametrosComparacion;
using caja::rutas::Contexto;
using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

using Comparacion = Res<ValorRespuesta> (*)(const std::filesystem::path&, const ParametrosComparacion&);

// The query's text, `defecto` when absent or empty.
std::string texto_o(const Contexto& c, std::string_view nombre, std::string_view defecto) {
  // An argument sent empty, such as "tipo=", counts as absent here, so callers never get empty
  // text unless their own default is empty.
  auto texto = caja::rutas::parametro_de_consulta(c, nombre);
  return texto && !texto->empty() ? std::move(*texto) : std::string(defecto);
}

// Comparacion is a plain function pointer, so a new route needs a function taking the path and the
// periods. A failure in reading the periods is returned before that function is called.
RespuestaApi comparar(nucleo::Servicios& s, const nucleo::PeticionHttp& p, Comparacion comparacion) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [&](const Contexto& c) -> Res<ValorRespuesta> {
    const ParametrosComparacion parametros = PROBAR(leer_parametros_comparacion(c));
    return comparacion(caja::rutas::base_de_la_peticion(c), parametros);
  });
}

// The 404 of a cut the route does not know, listing the 22 (made once).
RespuestaApi corte_desconocido() {
  // Built on the first unknown key and kept until the process ends; the language makes that first
  // build happen once even with several threads. Each answer gets a copy, as the value is const.
  static const ValorRespuesta disponibles = claves_disponibles(caja::comparacion::claves_de_cortes());
  return RespuestaApi::json(404, ValorRespuesta::dict({{"error", caja::rutas::valor_texto("Corte desconocido")},
                                                       {"disponibles", disponibles}}));
}

Res<RespuestaApi> exportar(const Contexto& c) {
  const std::string pestana = texto_o(c, "pestana", "resumen");
  std::optional<std::string> corte = caja::rutas::parametro_de_consulta(c, "corte");
  // "corte=" must become no cut at all: the file name tests only whether the optional holds a
  // value, and empty text would leave a stray "-" in it.
  if (corte && corte->empty()) corte.reset();
  const ParametrosComparacion parametros = PROBAR(leer_parametros_comparacion(c));
  auto exportada =
      PROBAR(caja::comparacion::exportar_comparacion(caja::rutas::base_de_la_peticion(c), pestana, corte, parametros));
  // An unknown view comes back as a success with this flag set, so PROBAR lets it through; texto
  // then holds the message and not a CSV. The periods were read earlier, so a bad period wins over
  // an unknown view.
  if (exportada.desconocida) return caja::rutas::responder_error_json(404, std::move(exportada.texto));
  return respuesta_csv(std::move(exportada.texto), nombre_de_exportacion(pestana, corte, parametros));
}

// Works on bytes, not characters, and keeps the length: a two-byte UTF-8 letter becomes "__". The
// ranges are written out so that the result does not depend on the locale.
std::string para_el_nombre(std::string_view texto) {
  std::string limpio(texto);
  for (char& b : limpio) {
    const bool letra = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
    if (!letra && !(b >= '0' && b <= '9') && b != '-' && b != '_') b = '_';
  }
  return limpio;
}

}  // namespace

Res<ParametrosComparacion> leer_parametros_comparacion(const Contexto& c) {
  auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
  // Must run before desde is filled in below: after that it would hold a date in every case, and
  // the default would come out as "rango" even for a query without dates.
  std::string tipo = texto_o(c, "tipo", desde ? "rango" : "mes");
  std::string modo = texto_o(c, "modo", "espejo");
  // Without dates, tipo alone decides A, so a tipo that has no current period fails here. With
  // dates this step is skipped and tipo goes on as given.
  if (!desde) std::tie(desde, hasta) = PROBAR(caja::comparacion::inicio_del_periodo_actual(tipo));
  // These stay empty for the other modes, so a malformed c_desde sent with "espejo" is ignored and
  // not refused.
  caja::rutas::FechaOpcional c_desde, c_hasta;
  if (modo == "elegido") {
    c_desde = PROBAR(caja::rutas::fecha_de_consulta(c, "c_desde"));
    c_hasta = PROBAR(caja::rutas::fecha_de_consulta(c, "c_hasta"));
    if (!c_desde || !c_hasta)
      return puro::falla(ErrorNegocio::Valor("comparar contra otro período necesita c_desde y c_hasta"));
  }
  // Both dates hold a value by now, from the query or from the current period. The name of the
  // mode has not been checked here; armar_periodos receives it as it came.
  return caja::comparacion::armar_periodos(*desde, *hasta, std::move(tipo), std::move(modo), c_desde, c_hasta);
}

std::string nombre_de_exportacion(std::string_view pestana, const std::optional<std::string>& corte,
                                  const ParametrosComparacion& p) {
  std::string nombre = "analisis-" + para_el_nombre(pestana);
  if (corte) nombre += "-" + para_el_nombre(*corte);
  // The dates are those of A after armar_periodos, which can end earlier than the query asked: on
  // 20 March, a request up to 31/03/2025 is named with 20-03-2025.
  return nombre + "_" + caja::informes::dia_para_archivo(p.a.desde) + "_" +
         caja::informes::dia_para_archivo(p.a.hasta) + ".csv";
}

RespuestaApi api_comparacion_resumen(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::resumen_comparado);
}
RespuestaApi api_comparacion_ganancia(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::ganancia_comparada);
}
RespuestaApi api_comparacion_impacto(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::impacto_de_precios);
}
RespuestaApi api_comparacion_plato(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::comparar_platos);
}
RespuestaApi api_menu_margen_en_baja(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::platos_con_margen_en_baja);
}

RespuestaApi api_comparacion_costo_ingrediente(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return comparar(s, p, caja::comparacion::comparar_costo_ingrediente);
}

RespuestaApi api_comparacion_corte(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  auto pase = autorizar_ruta_analisis(s, p, caja::rutas::kAdmin);
  if (!pase) return std::move(pase).error();
  const Contexto c{s, p, std::move(*pase)};
  // The cut first: an unknown one is the 404 whatever the period arguments hold.
  const auto* corte = caja::comparacion::buscar_corte(nucleo::arg_texto(p, "clave").value_or(std::string_view()));
  if (!corte) return corte_desconocido();
  // This handler returns a response and not a result, so PROBAR cannot be used and each failure is
  // turned into its error response by hand.
  auto parametros = leer_parametros_comparacion(c);
  if (!parametros) return nucleo::respuesta_error(parametros.error());
  auto comparado = caja::comparacion::comparar_corte(caja::rutas::base_de_la_peticion(c), *corte, *parametros);
  if (!comparado) return nucleo::respuesta_error(comparado.error());
  return RespuestaApi::json(200, std::move(comparado->respuesta));
}

RespuestaApi api_comparacion_exportar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  auto pase = autorizar_ruta_analisis(s, p, caja::rutas::kAdmin);
  if (!pase) return std::move(pase).error();
  // The 404 of an unknown view is already a finished response inside a success; only real failures
  // still have to be turned into one.
  return caja::rutas::resultado_a_respuesta(exportar(Contexto{s, p, std::move(*pase)}));
}

}  // namespace servidor::gestion
