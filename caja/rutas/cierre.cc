/*
 * Serves the closing of cash shifts: one route closes, one reads a stored closing back, one lists
 * recent closings. The closing route validates the body, settles which shift is meant and passes
 * it to cerrar_turno; what follows only shapes the answer and queues the ticket. Both the closing
 * and the reading route send the document through documento_para_quien_mira with the caller's
 * role, so the role decides how much of it is shown. The reading route also checks that the shift
 * is the caller's own before it loads anything. A step that fails before the shift is closed ends
 * the request with its own error answer.
 */
#include "caja/rutas/cierre.h"

#include "caja/cola/documentos.h"
#include "caja/contabilidad/cierre.h"
#include "caja/contabilidad/turnos.h"
#include "caja/informes/valores.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/rutas/marco.h"
#include "caja/rutas/respuestas.h"
#include "nucleo/claves.h"
#include "nucleo/entrada.h"
#include "nucleo/entrada/campos.h"
#include "nucleo/respuesta_error.h"
#include "transversal/log.h"

namespace caja::rutas {
namespace {

using nucleo::ErrorNegocio;
using nucleo::RespuestaApi, nucleo::ValorRespuesta, puro::ValorPy;

// The list's limit as the query gives it: 60 when absent, not an integer
// literal, or 0.
puro::Resultado<int64_t, ErrorNegocio> limite_de(const std::optional<std::string>& texto) {
  // Examples: no parameter, "abc" and "0" all give 60, "25" gives 25, and "-5" is handed on as -5,
  // since only zero is replaced. An integer literal that does not fit in 64 bits is the one input
  // that fails.
  constexpr int64_t kPorDefecto = 60;
  if (!texto) return kPorDefecto;
  const auto n = py::int_desde_texto(*texto);
  if (!n) return kPorDefecto;
  const auto limite = puro::a_i64(*n);
  if (!limite) return puro::falla(ErrorNegocio::FueraDeRango());
  return *limite == 0 ? kPorDefecto : *limite;
}

}  // namespace

RespuestaApi api_turno_cerrar(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto leido = cuerpo_json(c);
    if (!leido) return nucleo::respuesta_error(leido.error());
    const ValorPy& cuerpo = *leido;
    // Only presence is checked here. The value itself is read after the shift is settled, so a
    // request with both a bad amount and no open shift hears about the shift.
    const ValorPy* contado = obtener_clave(cuerpo, "monto_contado");
    if (!contado) return rechazo("Falta monto_contado (lo que contaste en la caja)");
    const auto& ruta = base_de_la_peticion(c);

    int64_t id_turno = 0;
    // An explicit None counts as no shift given and falls to the open one, as an absent key does.
    if (const ValorPy* t = obtener_clave(cuerpo, "id_turno"); t && !t->es(ValorPy::Tipo::None)) {
      auto n = nucleo::a_entero(*t, "El turno");
      if (!n) return rechazo(std::move(n).error());
      id_turno = *n;
    } else {
      // Two layers to test: the outer result fails when the lookup fails, the inner optional is
      // empty when no shift is open.
      auto abierto = contabilidad::leer_turno_abierto(ruta);
      if (!abierto) return nucleo::respuesta_error(abierto.error());
      if (!*abierto) return rechazo("No hay turno de caja abierto");
      id_turno = py::fila_entero(**abierto, "id");
    }
    // The finite check has to come before the sign check: NaN < 0.0 is false, so a NaN would pass
    // the comparison below. Zero is accepted, as an empty drawer is a valid count.
    auto monto = nucleo::entrada::a_numero_finito(*contado, "El monto contado");
    if (!monto) return rechazo(std::move(monto).error());
    if (*monto < 0.0) return rechazo("El monto contado no puede ser negativo");
    const ValorPy nota = obtener_con_defecto(cuerpo, "nota", ValorPy::Str(""));

    auto cerrado = contabilidad::cierre::cerrar_turno(ruta, id_turno, *monto, nota, usuario_de(c), rol_de(c),
                                                      {c.servicios.carpeta_datos(), c.servicios.arnes_barrera()});
    if (!cerrado) return nucleo::respuesta_error(cerrado.error());
    ValorRespuesta resultado = std::move(*cerrado);

    ValorRespuesta documento = ValorRespuesta::nulo();
    // Copies the "cierre" entry and leaves the original in place, to be overwritten further down.
    // Without such an entry the document stays null and still goes through the steps below.
    if (const auto* d = resultado.si_dict())
      for (const auto& e : *d)
        if (e.clave == "cierre") {
          documento = e.valor;
          break;
        }
    // The shift is closed now: whatever fails from here on is told in the
    // log, never in place of the closing's answer.
    auto vista = contabilidad::cierre::documento_para_quien_mira(ruta, documento, rol_de(c));
    // Two fallbacks keep vista filled: first the reduced document, then a bare {"detalle_oculto":
    // true}. The code below dereferences vista without a test and relies on this.
    if (!vista) {
      transversal::log_error("contabilidad", "Cierre del turno " + std::to_string(id_turno) +
                                                 ": no se pudo ver qué parte del cierre muestra; va la reducida\n" +
                                                 nucleo::mostrar_error_negocio(vista.error()));
      vista = contabilidad::cierre::documento_reducido(documento);
      if (!vista) vista = ValorRespuesta::dict({{"detalle_oculto", ValorRespuesta::booleano(true)}});
    }
    // entradas points into resultado, so resultado may be moved out only after the last edit
    // through it.
    auto* entradas = resultado.si_dict();
    if (!entradas) return RespuestaApi::json(200, std::move(resultado));
    // The test asks whether detalle_oculto holds something other than null, not whether it is
    // true. The tips sit outside the "cierre" entry as well, so reducing the document alone would
    // leave them in the answer.
    if (nucleo::valor_de_clave(*vista, "detalle_oculto").tipo() != ValorRespuesta::Tipo::Null) contabilidad::cierre::quitar_propinas(*entradas);
    // The answer and the ticket both take the same vista, so the paper shows no more than the
    // screen.
    for (auto& e : *entradas)
      if (e.clave == "cierre") e.valor = *vista;
    entradas->push_back(
        {"impresion", cola::encolar_ticket_caja(ruta, c.servicios.arnes_barrera(), "cierre", *vista)});
    return RespuestaApi::json(200, std::move(resultado));
  });
}

