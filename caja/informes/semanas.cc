/*
 * Builds the weekly sales and cost series by adding daily summaries and single live rows into one
 * map keyed by Monday. Both metrics follow the same path: leer resolves the period and fetches the
 * two kinds of data, the metric adds them up, and filas_por_semana turns the map into rows.
 * Touching a map entry is what creates a week's row, so days without anything must be skipped
 * before the lookup.
 */
#include "caja/informes/semanas.h"

#include <map>
#include <string>
#include <vector>

#include "caja/errores.h"
#include "caja/informes/valores.h"
#include "caja/precalculo/celdas.h"
#include "caja/precalculo/cobertura.h"
#include "caja/precalculo/ventas.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "caja/rutas/valores.h"
#include "nucleo/registros.h"
#include "puro/tiempo_texto.h"

namespace caja::informes {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using puro::tiempo::Fecha;

// The texts stand in the order nombre, no_mide, motivo_exclusion.
constexpr TextosDeMetrica kVentas{
    "ventas por semana (lunes a domingo, hora de Asunción)",
    "una semana partida por mes: no existe -- la fila es la semana completa que el lunes abre, aunque cruce fin de "
    "mes",
    "ninguna: cada venta nace con fecha_venta"};
constexpr TextosDeMetrica kCosto{
    "costo teórico semanal de lo vendido (congelado al vender)",
    "costo REAL (con conteos): depende de qué conteos cayeron en cada semana, sin ventana propia por semana (contrato "
    "§5)",
    "ninguna: cada línea de venta nace con su costo congelado"};

// "+estado": the state is no index to search by (nearly every sale is
// paid); the time stamp's index is.
constexpr std::string_view kSqlVentas =
    "SELECT fecha_venta, total FROM ventas WHERE +estado = 'pagada' AND fecha_venta >= ? AND fecha_venta < ? ORDER "
    "BY id";
// Both statements give the time stamp in column 0 and the amount in column 1, and take the start
// and the excluded end as parameters, which lets leer run either. The fixed order keeps the float
// sums repeatable.
constexpr std::string_view kSqlCosto =
    "SELECT v.fecha_venta, dv.costo_total_linea FROM detalle_ventas dv JOIN ventas v ON v.id = dv.id_venta WHERE "
    "+v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ? ORDER BY dv.id";

// The weekday counts from Monday as 0. Saturday 1 March 2025 is 5, so its Monday is 24 February.
Res<Fecha> lunes_de(Fecha dia) {
  auto lunes = puro::tiempo::restar_dias(dia, puro::tiempo::dia_de_la_semana(dia));
  if (!lunes) return puro::falla(convertir_error_cantidad(std::move(lunes).error()));
  return *lunes;
}

// The week of a live row's fecha_venta (column 0), read as Python's str()
// of the cell.
Res<Fecha> lunes_de_fila(const FilaPy& f) {
  // A cell that is not text is turned into text first, so the time stamp parser judges it as well.
  const ValorSql& fecha = precalculo::celda_en(f, 0);
  if (const std::string* t = fecha.si_texto()) return lunes_de_la_semana(*t);
  return lunes_de_la_semana(py::celda_a_str(fecha));
}

// What one connection reads: the summarised days and the live rows of
// `sql` over the ranges they leave, range after range.
struct Lectura {
  precalculo::ResumenDiario resumen;
  std::vector<FilaPy> vivas;
};

Res<Lectura> leer(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo, std::string_view sql) {
  // The period is resolved before the database is opened, so a bad one fails without any reading.
  const auto rango = PROBAR(periodo_de_metrica(periodo, kDiasDeMetrica));
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& c) -> Res<Lectura> {
    Lectura l{PROBAR(precalculo::resumen_diario_de_ventas(c, rango.desde, rango.hasta)), {}};
    // The ranges come from the summary just read, so live rows fill only what it leaves open and
    // no day is added twice.
    for (const precalculo::Tramo& t : l.resumen.tramos) {
      const ValorSql parametros[] = {ValorSql::texto(t.desde), ValorSql::texto(t.hasta)};
      auto filas = PROBAR(py::consultar_todas_las_filas(c.conexion, sql, parametros));
      l.vivas.insert(l.vivas.end(), std::make_move_iterator(filas.begin()), std::make_move_iterator(filas.end()));
    }
    return l;
  });
}

// One row per week, oldest Monday first: fila_de_semana and what `resto`
// adds of its accumulator.
template <class Acumulado, class Resto>
Res<ValorRespuesta::Lista> filas_por_semana(const std::map<Fecha, Acumulado>& semanas, Resto resto) {
  ValorRespuesta::Lista r;
  r.reserve(semanas.size());
  // The map is ordered by date, which gives the oldest week first without a sort.
  for (const auto& [lunes, a] : semanas) {
    auto fila = PROBAR(fila_de_semana(lunes));
    resto(fila, a);
    r.push_back(ValorRespuesta::dict(std::move(fila)));
  }
  return r;
}

