/*
 * Turns the query of a report request into typed arguments, hands them to a report over the
 * request's database and sends back its value or its error. Most routes give responder_analisis a
 * set of roles and a function over the Contexto. Inside that function PROBAR leaves at the first
 * failure, so the order of the lines decides which error the client sees. The proposals of one
 * ingredient are authorised and answered by hand, because that report can also yield nothing,
 * which becomes a 404.
 */
#include "servidor/gestion/reportes.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "caja/informes/anulaciones.h"
#include "caja/informes/compras.h"
#include "caja/informes/descuentos.h"
#include "caja/informes/limpieza.h"
#include "caja/informes/margenes.h"
#include "caja/informes/motivos.h"
#include "caja/informes/reposicion.h"
#include "nucleo/reportes_inventario/stock.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/rutas.h"
#include "servidor/gestion/analisis.h"

namespace servidor::gestion {
namespace {

using caja::rutas::Contexto;
using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// Both reports get the same dias, desde and hasta, so the total and the ingredient list describe
// the same period. A query with both dias and desde wrong is answered for dias.
Res<ValorRespuesta> compras_del_periodo(const Contexto& c) {
  const int64_t dias = PROBAR(caja::rutas::entero_de_consulta(c, "dias", 30));
  const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
  const auto& ruta = caja::rutas::base_de_la_peticion(c);
  ValorRespuesta totales = PROBAR(caja::informes::totales_de_compras(ruta, dias, desde, hasta));
  // The pass without a user hides nothing.
  if (c.identidad) {
    // The total is removed before the ingredients are added, so quitar_costos works on the totals
    // alone.
    const bool ocultar = PROBAR(nucleo::rutas::gerencia_oculta_costos(c.servicios, c.identidad));
    totales = nucleo::rutas::quitar_costos(ocultar, std::move(totales), {"total"});
  }
  ValorRespuesta ingredientes = PROBAR(caja::informes::ingredientes_comprados(ruta, dias, desde, hasta));
  return caja::rutas::poner_clave(std::move(totales), "ingredientes", std::move(ingredientes));
}

// None when the ingredient does not exist.
Res<std::optional<ValorRespuesta>> propuestas_de_ingrediente(const Contexto& c) {
  // The id is a path parameter and arrives as text. One beyond 64 bits, such as
  // 99999999999999999999, fails here, before dias is read.
  const int64_t id = PROBAR(entero_de_texto(nucleo::arg_texto(c.peticion, "id_ingrediente").value_or("")));
  const int64_t dias = PROBAR(caja::rutas::entero_de_consulta(c, "dias", 7));
  return caja::informes::propuesta_reposicion(caja::rutas::base_de_la_peticion(c), id, dias);
}

// The selectors given, id_turno, dias and the date pair counting one each;
// more than one is refused.
Res<caja::informes::SelectorDescuentos> selector_de_descuentos(const Contexto& c) {
  using S = caja::informes::SelectorDescuentos;
  // A blank argument counts as not given: "id_turno=&dias=7" selects by days.
  const auto id_turno = PROBAR(entero_opcional(c, "id_turno"));
  const auto dias = PROBAR(entero_opcional(c, "dias"));
  const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
  // Each has_value() adds 0 or 1, and desde stands for the pair because one date without the other
  // has already failed. With id_turno=3&dias=7 the sum is 2 and the request is refused.
  if (id_turno.has_value() + dias.has_value() + desde.has_value() > 1)
    return puro::falla(ErrorNegocio::Valor("Pasá id_turno, dias o desde/hasta -- no combines"));
  if (id_turno) return S{S::Turno{*id_turno}};
  // At most one selector is left here, so the order of these tests does not matter; hasta is
  // present whenever desde is.
  if (desde) return S{S::Periodo{*desde, *hasta}};
  if (dias) return S{S::Dias{*dias}};
  return S{S::TurnoAbierto{}};
}

}  // namespace

RespuestaApi api_admin_compras_periodo(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdminGerencia, compras_del_periodo);
}

RespuestaApi api_propuestas_ingrediente(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  auto pase = autorizar_ruta_analisis(s, p, caja::rutas::kAdmin);
  // The error of a refused pass is already a complete response, so it is returned as it is.
  if (!pase) return std::move(pase).error();
  const Contexto c{s, p, std::move(*pase)};
  // Two layers come back: the outer one holds a failure, the inner one is empty when the
  // ingredient does not exist. Both have to be tested before the double dereference below.
  auto propuesta = propuestas_de_ingrediente(c);
  if (!propuesta) return nucleo::respuesta_error(propuesta.error());
  if (!*propuesta) return caja::rutas::responder_error_json(404, "Ese ingrediente no existe");
  return RespuestaApi::json(200, std::move(**propuesta));
}

RespuestaApi api_admin_motivos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    // dias is not read here, so a bad value for it goes unnoticed.
    const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
    return caja::informes::registro_de_motivos(caja::rutas::base_de_la_peticion(c), desde, hasta);
  });
}

RespuestaApi api_sugerencias_limpieza(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    // Absent or blank means 2; zero and negative numbers go on to the report unchanged.
    const int64_t meses = PROBAR(entero_opcional(c, "meses")).value_or(2);
    return caja::informes::sugerencias_limpieza(caja::rutas::base_de_la_peticion(c), meses);
  });
}

RespuestaApi api_ingredientes_incompletos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) {
    // No argument is read, so nothing in the query can make this route fail.
    return nucleo::reportes_inventario::ingredientes_incompletos(caja::rutas::base_de_la_peticion(c));
  });
}

RespuestaApi api_margenes_sospechosos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    const int64_t dias = PROBAR(caja::rutas::entero_de_consulta(c, "dias", 30));
    const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
    // This report yields a bare list, which has to be wrapped as a response value.
    return ValorRespuesta::lista(
        PROBAR(caja::informes::margenes_sospechosos(caja::rutas::base_de_la_peticion(c), dias, desde, hasta)));
  });
}

RespuestaApi api_reporte_descuentos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    const auto selector = PROBAR(selector_de_descuentos(c));
    return caja::informes::reporte_descuentos(caja::rutas::base_de_la_peticion(c), selector);
  });
}

RespuestaApi api_reporte_anulaciones(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return responder_analisis(s, p, caja::rutas::kAdmin, [](const Contexto& c) -> Res<ValorRespuesta> {
    // The dates come before dias here, the reverse of the purchases route:
    // "dias=x&desde=01/03/2025" is answered for the missing hasta. A blank dias means 30 here,
    // while the purchases route refuses it.
    const auto [desde, hasta] = PROBAR(caja::rutas::rango_desde_hasta(c));
    const int64_t dias = PROBAR(entero_opcional(c, "dias")).value_or(30);
    return caja::informes::reporte_anulaciones(caja::rutas::base_de_la_peticion(c), dias, desde, hasta);
  });
}

}  // namespace servidor::gestion
