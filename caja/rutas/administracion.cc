/*
 * Answers the administration requests for accounts, expenses and reports. A handler passes its
 * work to con_roles with the roles it admits, reads the query, path or body inside that callback,
 * and calls the accounting or report function on the request's database. Input that cannot be read
 * ends the request with an error answer before that call. The query readers at the top are shared
 * by the handlers, and they return errors as values that the handler turns into the response.
 */
#include "caja/rutas/administracion.h"

#include "caja/configuracion/ajustes.h"
#include "caja/contabilidad/costos.h"
#include "caja/contabilidad/cuentas.h"
#include "caja/contabilidad/gastos.h"
#include "caja/errores.h"
#include "caja/informes/resumen.h"
#include "caja/informes/ventas_dia.h"
#include "caja/py.h"
#include "caja/reloj.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/cubo_consulta/peticion.h"
#include "nucleo/entrada.h"
#include "nucleo/periodo_largo.h"
#include "nucleo/respuesta_error.h"
#include "nucleo/py.h"
#include "puro/entero.h"
#include "puro/pytexto.h"
#include "puro/tiempo_periodos.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi;
using nucleo::ValorRespuesta;
using puro::ValorPy;

// Shared ending of the handlers that create something: an error becomes the error answer, a new
// row id goes out under "id".
RespuestaApi creado(puro::Resultado<int64_t, ErrorNegocio> r) {
  if (!r) return nucleo::respuesta_error(r.error());
  return respuesta_creado("id", *r);
}

// Tests whether the key is found, not what it holds; judging the value is left to the called
// function.
bool tiene_clave(const ValorPy& cuerpo, std::string_view clave) { return obtener_clave(cuerpo, clave) != nullptr; }

}  // namespace

// --- query readers ---

puro::Resultado<int64_t, ErrorNegocio> entero_de_texto(std::string_view texto) {
  const auto n = py::int_desde_texto(texto);
  if (!n) return puro::falla(py::error_int_base_10(texto));
  const auto chico = puro::a_i64(*n);
  if (!chico) return puro::falla(ErrorNegocio::FueraDeRango());
  return *chico;
}

puro::Resultado<FechaOpcional, ErrorNegocio> fecha_de_consulta(const Contexto& c, std::string_view nombre) {
  const auto texto = parametro_de_consulta(c, nombre);
  // A parameter that is absent and one that is empty both mean no date, which is a success and not
  // an error.
  if (!texto || texto->empty()) return FechaOpcional();
  // The order matters for a text that both readings accept: the first one that parses wins, and
  // the second is tried only after it fails.
  for (bool dia_primero : {true, false})
    if (auto f = nucleo::cubo_consulta::fecha_de_texto(*texto, dia_primero)) return FechaOpcional(*f);
  return puro::falla(ErrorNegocio::Valor("'" + std::string(nombre) + "' inválida (" + py::repr_o_marcador(ValorPy::Str(*texto)) +
                             "): usá dd/mm/aaaa o aaaa-mm-dd"));
}

// Gives two dates or none. Callers rely on this and test just the first of the pair before using
// both.
puro::Resultado<std::pair<FechaOpcional, FechaOpcional>, ErrorNegocio> rango_desde_hasta(const Contexto& c) {
  auto desde = fecha_de_consulta(c, "desde");
  if (!desde) return puro::falla(desde.error());
  auto hasta = fecha_de_consulta(c, "hasta");
  if (!hasta) return puro::falla(hasta.error());
  if (desde->has_value() != hasta->has_value()) return puro::falla(ErrorNegocio::Valor("desde y hasta van juntos"));
  return std::pair{*desde, *hasta};
}

// The default applies only when the parameter is absent. An empty one, as in "dias=", goes to the
// parser and is refused as an invalid integer.
puro::Resultado<int64_t, ErrorNegocio> entero_de_consulta(const Contexto& c, std::string_view nombre, int64_t defecto) {
  const auto texto = parametro_de_consulta(c, nombre);
  if (!texto) return defecto;
  return entero_de_texto(*texto);
}

// --- accounts ---

