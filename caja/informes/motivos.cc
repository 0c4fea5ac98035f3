/*
 * Gathers the reasons staff left in five tables into one list of entries ordered by hour.
 * registro_de_motivos resolves the period, has filas_de_motivos run the five queries, and turns
 * rows into entries through entrada_de_motivo. Rows carry no tag of their kind, so the order of
 * kSqlMotivos, of the returned array and of the names unpacked from it must stay aligned. An error
 * at any stage abandons the whole list.
 */
#include "caja/informes/motivos.h"

#include <string>
#include <string_view>
#include <utility>

#include "caja/contabilidad/cierre.h"
#include "caja/ordenes.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/valores.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

constexpr int64_t kDiasDeMotivos = 30;

// In gathering order; each takes the period's two bounds.
constexpr std::array<std::string_view, 5> kSqlMotivos = {
    "SELECT dp.notas, dp.fecha_cancela AS hora, dp.rol_cancela AS rol, u.nombre AS persona, dp.id AS id_detalle, "
    "p.nombre_plato AS producto FROM detalle_pedido dp JOIN productos p ON p.id = dp.id_producto LEFT JOIN usuarios "
    "u ON u.id = dp.id_usuario_cancela WHERE dp.estado_linea = 'cancelado' AND dp.id_usuario_cancela IS NOT NULL "
    "AND dp.fecha_cancela >= ? AND dp.fecha_cancela < ? ORDER BY dp.id",
    "SELECT s.motivo, s.fecha_creacion AS hora, s.rol, u.nombre AS persona, s.id_detalle, p.nombre_plato AS "
    "producto FROM solicitudes_cancelacion s JOIN detalle_pedido dp ON dp.id = s.id_detalle JOIN productos p ON "
    "p.id = dp.id_producto LEFT JOIN usuarios u ON u.id = s.id_usuario WHERE trim(s.motivo) != '' AND "
    "s.fecha_creacion >= ? AND s.fecha_creacion < ? ORDER BY s.id",
    "SELECT dl.operacion, dl.motivo, dl.fecha AS hora, NULL AS rol, u.nombre AS persona, dl.id_detalle_pedido AS "
    "id_detalle, p.nombre_plato AS producto FROM descuentos_linea dl JOIN detalle_pedido dp ON dp.id = "
    "dl.id_detalle_pedido JOIN productos p ON p.id = dp.id_producto LEFT JOIN usuarios u ON u.id = dl.id_usuario "
    "WHERE trim(COALESCE(dl.motivo, '')) != '' AND dl.fecha >= ? AND dl.fecha < ? ORDER BY dl.id",
    "SELECT n.motivo, n.fecha AS hora, n.rol, u.nombre AS persona, n.id_detalle, p.nombre_plato AS producto FROM "
    "no_reintegrados_item n JOIN detalle_pedido dp ON dp.id = n.id_detalle JOIN productos p ON p.id = "
    "dp.id_producto LEFT JOIN usuarios u ON u.id = n.id_usuario WHERE n.fecha >= ? AND n.fecha < ? ORDER BY n.id",
    "SELECT t.nota AS motivo, t.fecha_cierre AS hora, t.rol_cierra AS rol, u.nombre AS persona, t.id AS id_turno "
    "FROM turnos_caja t LEFT JOIN usuarios u ON u.id = t.id_usuario_cierra WHERE t.estado = 'cerrado' AND "
    "trim(COALESCE(t.nota, '')) != '' AND t.fecha_cierre >= ? AND t.fecha_cierre < ? ORDER BY t.id",
};

ValorRespuesta texto(std::string_view t) { return ValorRespuesta::texto(std::string(t)); }

// Fits the four kinds tied to an order line, whose queries select id_detalle and producto. The
// closings query selects neither, so its reference is built apart from id_turno.
ValorRespuesta referencia_de_linea(const FilaPy& fila) {
  return ValorRespuesta::dict({{"id_detalle", py::celda_a_valor_respuesta(fila.celda("id_detalle"))},
                               {"producto", py::celda_a_valor_respuesta(fila.celda("producto"))}});
}

// `motivo_propio`, when not empty, stands for the row's own motivo.
ValorRespuesta entrada_de_motivo(std::string_view accion, std::string_view origen, const FilaPy& fila,
                                 std::optional<std::string> motivo_propio, ValorRespuesta referencia) {
  // The cancellations query selects notas and no motivo column, so that kind depends on
  // motivo_propio being filled; the motivo cell is read only when there is no such text.
  ValorRespuesta motivo = motivo_propio && !motivo_propio->empty() ? ValorRespuesta::texto(std::move(*motivo_propio))
                                                                   : py::celda_a_valor_respuesta(fila.celda("motivo"));
  return ValorRespuesta::dict({{"accion", texto(accion)},
                               {"hora", py::celda_a_valor_respuesta(fila.celda("hora"))},
                               {"motivo", std::move(motivo)},
                               {"persona", py::celda_a_valor_respuesta(fila.celda("persona"))},
                               {"rol", py::celda_a_valor_respuesta(fila.celda("rol"))},
                               {"origen", texto(origen)},
                               {"referencia", std::move(referencia)}});
}

