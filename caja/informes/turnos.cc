/*
 * Builds the three shift metrics from the cash database. Sales and profit follow one path:
 * por_turno reads the totals per shift, looks the shifts up through turnos_por_id on the same
 * connection and returns them sorted by id; each metric then makes one row per total, and
 * ordenar_por_apertura puts the rows in their final order. Performance takes another path: it
 * lists the shifts opened in the period and runs two more queries for each over its time window.
 * The period is resolved before the database is opened, and a failure at any step ends the metric
 * with that error.
 */
#include "caja/informes/turnos.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "caja/fracciones.h"
#include "caja/informes/valores.h"
#include "caja/ordenes.h"
#include "caja/precalculo/celdas.h"
#include "caja/precalculo/ventas.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "caja/valores.h"
#include "nucleo/registros.h"

namespace caja::informes {
namespace {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using precalculo::celda_en;
using py::NumeroExacto;

// The texts go by position: the metric's name, what it does not measure (no_mide) and why records
// are excluded (motivo_exclusion). Swapping two still compiles but publishes them under the wrong
// key.
constexpr TextosDeMetrica kVentas{
    "vendido por turno de caja (unido al cierre: cajero, apertura, estado)",
    "el resultado del arqueo de otros turnos que el admin no pidió: eso lo trae `contabilidad.cierres_recientes`",
    "ninguna: la venta sin turno queda en su propio grupo \"Sin turno\", no desaparece"};
constexpr TextosDeMetrica kGanancia{
    "utilidad bruta teórica por turno (D130: los conteos no se hacen por turno, sin columna real)",
    "utilidad real: los conteos no se hacen por turno (D130); ni gastos operativos: no se reparten (D130.2), quedan "
    "sólo en el total",
    "ninguna: la venta sin turno queda en su grupo \"Sin turno\", no desaparece"};
// The second text describes the fallback to the period's end in rendimiento_por_turno, so the two
// have to change together.
constexpr TextosDeMetrica kRendimiento{
    "rendimiento por turno (apuros, demora llamado→atendido, resultado del arqueo)",
    "apuros/llamados de un turno que sigue abierto más allá del período: se cortan al borde del período, no al "
    "cierre real (todavía no pasó)",
    "ninguna: cruzado por fecha contra la ventana del turno"};

// Shown as the cashier of the group without a shift. The texts of kVentas and kGanancia quote the
// same words, so a new label has to be changed there as well.
constexpr std::string_view kSinTurno = "Sin turno";

// The closer of a closed shift when recorded, else its opener; `t` is
// turnos_caja and `u` the opener's usuarios row.
const std::string kCajero =
    "(CASE WHEN t.estado = 'cerrado' AND t.id_usuario_cierra IS NOT NULL THEN (SELECT uc.nombre FROM usuarios uc "
    "WHERE uc.id = t.id_usuario_cierra) ELSE u.nombre END)";
// Cells by position; the alias only spares every row a copy of the
// expression as its column name.
const std::string kSqlTurnos = "SELECT t.id, " + kCajero +
                               " AS cajero, t.fecha_apertura, t.estado, t.fecha_cierre FROM turnos_caja t LEFT JOIN usuarios u "
                               "ON u.id = t.id_usuario WHERE t.id IN (";
// Picks shifts by their opening only: one opened before the period and closed inside it is not
// listed. The cells are read by name, so the alias cajero is needed here, and the ORDER BY is the
// final order of the metric.
const std::string kSqlRendimiento =
    "SELECT t.id, t.fecha_apertura, t.fecha_cierre, t.estado, " + kCajero +
    " AS cajero, t.monto_cierre_real, t.monto_cierre_sistema FROM turnos_caja t LEFT JOIN usuarios u ON u.id = "
    "t.id_usuario WHERE t.fecha_apertura >= ? AND t.fecha_apertura < ? ORDER BY t.fecha_apertura";
// The window includes its start and leaves out its end, so an event at the very second of closing
// does not belong to that shift.
constexpr std::string_view kSqlApuros =
    "SELECT COUNT(*) AS n FROM apuros WHERE fecha_creacion >= ? AND fecha_creacion < ?";
// julianday counts in days, and a day has 1440 minutes. Calls belong to the window by their
// creation, so one made before closing counts even if it was resolved later. AVG over no rows is
// NULL, which reaches the row as null instead of a misleading 0.
constexpr std::string_view kSqlLlamados =
    "SELECT ROUND(AVG((julianday(fecha_resolucion) - julianday(fecha_creacion)) * 1440), 1) AS promedio_min FROM "
    "llamados WHERE estado = 'atendido' AND fecha_resolucion IS NOT NULL AND fecha_creacion >= ? AND "
    "fecha_creacion < ?";

// Keeps the number of bound parameters per statement well bounded, since SQLite limits it.
constexpr size_t kIdsPorConsulta = 400;

// The totals of one shift (none: the sales without one), with what the
// lookup found of it (four Nulls when nothing).
template <class Totales>
struct DeTurno {
  // Empty and unknown are different things: no value means sales without a shift, while a value
  // may still name a shift that turnos_caja does not have.
  std::optional<int64_t> id;
  Totales totales;
  DatosTurno datos{};
};

// The shift totals `leer` gives on one connection, each with its shift
// looked up, the entry without a shift first and then by ascending id.
template <class Totales, class Leer>
Res<std::vector<DeTurno<Totales>>> por_turno(const std::filesystem::path& ruta_bd, Leer leer) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::vector<DeTurno<Totales>>> {
    std::vector<DeTurno<Totales>> totales = PROBAR(leer(c));
    // Only real ids are looked up. When every total is without a shift the list stays empty and
    // turnos_por_id runs no statement.
    std::vector<int64_t> ids;
    for (const auto& t : totales)
      if (t.id) ids.push_back(*t.id);
    auto turnos = PROBAR(turnos_por_id(c, ids));
    // An empty optional compares less than any value, which puts the group without a shift first.
    // This order survives in the later stable sort: it decides between shifts opened at the same
    // time, and among the rows without an opening date it keeps "Sin turno" ahead of an id that
    // was not found.
    std::stable_sort(totales.begin(), totales.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    // The lookup data is moved out of the map, so `leer` must give each shift once; a second total
    // with the same id would find its cells already taken.
    for (auto& t : totales)
      if (t.id)
        if (const auto en = turnos.find(*t.id); en != turnos.end()) t.datos = std::move(en->second);
    return totales;
  });
}

ValorRespuesta id_o_nulo(const std::optional<int64_t>& id) {
  return id ? rutas::valor_entero(*id) : ValorRespuesta::nulo();
}

// Sales without a shift get the label, whereas a shift id that was not found keeps its Null cell
// and shows null.
ValorRespuesta cajero(const std::optional<int64_t>& id, const DatosTurno& d) {
  return id ? py::celda_a_valor_respuesta(d[0]) : rutas::valor_texto(kSinTurno);
}

// real − sistema: an Int of two integers, a float rounded to 2 decimals
// when a real is involved, Null when either is not a number.
Res<ValorRespuesta> resultado_arqueo(const ValorSql& real, const ValorSql& sistema) {
  const auto a = numero_de_celda(real), b = numero_de_celda(sistema);
  // This covers a shift that is still open, whose counted amount is missing: no difference is
  // shown instead of one against zero.
  if (!a || !b) return ValorRespuesta::nulo();
  NumeroExacto d = PROBAR(py::restar_numeros(*a, *b));
  // Only floats are rounded, so integers stay integers: 500000 - 498000 gives 2000, while 1000.125
  // - 1000 gives 0.125 and then 0.12.
  if (const double* x = d.como_float()) d = NumeroExacto::Float(py::redondear_decimales(*x, 2));
  return py::numero_a_valor_respuesta(d);
}

}  // namespace