RespuestaApi api_turno_cierre(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kCajero, [](Contexto& c) {
    auto id = nucleo::arg_entero(c.peticion, "id_turno");
    if (!id) return nucleo::respuesta_error(id.error());
    const auto& ruta = base_de_la_peticion(c);
    const auto quien = usuario_de(c);
    // The user travels as a flag plus a number, so a request without a user (false, 0) stays
    // distinct from a real id.
    auto propio = contabilidad::cierre::es_turno_propio(ruta, *id, quien.has_value(), quien.value_or(0), rol_de(c));
    if (!propio) return nucleo::respuesta_error(propio.error());
    // Refusing here comes before the stored document is read, so a caller turned away with 403
    // never reaches the 404 below.
    if (!*propio)
      return responder_error_json(403,
                                  "El cierre de un turno ajeno es del admin. Sólo podés ver el cierre de los turnos "
                                  "que abriste o cerraste vos.");
    auto leido = contabilidad::cierre::leer_documento_cierre(ruta, *id);
    if (!leido) return nucleo::respuesta_error(leido.error());
    // The reader succeeds with one of two alternatives: a text saying why there is no document,
    // answered as 404, or the document itself.
    if (auto* falta = std::get_if<std::string>(&*leido)) return responder_error_json(404, std::move(*falta));
    auto vista = contabilidad::cierre::documento_para_quien_mira(ruta, std::get<ValorRespuesta>(*leido), rol_de(c));
    if (!vista) return nucleo::respuesta_error(vista.error());
    return RespuestaApi::json(200, std::move(*vista));
  });
}

RespuestaApi api_admin_cierres(nucleo::Servicios& s, const nucleo::PeticionHttp& p) {
  return con_roles(s, p, kAdmin, [](Contexto& c) {
    auto limite = limite_de(parametro_de_consulta(c, "limite"));
    if (!limite) return nucleo::respuesta_error(limite.error());
    auto lista = contabilidad::cierre::cierres_recientes(base_de_la_peticion(c), *limite);
    if (!lista) return nucleo::respuesta_error(lista.error());
    return RespuestaApi::json(200, ValorRespuesta::dict({{"cierres", std::move(*lista)}}));
  });
}

}  // namespace caja::rutas
