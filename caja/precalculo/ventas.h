// Sales totals of a period: whole past months and days from the summaries,
// the rest from ventas and detalle_ventas (the split of cobertura.h, whose
// read transaction every reader here opens). A sale counts while its estado
// is 'pagada', in the range that holds its fecha_venta.
//
// Money stays an exact fraction of guaraníes to the end: summary columns
// ending in _cent and the live comision_aplicada and costo_total_linea enter
// as n/100, the live total and propina as they are (a REAL through Python's
// str(), so 0.1 is 1/10); fraccion_a_numero turns a sum into the number
// shown. Keyed lists keep the order in which each key first occurs: month
// rows, day rows, then the live rows range by range. Any failing query ends a
// reader with its error and drops what it gathered.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/fracciones.h"
#include "caja/precalculo/celdas.h"
#include "caja/precalculo/cobertura.h"
#include "caja/py.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/fraccion.h"
#include "puro/tiempo.h"
#include "puro/tiempo_periodos.h"

namespace caja::precalculo {

using puro::fraccion::FraccionPy;

struct TotalesVentas {
  FraccionPy total, comision, propina, cmv;  // guaraníes
  int64_t cobros = 0;
  int64_t lineas = 0;
  bool propina_real = false;  // some live paid sale holds a REAL propina
  friend bool operator==(const TotalesVentas&, const TotalesVentas&) = default;
};

struct CobrosDia {
  int64_t cobros = 0;
  FraccionPy total;
  friend bool operator==(const CobrosDia&, const CobrosDia&) = default;
};

struct DiaResumido {
  int64_t cobros = 0;
  FraccionPy total;
  int64_t lineas = 0;
  FraccionPy cmv;
  friend bool operator==(const DiaResumido&, const DiaResumido&) = default;
};

// Key (id_producto, vendido_por).
struct VentaPlato {
  int64_t id_producto = 0;
  std::string vendido_por;
  int64_t lineas = 0, base = 0, ing = 0;  // ing: whole guaraníes
  FraccionPy costo;
  friend bool operator==(const VentaPlato&, const VentaPlato&) = default;
};

// Key (id_producto, vendido_por, id_turno); no shift matches only no shift.
// A summary's id_turno 0 and a live NULL or 0 id_turno_caja are all no
// shift.
struct VentaPlatoTurno {
  int64_t id_producto = 0;
  std::string vendido_por;
  std::optional<int64_t> id_turno;
  int64_t lineas = 0, base = 0, ing = 0;
  FraccionPy costo;
  friend bool operator==(const VentaPlatoTurno&, const VentaPlatoTurno&) = default;
};

// Key id_turno: the paid lines of a shift, every dish and mode together.
struct VentaTurno {
  std::optional<int64_t> id_turno;
  int64_t ing = 0;  // whole guaraníes
  FraccionPy costo;
  friend bool operator==(const VentaTurno&, const VentaTurno&) = default;
};

struct CobrosTurno {
  std::optional<int64_t> id_turno;
  int64_t cobros = 0;
  FraccionPy total;
  friend bool operator==(const CobrosTurno&, const CobrosTurno&) = default;
};

// A product's latest paid line, its cells as read.
struct UltimaVenta {
  nucleo::ValorSql ult_fecha, ult_id, ult_desc;
  friend bool operator==(const UltimaVenta&, const UltimaVenta&) = default;
};

struct ResumenDiario {
  std::map<puro::tiempo::Fecha, DiaResumido> dias;  // the summarised days
  std::vector<Tramo> tramos;                        // left for the caller to read live
  friend bool operator==(const ResumenDiario&, const ResumenDiario&) = default;
};

Res<TotalesVentas> totales_de_ventas(nucleo::ConexionBd& conexion, std::string_view desde, std::string_view hasta);

// The listed days of months before the current local month whose resumen_dia
// row is trusted; every other day is the caller's to read live. Empty
// without days or without all the triggers (then nothing is begun).
Res<std::map<puro::tiempo::Fecha, CobrosDia>> ventas_por_dia_resumidas(nucleo::ConexionBd& conexion,
                                                                      const std::vector<puro::tiempo::Fecha>& dias);

// The period's usable days (months are not used) and the ranges left live.
Res<ResumenDiario> resumen_diario_de_ventas(nucleo::ConexionBd& conexion, std::string_view desde,
                                            std::string_view hasta);

Res<std::vector<VentaPlato>> ventas_por_plato(nucleo::ConexionBd& conexion, std::string_view desde,
                                              std::string_view hasta);
// What totales_de_ventas and ventas_por_plato answer for one period.
struct VentasDelPeriodo {
  TotalesVentas totales;
  std::vector<VentaPlato> platos;
};

// totales_de_ventas and ventas_por_plato of each period, each summary
// statement run once for all of them: every month and day row is folded
// into each period whose coverage takes it, in the order the single readers
// fold it, so each period's answer is theirs. Its error is not theirs
// period by period (one period's failure fails all, and a period longer
// than one statement's keys is refused): a caller that must give their
// error runs them one by one.
Res<std::vector<VentasDelPeriodo>> ventas_de_varios_periodos(nucleo::ConexionBd& conexion,
                                                             const std::vector<puro::tiempo::RangoUtc>& periodos);
Res<std::vector<VentaPlatoTurno>> ventas_por_plato_y_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                                           std::string_view hasta);
Res<std::vector<CobrosTurno>> cobros_por_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                               std::string_view hasta);
// ventas_por_plato_y_turno summed by shift, in SQL: a year of shifts by dish
// is tens of thousands of summary rows.
Res<std::vector<VentaTurno>> ventas_de_platos_por_turno(nucleo::ConexionBd& conexion, std::string_view desde,
                                                         std::string_view hasta);

// Per product the greatest (ult_fecha, ult_id) by comparar_celdas; an equal
// pair keeps the one met first.
Res<std::map<int64_t, UltimaVenta>> ultima_descripcion_por_producto(nucleo::ConexionBd& conexion,
                                                                    std::string_view desde, std::string_view hasta);

// Integer 0 without rows; the numerator of a whole sum when `entera` (within
// 128 bits, else FueraDeRango); otherwise the nearest float (FueraDeRango
// beyond the float range).
Res<py::NumeroExacto> fraccion_a_numero(const FraccionPy& suma, bool hay_filas, bool entera);

// a + b, reduced.
using caja::sumar_fracciones;
// n/100, reduced.
FraccionPy fraccion_de_centesimos(int64_t n);
// A live amount in guaraníes: Null 0, Int n, Real the fraction of Python's
// str() of it (its error as caja::convertir_error_cantidad maps it); Text and
// Blob are Interno "ValueError: Invalid literal for Fraction: " + the cell's
// diagnostic form.
Res<FraccionPy> fraccion_de_celda(const nucleo::ValorSql& celda);
// Two Int cells by value, two Text cells bytewise, any other pair by the
// bytes of their Python str() texts.
std::strong_ordering comparar_celdas(const nucleo::ValorSql& a, const nucleo::ValorSql& b);

}  // namespace caja::precalculo