// The returned views point at string literals, so they outlive op. The match is exact, and any
// other operation is an error, not a default label.
Res<std::string_view> accion_de_descuento(const ValorSql& operacion) {
  const std::string op = py::celda_a_str(operacion);
  if (op == "aplicar") return std::string_view("Aplicó un descuento");
  if (op == "modificar") return std::string_view("Cambió un descuento");
  if (op == "eliminar") return std::string_view("Quitó un descuento");
  return puro::falla(ErrorNegocio::Interno("KeyError: '" + op + "'"));
}

}  // namespace

Res<std::array<std::vector<FilaPy>, 5>> filas_de_motivos(const std::filesystem::path& ruta_bd,
                                                         const puro::tiempo::RangoUtc& rango) {
  // The order matters: the first value binds to the inclusive >=, the second to the exclusive <. A
  // row stamped exactly at rango.hasta stays out.
  const ValorSql parametros[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::array<std::vector<FilaPy>, 5>> {
    std::array<std::vector<FilaPy>, 5> filas;
    for (size_t i = 0; i < kSqlMotivos.size(); ++i)
      filas[i] = PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlMotivos[i], parametros));
    return filas;
  });
}

Res<ValorRespuesta> registro_de_motivos(const std::filesystem::path& ruta_bd,
                                        std::optional<puro::tiempo::Fecha> desde,
                                        std::optional<puro::tiempo::Fecha> hasta) {
  // Resolved before the database is opened, so a bad pair of dates is refused without reading.
  const auto rango = PROBAR(periodo_de_metrica({std::nullopt, desde, hasta}, kDiasDeMotivos));
  const auto [cancelaciones, propuestas, descuentos, no_reintegros, cierres] =
      PROBAR(filas_de_motivos(ruta_bd, rango));

  ValorRespuesta::Lista entradas;
  std::vector<ValorSql> horas;  // the sort key of each entry
  // Keeps horas and entradas in step, because the sort finds an entry's hour by its index. An
  // entry added any other way would break that pairing.
  const auto agregar = [&](const FilaPy& fila, ValorRespuesta entrada) {
    horas.push_back(fila.celda("hora"));
    entradas.push_back(std::move(entrada));
  };
  // The query also returns cancelled lines without a written reason, so they are dropped here. A
  // note "CANCELADO: primero CANCELADO: se quemó" gives "se quemó"; one with nothing after the
  // mark gives no entry.
  for (const FilaPy& f : cancelaciones)
    if (auto motivo = contabilidad::cierre::motivo_tras_cancelado(f.celda("notas")))
      agregar(f, entrada_de_motivo("Canceló una línea", "cancelacion", f, std::move(motivo), referencia_de_linea(f)));
  for (const FilaPy& f : propuestas)
    agregar(f, entrada_de_motivo("Propuso cancelar una línea", "propuesta", f, std::nullopt, referencia_de_linea(f)));
  for (const FilaPy& f : descuentos) {
    // An unknown operacion returns from the function here, discarding the entries already
    // gathered.
    const std::string_view accion = PROBAR(accion_de_descuento(f.celda("operacion")));
    agregar(f, entrada_de_motivo(accion, "descuento", f, std::nullopt, referencia_de_linea(f)));
  }
  // Unlike proposals, discounts and closings, this query has no filter on blank text, so each row
  // in the period becomes an entry.
  for (const FilaPy& f : no_reintegros)
    agregar(f, entrada_de_motivo("No se reintegra", "no_reintegro", f, std::nullopt, referencia_de_linea(f)));
  for (const FilaPy& f : cierres)
    agregar(f, entrada_de_motivo(
                   "Cerró la caja", "cierre", f, std::nullopt,
                   ValorRespuesta::dict({{"id_turno", py::celda_a_valor_respuesta(f.celda("id_turno"))}})));

  // A result above 0 puts the later hour first. Equal hours give false both ways, so gathering
  // order decides: a cancellation precedes a discount of the same second.
  return ValorRespuesta::lista(
      ordenes::sacar_en_orden(entradas, [&](size_t a, size_t b) { return comparar_celdas(horas[a], horas[b]) > 0; }));
}

}  // namespace caja::informes