Res<std::map<int64_t, DatosTurno>> turnos_por_id(nucleo::ConexionBd& conexion, const std::vector<int64_t>& ids) {
  std::map<int64_t, DatosTurno> r;
  std::vector<ValorSql> parametros;
  // Each pass takes the next 400 ids or what is left: 801 ids make passes of 400, 400 and 1. An
  // empty list makes none.
  for (size_t i = 0; i < ids.size(); i += kIdsPorConsulta) {
    const size_t n = std::min(kIdsPorConsulta, ids.size() - i);
    parametros.clear();
    for (size_t j = i; j < i + n; ++j) parametros.push_back(ValorSql::entero(ids[j]));
    // kSqlTurnos ends inside its IN list; the markers, one per id of this pass, and the bracket
    // complete it.
    const std::string sql = kSqlTurnos + py::marcadores_de_parametros(n) + ")";
    // Column 0 is the key and columns 1 to 4 become positions 0 to 3 of DatosTurno: cashier,
    // opening, state, closing. The metrics read d[0] to d[3] by those positions, so a change in
    // the SELECT order must be made here and there.
    for (const FilaPy& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, sql, parametros)))
      r.insert_or_assign(precalculo::entero_o_cero(f, 0),
                         DatosTurno{celda_en(f, 1), celda_en(f, 2), celda_en(f, 3), celda_en(f, 4)});
  }
  return r;
}