RespuestaApi api_crear_cuenta(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    if (!tiene_clave(*cuerpo, "nombre") || !tiene_clave(*cuerpo, "tipo"))
      return nucleo::respuesta_error(ErrorNegocio::Valor("nombre y tipo son obligatorios"));
    // Looks up a body field with the value to use when it is missing. It refers to cuerpo, so it
    // must not outlive this callback.
    const auto campo = [&](std::string_view k, ValorPy defecto) { return obtener_con_defecto(*cuerpo, k, defecto); };
    return creado(contabilidad::crear_cuenta(
        base_de_la_peticion(c), campo("nombre", ValorPy::None()), campo("tipo", ValorPy::None()),
        campo("comision_porcentaje", ValorPy::None()), campo("dias_liquidacion", ValorPy::None()),
        campo("saldo_inicial", ValorPy::Int(0)), campo("metodo_pago", ValorPy::None())));
  });
}

RespuestaApi api_listar_cuentas(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    const auto flag = parametro_de_consulta(c, "incluir_inactivas");
    // Exactly "1" or "true" turns the flag on; other spellings such as "True" leave it off without
    // an error.
    const bool todas = flag && (*flag == "1" || *flag == "true");
    return responder(contabilidad::listar_cuentas(base_de_la_peticion(c), todas));
  });
}

RespuestaApi api_editar_cuenta(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    // The id is read before the body, so a request with both wrong gets the error about the id.
    auto id = nucleo::arg_entero(c.peticion, "id_cuenta");
    if (!id) return nucleo::respuesta_error(id.error());
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // The whole body is handed on instead of single fields with defaults, so the callee can tell a
    // field left out from one that was sent.
    return responder(contabilidad::actualizar_cuenta(base_de_la_peticion(c), *id, *cuerpo));
  });
}

// --- expenses ---

RespuestaApi api_listar_gastos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto dias = entero_de_consulta(c, "dias", 30);
    if (!dias) return nucleo::respuesta_error(dias.error());
    return responder(contabilidad::listar_gastos(base_de_la_peticion(c), *dias));
  });
}

RespuestaApi api_registrar_gasto(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    const auto campo = [&](std::string_view k, ValorPy defecto) { return obtener_con_defecto(*cuerpo, k, defecto); };
    // The user and the role come from the request's context and not from the body, so the sender
    // cannot choose them there.
    return creado(contabilidad::registrar_gasto(
        base_de_la_peticion(c), campo("id_categoria", ValorPy::None()), campo("id_cuenta_origen", ValorPy::None()),
        campo("monto", ValorPy::None()), campo("descripcion", ValorPy::Str("")),
        campo("recurrente", ValorPy::Bool(false)), usuario_de(c), rol_de(c), campo("salio_del_cajon", ValorPy::Bool(false))));
  });
}

RespuestaApi api_crear_categoria_gasto(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    // str(body.get("descripcion") or ""), then its first 200 characters.
    const ValorPy dada = obtener_con_defecto(*cuerpo, "descripcion", ValorPy::None());
    // The truth test keeps None from being stored as the text "None"; other false values, such as
    // 0, become an empty text too.
    const std::string texto = nucleo::py::es_verdadero(dada) ? py::str_o_marcador(dada) : std::string();
    // Cut by characters and not bytes, so an accented letter at the limit is not split.
    const std::string descripcion(puro::pytexto::prefijo_caracteres(texto, 200));
    return creado(contabilidad::crear_categoria_gasto(base_de_la_peticion(c),
                                                      obtener_con_defecto(*cuerpo, "nombre", ValorPy::None()),
                                                      obtener_con_defecto(*cuerpo, "tipo", ValorPy::None()),
                                                      descripcion));
  });
}

RespuestaApi api_listar_categorias_gastos(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin,
                   [](Contexto& c) { return responder(contabilidad::listar_categorias_gasto(base_de_la_peticion(c))); });
}

RespuestaApi api_recategorizar_gasto_de_caja(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto cuerpo = cuerpo_json(c);
    if (!cuerpo) return nucleo::respuesta_error(cuerpo.error());
    auto id_movimiento = nucleo::arg_entero(c.peticion, "id_movimiento");
    if (!id_movimiento) return nucleo::respuesta_error(id_movimiento.error());
    auto id_categoria = nucleo::a_entero(obtener_con_defecto(*cuerpo, "id_categoria", ValorPy::None()), "La categoría");
    // a_entero reports a plain error that is not yet an ErrorNegocio; wrapping it as Valor gives
    // it the form respuesta_error takes.
    if (!id_categoria) return nucleo::respuesta_error(ErrorNegocio::Valor(std::move(id_categoria).error()));
    return responder(
        contabilidad::recategorizar_gasto_de_caja(base_de_la_peticion(c), *id_categoria, *id_movimiento));
  });
}