// Rounding is left to this last step; rounding each addition would let small errors pile up.
ValorRespuesta dos_decimales(double x) { return ValorRespuesta::calculado(py::redondear_decimales(x, 2)); }

}  // namespace

Res<Fecha> lunes_de_la_semana(std::string_view texto) {
  // The conversion to local time comes before the week is chosen. 02:59:59 UTC on Monday 10 March
  // 2025 is still Sunday in Asunción and belongs to the week of the 3rd.
  auto local = puro::tiempo::texto_fecha_py(texto, "%Y-%m-%d");
  if (!local) return puro::falla(convertir_error_cantidad(std::move(local).error()));
  auto dia = precalculo::leer_dia(*local);
  if (!dia) return puro::falla(ErrorNegocio::Interno(std::move(dia).error().mensaje));
  return lunes_de(*dia);
}

Res<ValorRespuesta::Dict> fila_de_semana(Fecha lunes) {
  auto domingo = puro::tiempo::sumar_dias(lunes, 6);
  if (!domingo) return puro::falla(convertir_error_cantidad(std::move(domingo).error()));
  return ValorRespuesta::Dict{{"semana_desde", ValorRespuesta::texto(puro::tiempo::fecha_dd_mm_aaaa(lunes))},
                              {"semana_hasta", ValorRespuesta::texto(puro::tiempo::fecha_dd_mm_aaaa(*domingo))}};
}

Res<ResultadoMetrica> ventas_semanal(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const Lectura l = PROBAR(leer(ruta_bd, periodo, kSqlVentas));
  struct Semana {
    int64_t cobros = 0;
    double vendido = 0.0;
  };
  std::map<Fecha, Semana> semanas;
  for (const auto& [dia, d] : l.resumen.dias) {
    // A day without sales must not reach the map lookup, which would create an empty week. A sale
    // of 0 does pass and gives its week a row.
    if (d.cobros == 0) continue;
    Semana& s = semanas[PROBAR(lunes_de(dia))];
    PROBAR(precalculo::sumar_a(s.cobros, d.cobros));
    s.vendido += PROBAR(py::dividir_enteros_grandes(d.total.numerador, d.total.denominador));
  }
  for (const FilaPy& f : l.vivas) {
    Semana& s = semanas[PROBAR(lunes_de_fila(f))];
    PROBAR(precalculo::sumar_a(s.cobros, 1));
    // A total that is not a number adds nothing, yet its sale has already been counted in cobros.
    if (const auto total = numero_de_celda(precalculo::celda_en(f, 1))) s.vendido += py::numero_a_float(*total);
  }
  auto filas = PROBAR(filas_por_semana(semanas, [](ValorRespuesta::Dict& fila, const Semana& s) {
    fila.push_back({"cobros", rutas::valor_entero(s.cobros)});
    fila.push_back({"vendido", dos_decimales(s.vendido)});
  }));
  return resultado_metrica(kVentas, std::move(filas), 0);
}

Res<ResultadoMetrica> costo_semanal(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo) {
  const Lectura l = PROBAR(leer(ruta_bd, periodo, kSqlCosto));
  std::map<Fecha, double> semanas;
  for (const auto& [dia, d] : l.resumen.dias) {
    // The test is on the number of lines and not on their cost, so a day whose lines cost 0 still
    // opens its week.
    if (d.lineas == 0) continue;
    semanas[PROBAR(lunes_de(dia))] += PROBAR(py::dividir_enteros_grandes(d.cmv.numerador, d.cmv.denominador));
  }
  for (const FilaPy& f : l.vivas) {
    double& costo = semanas[PROBAR(lunes_de_fila(f))];
    const auto centesimos = numero_de_celda(precalculo::celda_en(f, 1));
    // Unlike a sale's total, a cost that is not a number stops the whole metric.
    if (!centesimos) return puro::falla(ErrorNegocio::Interno("TypeError: costo_total_linea es None"));
    // Live line costs are held in hundredths: 12345 adds 123.45.
    costo += *PROBAR(py::operar_numeros(*centesimos, py::NumeroExacto::Int(100), 3)).como_float();
  }
  auto filas = PROBAR(filas_por_semana(
      semanas, [](ValorRespuesta::Dict& fila, double costo) { fila.push_back({"costo_teorico", dos_decimales(costo)}); }));
  return resultado_metrica(kCosto, std::move(filas), 0);
}

}  // namespace caja::informes