ValorRespuesta::Lista ordenar_por_apertura(std::vector<std::pair<ValorSql, ValorRespuesta>> filas) {
  // Positions are sorted instead of the rows. The Null cells are set apart first, so the
  // comparison never has to place one.
  std::vector<size_t> con_fecha, sin_fecha;
  for (size_t i = 0; i < filas.size(); ++i)
    (filas[i].first.tipo() == ValorSql::Tipo::Null ? sin_fecha : con_fecha).push_back(i);
  // Greater goes first, which gives newest first. Equal dates answer false both ways, and the
  // stable sort leaves them in the order they came in.
  ordenes::ordenar_estable(con_fecha,
                           [&](size_t a, size_t b) { return comparar_celdas(filas[a].first, filas[b].first) > 0; });
  ValorRespuesta::Lista r;
  r.reserve(filas.size());
  // Each position is in exactly one of the two groups, so every row is moved out once.
  for (const auto* grupo : {&con_fecha, &sin_fecha})
    for (size_t i : *grupo) r.push_back(std::move(filas[i].second));
  return r;
}

Res<ResultadoMetrica> ventas_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  // A period whose start is after its end stops here with its error, before the database is
  // touched.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  struct Cobros {
    int64_t cobros = 0;
    FraccionPy total;
  };
  // The reader only reshapes the totals into DeTurno; sorting and lookup are left to por_turno.
  const auto totales =
      PROBAR(por_turno<Cobros>(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::vector<DeTurno<Cobros>>> {
        std::vector<DeTurno<Cobros>> r;
        for (precalculo::CobrosTurno& t : PROBAR(precalculo::cobros_por_turno(c, rango.desde, rango.hasta)))
          r.push_back({t.id_turno, {t.cobros, std::move(t.total)}});
        return r;
      }));

  std::vector<std::pair<ValorSql, ValorRespuesta>> filas;
  filas.reserve(totales.size());
  for (const auto& t : totales) {
    const DatosTurno& d = t.datos;
    // The opening cell goes in twice, as the sort key and as a field of the row. The exact total
    // is rounded only here, after all its payments have been added.
    filas.emplace_back(d[1], ValorRespuesta::dict({{"id_turno_caja", id_o_nulo(t.id)},
                                                   {"estado_turno", py::celda_a_valor_respuesta(d[2])},
                                                   {"cajero", cajero(t.id, d)},
                                                   {"fecha_apertura", py::celda_a_valor_respuesta(d[1])},
                                                   {"fecha_cierre", py::celda_a_valor_respuesta(d[3])},
                                                   {"cobros", rutas::valor_entero(t.totales.cobros)},
                                                   {"vendido", ValorRespuesta::calculado(
                                                                   PROBAR(monto_redondeado(t.totales.total)))}}));
  }
  return resultado_metrica(kVentas, ordenar_por_apertura(std::move(filas)), 0);
}

