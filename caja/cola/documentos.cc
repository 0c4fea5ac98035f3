/*
 * Queues a cash-desk document for printing and reports the outcome as a dict, so that a failure
 * becomes an answer and not an error. encolar_ticket_caja copies and time-stamps the document and
 * hands it by reference to the db half, which fills in what it lacks and writes the job in a
 * session of its own. The preview is then drawn from that same document, also when the job was not
 * written. The workers are woken only after the job is in the table.
 */
#include "caja/cola/documentos.h"

#include <utility>

#include "caja/cola/comandas.h"
#include "caja/cola/impresoras.h"
#include "caja/cola/trabajos.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "caja/rutas/valores.h"
#include "nucleo/claves.h"
#include "nucleo/registros.h"
#include "transversal/impresora/cierre.h"
#include "transversal/impresora/cobro.h"
#include "transversal/impresora/cuenta.h"
#include "transversal/impresora/escpos.h"

namespace caja::cola {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

ValorRespuesta no_configurada(ValorRespuesta ticket) {
  return ValorRespuesta::dict({{"impreso", ValorRespuesta::booleano(false)},
                               {"estado", ValorRespuesta::nulo()},
                               {"motivo", ValorRespuesta::texto("impresora no configurada")},
                               {"ticket", std::move(ticket)}});
}

}  // namespace

// Same keys as no_configurada; only motivo tells the two apart.
ValorRespuesta resultado_no_encolado(std::string_view error, ValorRespuesta ticket) {
  return ValorRespuesta::dict({{"impreso", ValorRespuesta::booleano(false)},
                               {"estado", ValorRespuesta::nulo()},
                               {"motivo", ValorRespuesta::texto("no se pudo encolar: " + std::string(error))},
                               {"ticket", std::move(ticket)}});
}

// The renderers take a parsed document, so the dict goes out to JSON text and back. Failure to
// read or to render ends as null, which lets the callers put the result straight into their
// answer.
ValorRespuesta vista_previa_documento(std::string_view tipo, const ValorRespuesta::Dict& documento, int ancho) {
  // A stored text need not be UTF-8 (a database brought from elsewhere):
  // its bad bytes become U+FFFD, as in the job the printer gets, instead of
  // an exception that would turn a finished charge into a failed request.
  auto leido = transversal::impresora::leer_documento(py::valor_respuesta_a_json(ValorRespuesta::dict(documento))
                                                          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!leido) return ValorRespuesta::nulo();
  auto texto = tipo == "cierre"  ? transversal::impresora::texto_de_cierre(*leido, ancho, false)
               : tipo == "cobro" ? transversal::impresora::texto_de_cobro(*leido, ancho, false)
                                 : transversal::impresora::texto_de_cuenta(*leido, ancho);
  return texto ? ValorRespuesta::texto(std::move(texto).valor()) : ValorRespuesta::nulo();
}

ValorRespuesta encolar_ticket_caja(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                   std::string_view tipo, const ValorRespuesta& documento) {
  // Works on a copy: the caller's document never gets the keys added here.
  ValorRespuesta::Dict doc = documento.si_dict() ? *documento.si_dict() : ValorRespuesta::Dict{};
  auto ahora = reloj::ahora_local();
  if (!ahora) return resultado_no_encolado(nucleo::mostrar_error_negocio(ahora.error()), ValorRespuesta::nulo());
  // A time already in the document is overwritten where it stands: "antes" becomes "01/03/2025
  // 12:07".
  doc = dict_con_clave(doc, "impreso_hora", ValorRespuesta::texto(dia_y_hora(*ahora)));
  auto r = db::encolar_documento_caja(ruta_bd, tipo, doc);
  // A failure brings no printer width back, hence 32. doc still shows what was added before the
  // failure.
  if (!r) return resultado_no_encolado(nucleo::mostrar_error_negocio(r.error()), vista_previa_documento(tipo, doc, 32));
  if (!r->encolado) return no_configurada(vista_previa_documento(tipo, doc, 32));
  // Must follow the session: a job not yet committed is invisible to other connections, so workers
  // woken earlier could find nothing to print.
  lanzar_trabajadores(ruta_bd, carpeta_de_trabajos);
  return ValorRespuesta::dict({{"id_trabajo", rutas::valor_entero(r->id_trabajo)},
                               {"estado", ValorRespuesta::texto("pendiente")},
                               {"impreso", ValorRespuesta::booleano(false)},
                               {"motivo", ValorRespuesta::texto("en la fila de la impresora")},
                               {"ticket", vista_previa_documento(tipo, doc, r->ancho)}});
}

}  // namespace caja::cola