// --- reports ---

RespuestaApi api_admin_resumen(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdminGerencia, [](Contexto& c) {
    auto resumen = informes::resumen_admin(base_de_la_peticion(c));
    if (!resumen) return nucleo::respuesta_error(resumen.error());
    if (c.identidad && c.identidad->rol == "gerencia") {
      auto ajustes = configuracion::cargar_configuracion(base_de_la_peticion(c));
      if (!ajustes) return nucleo::respuesta_error(ajustes.error());
      // Changes the summary in place, so it has to happen before the summary is moved into the
      // answer.
      if (!celda_es_verdadera(ajustes->celda("gerencia_ve_costos"))) informes::quitar_margenes_sospechosos(*resumen);
    }
    return RespuestaApi::json(200, std::move(resumen).valor());
  });
}

RespuestaApi api_admin_ventas_dia(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdminGerencia, [](Contexto& c) {
    // Read even when dates are given, so an unreadable dias is refused although the dates would
    // take precedence over it.
    auto dias = entero_de_consulta(c, "dias", 14);
    if (!dias) return nucleo::respuesta_error(dias.error());
    auto rango = rango_desde_hasta(c);
    if (!rango) return nucleo::respuesta_error(rango.error());
    // Each day is a point and a query of its own: a longer period is
    // refused before any of them is made.
    const auto largo = nucleo::error_periodo_demasiado_largo();
    puro::tiempo::Fecha desde, hasta;
    // rango_desde_hasta guarantees that both dates are present or neither, so hasta can be
    // dereferenced as well.
    if (rango->first) {
      desde = *rango->first;
      hasta = *rango->second;
      // The difference is one less than the days covered when both ends count: 1 May to 3 May
      // differ by 2 but cover 3 days. So >= here sets the same limit as > does for dias below.
      if (puro::tiempo::dias_desde_epoca(hasta) - puro::tiempo::dias_desde_epoca(desde) >=
          nucleo::kDiasDelPeriodoMasLargo)
        return nucleo::respuesta_error(largo);
    } else {
      // Checked before the dates are worked out, so an oversized count never reaches the date
      // arithmetic.
      if (*dias > nucleo::kDiasDelPeriodoMasLargo) return nucleo::respuesta_error(largo);
      // Uses the cash desk's clock, so a time fixed for the thread also decides which days count
      // as the last ones.
      auto ultimos = puro::tiempo::inicio_ultimos_dias(*dias, std::nullopt, reloj::reloj_caja());
      if (!ultimos) return nucleo::respuesta_error(convertir_error_cantidad(ultimos.error()));
      std::tie(desde, hasta) = *ultimos;
    }
    return responder(informes::ventas_por_dia(base_de_la_peticion(c), desde, hasta));
  });
}

RespuestaApi api_admin_costo_real(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto rango = rango_desde_hasta(c);
    if (!rango) return nucleo::respuesta_error(rango.error());
    // Both dates may be empty here; the cost function receives them as they are, and no default
    // period is set in this handler.
    return responder(contabilidad::costos::costo_real_del_periodo(base_de_la_peticion(c), rango->first, rango->second));
  });
}

RespuestaApi api_admin_estado_resultados(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    // An empty dias is no dias; it is judged only after the dates.
    const auto texto = parametro_de_consulta(c, "dias");
    auto rango = rango_desde_hasta(c);
    if (!rango) return nucleo::respuesta_error(rango.error());
    int64_t dias = 30;
    // entero_de_consulta would refuse an empty text, so the parameter is read by hand: "dias="
    // keeps the 30.
    if (texto && !texto->empty()) {
      auto leido = entero_de_texto(*texto);
      if (!leido) return nucleo::respuesta_error(leido.error());
      dias = *leido;
    }
    // The day count goes along even when dates were given; choosing between them is left to the
    // called function.
    return responder(
        contabilidad::costos::estado_de_resultados(base_de_la_peticion(c), dias, rango->first, rango->second));
  });
}

}  // namespace caja::rutas