Res<ResultadoMetrica> ganancia_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  // The income is a whole number, but the cost can have a fractional part and is kept as an exact
  // fraction.
  struct Ganancia {
    int64_t ingreso = 0;
    FraccionPy costo;
  };
  // The lines by shift (the reader sums the dishes of each).
  const auto totales = PROBAR(
      por_turno<Ganancia>(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<std::vector<DeTurno<Ganancia>>> {
        std::vector<DeTurno<Ganancia>> r;
        for (precalculo::VentaTurno& v : PROBAR(precalculo::ventas_de_platos_por_turno(c, rango.desde, rango.hasta)))
          r.push_back({v.id_turno, {v.ing, std::move(v.costo)}});
        return r;
      }));

  std::vector<std::pair<ValorSql, ValorRespuesta>> filas;
  filas.reserve(totales.size());
  for (const auto& t : totales) {
    const DatosTurno& d = t.datos;
    const Ganancia& g = t.totales;
    // Taken from the exact amounts, not from the two figures shown beside it: 152500 less a cost
    // of 60000.33 gives 92499.67.
    const FraccionPy utilidad = restar_fracciones(fraccion_py_desde_entero(g.ingreso), g.costo);
    filas.emplace_back(
        d[1], ValorRespuesta::dict(
                  {{"id_turno_caja", id_o_nulo(t.id)},
                   {"cajero", cajero(t.id, d)},
                   {"fecha_apertura", py::celda_a_valor_respuesta(d[1])},
                   {"vendido", ValorRespuesta::calculado(monto_redondeado(g.ingreso))},
                   {"costo_teorico", ValorRespuesta::calculado(PROBAR(monto_redondeado(g.costo)))},
                   {"utilidad_bruta_teorica", ValorRespuesta::calculado(PROBAR(monto_redondeado(utilidad)))}}));
  }
  return resultado_metrica(kGanancia, ordenar_por_apertura(std::move(filas)), 0);
}

Res<ResultadoMetrica> rendimiento_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  // The list of shifts and the two queries of each run on one connection, and the rows are
  // finished before the session ends.
  auto filas = PROBAR(nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<ValorRespuesta::Lista> {
    const ValorSql periodo_sql[] = {ValorSql::texto(rango.desde), ValorSql::texto(rango.hasta)};
    const ValorSql hasta = ValorSql::texto(rango.hasta);
    ValorRespuesta::Lista r;
    for (const FilaPy& t : PROBAR(py::consultar_todas_las_filas(c.conexion, kSqlRendimiento, periodo_sql))) {
      // A shift still open is cut at the period's end.
      const ValorSql& cierre = t.celda("fecha_cierre");
      // A closing time is used as it stands, even when it falls after the period's end, so only a
      // shift without one is cut at `hasta`. The order of the two values matches the two markers
      // in both statements.
      const ValorSql ventana[] = {t.celda("fecha_apertura"), nucleo::celda_verdadera(cierre) ? cierre : hasta};
      const ValorSql apuros = PROBAR(py::consultar_escalar(c.conexion, kSqlApuros, ventana));
      const ValorSql promedio = PROBAR(py::consultar_escalar(c.conexion, kSqlLlamados, ventana));
      r.push_back(ValorRespuesta::dict(
          {{"id_turno_caja", py::celda_a_valor_respuesta(t.celda("id"))},
           {"cajero", py::celda_a_valor_respuesta(t.celda("cajero"))},
           {"estado", py::celda_a_valor_respuesta(t.celda("estado"))},
           {"fecha_apertura", py::celda_a_valor_respuesta(t.celda("fecha_apertura"))},
           {"apuros", py::celda_a_valor_respuesta(apuros)},
           {"llamado_atendido_promedio_min", py::celda_a_valor_respuesta(promedio)},
           {"resultado_arqueo",
            PROBAR(resultado_arqueo(t.celda("monto_cierre_real"), t.celda("monto_cierre_sistema")))}}));
    }
    return r;
  }));
  // The rows keep the order of the query, oldest first, and do not pass through
  // ordenar_por_apertura.
  return resultado_metrica(kRendimiento, std::move(filas), 0);
}

}  // namespace caja::informes