namespace caja::db {

using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

constexpr std::string_view kNombreLocal = "SELECT nombre_local FROM configuracion_local WHERE id = 1";
// monto_linea is no SQLite built-in, so the connection must have it registered. A cantidad_base of
// 2000 for an "unidad" product at 45000 gives 90000, and 350000 for a "kg" one at 30000 gives
// 10500. The inner join leaves out a line whose product is gone.
constexpr std::string_view kLineasDeVenta =
    "SELECT p.nombre_plato AS producto, dv.cantidad_base, dv.vendido_por, monto_linea(dv.cantidad_base, "
    "dv.vendido_por, dv.precio_cobrado) AS importe FROM detalle_ventas dv JOIN productos p ON p.id = dv.id_producto "
    "WHERE dv.id_venta = ? ORDER BY dv.id";

// Missing, null, false, 0, or an empty text, list or dict; the other
// numbers count whatever their value.
bool cuenta_como_vacio(const ValorRespuesta* v) {
  if (!v) return true;
  switch (v->tipo()) {
    case ValorRespuesta::Tipo::Null: return true;
    case ValorRespuesta::Tipo::Bool: return !*v->si_bool();
    case ValorRespuesta::Tipo::Int: return v->si_entero()->is_zero();
    case ValorRespuesta::Tipo::Str: return v->si_texto()->empty();
    case ValorRespuesta::Tipo::List: return v->si_lista()->empty();
    case ValorRespuesta::Tipo::Dict: return v->si_dict()->empty();
    default: return false;
  }
}

// Changes doc in place, step by step; PROBAR leaves at the first error with the earlier additions
// kept. The printer is looked up after the document is complete, so a desk without one still gets
// the full document for its preview.
puro::Resultado<DocumentoEncolado, nucleo::ErrorNegocio> completar_y_encolar(nucleo::ConexionBd& s,
                                                                            std::string_view tipo,
                                                                            ValorRespuesta::Dict& doc) {
  if ((tipo == "cuenta" || tipo == "cobro") && cuenta_como_vacio(nucleo::valor_en(doc, "local"))) {
    // No configuration row gives a null local and no error.
    auto fila = PROBAR(py::consultar_una_fila(s.conexion, kNombreLocal, {}));
    ValorRespuesta local = fila && !fila->entradas.empty()
                               ? py::celda_a_valor_respuesta(fila->entradas.front().second)
                               : ValorRespuesta::nulo();
    doc = cola::dict_con_clave(doc, "local", std::move(local));
  }
  // Only the presence of the key counts here: an empty list that came with the document stays
  // empty.
  if (tipo == "cobro" && !nucleo::valor_en(doc, "lineas")) {
    const ValorRespuesta* venta = nucleo::valor_en(doc, "id_venta");
    if (!cuenta_como_vacio(venta)) {
      // An id_venta that is no integer, or does not fit int64_t, leaves 0 for the query; with no
      // rows for it, lineas becomes an empty list.
      int64_t id = 0;
      if (venta->si_entero())
        if (auto n = puro::a_i64(*venta->si_entero())) id = *n;
      const ValorSql p[] = {ValorSql::entero(id)};
      ValorRespuesta::Lista lineas;
      for (auto& f : PROBAR(py::consultar_todas_las_filas(s.conexion, kLineasDeVenta, p)))
        lineas.push_back(py::fila_a_valor_respuesta(std::move(f)));
      doc = cola::dict_con_clave(doc, "lineas", ValorRespuesta::lista(std::move(lineas)));
    }
  }
  const auto impresora = PROBAR(cola::impresora_del_destino(s, "caja"));
  DocumentoEncolado r;
  // r is still in its default state: encolado false and width 32, a normal result and not an
  // error.
  if (!impresora || !cola::impresora_configurada(&*impresora)) return r;
  cola::NuevoTrabajo t;
  t.tipo = std::string(tipo);
  t.destino = "caja";
  t.datos = ValorRespuesta::dict(doc);
  t.turno = cola::TurnoActual{};
  r.id_trabajo = PROBAR(cola::encolar_trabajo(s, *impresora, t));
  const auto descripcion = cola::descripcion_de_impresora(*impresora);
  r.ancho = transversal::impresora::ancho_en_caracteres(&descripcion);
  r.encolado = true;
  return r;
}

}  // namespace

puro::Resultado<DocumentoEncolado, nucleo::ErrorNegocio> encolar_documento_caja(const std::filesystem::path& ruta_bd,
                                                                               std::string_view tipo,
                                                                               ValorRespuesta::Dict& documento) {
  return nucleo::en_sesion(ruta_bd,
                                  [&](nucleo::ConexionBd& s) { return completar_y_encolar(s, tipo, documento); });
}

}  // namespace caja::db
