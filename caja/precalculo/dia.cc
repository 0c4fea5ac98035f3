/*
 * Works out the summary of one Paraguay calendar day from the live sales, sale lines and inventory
 * movements, and stores it. The date becomes a half-open pair of UTC texts, and three passes over
 * the tables add into a single ResumenCalculado. A pass that meets a value it cannot add exactly
 * gives a NoResumible, which replaces the whole result, while SQL and range errors travel
 * separately through Res. Storing is a separate step that expects a transaction already begun, and
 * resumir_dia joins both steps in one write. A day that cannot be summarised gets no row, so the
 * coverage sends it to the live tables.
 */
#include "caja/precalculo/dia.h"

#include <algorithm>
#include <cmath>

#include "caja/precalculo/cobertura.h"
#include "caja/precalculo/ventas.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/registros.h"
#include "puro/cantidades.h"
#include "puro/fraccion.h"

namespace caja::precalculo {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;
using puro::Nada;
using puro::tiempo::Fecha;

// Adds into a copy and assigns it at the end, so a failure at any position leaves `a` as it was.
template <std::size_t N>
Res<Nada> sumar_valores(std::array<int64_t, N>& a, const std::array<int64_t, N>& b) {
  std::array<int64_t, N> suma = a;
  for (std::size_t i = 0; i < N; ++i) PROBAR(sumar_a(suma[i], b[i]));
  a = suma;
  return Nada{};
}

// Adds `e` into the entry of `lista` with its key, or appends it.
template <class T, class MismaClave>
Res<Nada> sumar_entrada(std::vector<T>& lista, const T& e, MismaClave misma) {
  // The search is linear and new keys go to the end, so entries keep the order in which they first
  // appeared. Two sales of one shift, {1, 500} and {1, 300}, end as one entry {2, 800}.
  auto en = std::find_if(lista.begin(), lista.end(), [&](const T& x) { return misma(x, e); });
  if (en == lista.end()) {
    lista.push_back(e);
    return Nada{};
  }
  return sumar_valores(en->valores, e.valores);
}

Res<std::vector<FilaPy>> filas_del_dia(nucleo::ConexionBd& c, std::string_view sql,
                                       std::initializer_list<ValorSql> parametros) {
  const std::vector<ValorSql> p(parametros);
  return py::consultar_todas_las_filas(c.conexion, sql, p);
}

NoResumible no_resumible(std::string motivo) { return NoResumible{std::move(motivo)}; }

// The paid sales of the day into `r`; a NoResumible when one cannot be
// summed. The day's sales are found through idx_ventas_fecha: the "+" keeps
// the planner off idx_ventas_estado, which would walk every paid sale of the
// history for each day.
Res<std::optional<NoResumible>> sumar_ventas(nucleo::ConexionBd& c, const ValorSql& ini, const ValorSql& fin,
                                             ResumenCalculado& r) {
  for (const FilaPy& f :
       PROBAR(filas_del_dia(c,
                            "SELECT id_turno_caja, total, comision_aplicada, propina FROM ventas WHERE +estado = "
                            "'pagada' AND fecha_venta >= ? AND fecha_venta < ?",
                            {ini, fin}))) {
    const int64_t id_turno = entero_o_cero(f, 0);
    const auto total = PROBAR(plata_a_centesimos(celda_en(f, 1)));
    // A NULL total, or one that is not a whole number of centésimos, rejects the day: leaving the
    // sale out would make the summary differ from the live tables.
    if (!total) return no_resumible("total");
    int64_t comision = 0;
    // A commission that is not truthy, such as NULL or zero, counts as 0. Otherwise it must be an
    // integer already in centésimos: 1250 adds 1250, whereas a total of 1250 adds 125000.
    if (const ValorSql& k = celda_en(f, 2); nucleo::celda_verdadera(k)) {
      const auto n = entero_de_centesimos(k);
      if (!n) return no_resumible("comision_aplicada");
      comision = *n;
    }
    // The tip is in whole money units, so 5 becomes 500. Dereferencing the result is valid because
    // an integer times 100 always has denominator 1; overflow leaves earlier, through PROBAR.
    int64_t propina = 0;
    if (const ValorSql& p = celda_en(f, 3); p.tipo() != ValorSql::Tipo::Null) {
      if (!p.si_entero()) return no_resumible("propina");
      propina = *PROBAR(plata_a_centesimos(p));
    }
    // The positions are sales, total, commission, tip, lines, cost and movements, the order in
    // which guardar_dia binds them. The other two passes leave the first four at zero.
    PROBAR(sumar_valores(r.totales, {1, *total, comision, propina, 0, 0, 0}));
    PROBAR(r.sumar_turno({id_turno, {1, *total}}));
  }
  return std::optional<NoResumible>{};
}

// Lines belong to the day of their sale, through v.fecha_venta. The "+" before v.estado serves the
// same purpose as in sumar_ventas.
Res<std::optional<NoResumible>> sumar_lineas(nucleo::ConexionBd& c, const ValorSql& ini, const ValorSql& fin,
                                             ResumenCalculado& r) {
  for (const FilaPy& f : PROBAR(filas_del_dia(
           c,
           "SELECT v.id_turno_caja, dv.id, dv.id_producto, dv.vendido_por, dv.cantidad_base, dv.importe, "
           "dv.costo_total_linea, dv.descripcion_legal, v.fecha_venta FROM detalle_ventas dv JOIN ventas v ON v.id = "
           "dv.id_venta WHERE +v.estado = 'pagada' AND v.fecha_venta >= ? AND v.fecha_venta < ?",
           {ini, fin}))) {
    const int64_t* cantidad = celda_en(f, 4).si_entero();
    const int64_t* importe = celda_en(f, 5).si_entero();
    const std::string* vendido_por = celda_en(f, 3).si_texto();
    // The pointers are null when a cell has another type, so a quantity stored as a real rejects
    // the day instead of being rounded. The unit must also be one that buscar_unidad knows.
    if (!cantidad || !importe || !vendido_por || !puro::cantidades::buscar_unidad(*vendido_por))
      return no_resumible("línea");
    // Unlike the commission, a NULL cost is not taken as zero: it rejects the day.
    const auto costo = entero_de_centesimos(celda_en(f, 6));
    if (!costo) return no_resumible("costo_total_linea");
    const int64_t id_producto = entero_o_cero(f, 2);
    PROBAR(r.sumar_plato({id_producto, *vendido_por, entero_o_cero(f, 0), {1, *cantidad, *importe, *costo}}));
    PROBAR(sumar_valores(r.totales, {0, 0, 0, 0, 1, *costo, 0}));
    const std::string* desc = celda_en(f, 7).si_texto();
    // Rows come in no stated order, so each line is offered and tomar_nombre decides which one
    // stays. A missing description is offered too, and can win as the latest.
    r.tomar_nombre({id_producto, py::celda_a_str(celda_en(f, 8)), entero_o_cero(f, 1),
                    desc ? std::optional<std::string>(*desc) : std::nullopt});
  }
  return std::optional<NoResumible>{};
}

// Movements are taken by their own date, not by that of a sale, and types other than the three
// bound here are left out of both the sums and the count.
Res<std::optional<NoResumible>> sumar_movimientos(nucleo::ConexionBd& c, const ValorSql& ini, const ValorSql& fin,
                                                  ResumenCalculado& r) {
  for (const FilaPy& f : PROBAR(filas_del_dia(
           c,
           "SELECT id_ingrediente, tipo, cantidad_base FROM movimientos_inventario WHERE fecha >= ? AND fecha < ? "
           "AND tipo IN (?, ?, ?)",
           {ini, fin, ValorSql::texto("venta"), ValorSql::texto("devolucion"), ValorSql::texto("compra")}))) {
    const int64_t* cantidad = celda_en(f, 2).si_entero();
    if (!cantidad) return no_resumible("cantidad_base del movimiento");
    PROBAR(r.sumar_mov({entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1)), {1, *cantidad}}));
    PROBAR(sumar_valores(r.totales, {0, 0, 0, 0, 0, 0, 1}));
  }
  return std::optional<NoResumible>{};
}

}  // namespace

// The unit sold is part of the key, so one product sold in two units in the same shift keeps two
// entries.
Res<Nada> ResumenCalculado::sumar_plato(const Plato& p) {
  return sumar_entrada(plato, p, [](const Plato& a, const Plato& b) {
    return a.id_producto == b.id_producto && a.id_turno == b.id_turno && a.vendido_por == b.vendido_por;
  });
}

Res<Nada> ResumenCalculado::sumar_turno(const Turno& t) {
  return sumar_entrada(turno, t, [](const Turno& a, const Turno& b) { return a.id_turno == b.id_turno; });
}

Res<Nada> ResumenCalculado::sumar_mov(const Mov& m) {
  return sumar_entrada(mov, m, [](const Mov& a, const Mov& b) {
    return a.id_ingrediente == b.id_ingrediente && a.tipo == b.tipo;
  });
}

// Keeps the latest description of each product: the greater date text wins, then the greater id.
// With equal dates and ids 7 and 9, the line with id 9 stays whichever comes first.
void ResumenCalculado::tomar_nombre(Nombre n) {
  auto en = std::find_if(nombre.begin(), nombre.end(), [&](const Nombre& x) { return x.id_producto == n.id_producto; });
  if (en == nombre.end()) {
    nombre.push_back(std::move(n));
    return;
  }
  const int orden = n.ult_fecha.compare(en->ult_fecha);
  if (orden > 0 || (orden == 0 && n.ult_id > en->ult_id)) *en = std::move(n);
}

// The end is the next local midnight and not 24 hours later, since clock changes make some days
// shorter or longer. 9999-12-31 has no next day, so it fails.
Res<std::pair<std::string, std::string>> limites_utc_del_dia(Fecha fecha) {
  std::string ini = PROBAR(medianoche_utc(fecha));
  return std::pair{std::move(ini), PROBAR(medianoche_utc(PROBAR(dia_siguiente(fecha))))};
}

// Reads the year from the first four characters and the month from positions 5 and 6, without
// looking at the separator. A part that does not read as a number counts as 1, and one too large
// for 64 bits as 0, which the range check turns into an empty list.
std::vector<Fecha> dias_del_mes(std::string_view mes) {
  const auto numero = [&](std::size_t desde, std::size_t largo) -> int64_t {
    // The bound is tested first because substr throws when it starts past the end, as it would for
    // the month of "2024".
    const auto n = py::int_desde_texto(desde < mes.size() ? mes.substr(desde, largo) : std::string_view());
    if (!n) return 1;
    const auto i = puro::a_i64(*n);
    return i ? *i : 0;
  };
  const int64_t anio = numero(0, 4), m = numero(5, 2);
  std::vector<Fecha> dias;
  // "2024-13" gives an empty list here, before the month length is looked up or the numbers are
  // narrowed to 32 bits.
  if (anio < 1 || anio > 9999 || m < 1 || m > 12) return dias;
  const int ultimo = puro::tiempo::dias_del_mes(anio, m);
  for (int d = 1; d <= ultimo; ++d) dias.push_back(Fecha{static_cast<int32_t>(anio), static_cast<int32_t>(m), d});
  return dias;
}

// Has three outcomes: an amount, an empty optional when the cell has no exact value in centésimos,
// and an error when the amount does not fit. 12.5 gives 1250, 0.125 would be 12.5 centésimos and
// gives empty, and the integer 10^17 would be 10^19, beyond int64, so it fails.
Res<std::optional<int64_t>> plata_a_centesimos(const ValorSql& celda) {
  if (celda.tipo() == ValorSql::Tipo::Null) return std::optional<int64_t>{};
  // NaN has no fraction, so it is set aside before the conversion.
  if (const double* x = celda.si_real(); x && std::isnan(*x)) return std::optional<int64_t>{};
  const auto centesimos = puro::fraccion::por_entero(PROBAR(fraccion_de_celda(celda)), puro::Entero(100));
  if (centesimos.denominador != 1) return std::optional<int64_t>{};
  const auto n = puro::a_i64(centesimos.numerador);
  if (!n) return puro::falla(ErrorNegocio::FueraDeRango());
  return std::optional<int64_t>(*n);
}

// Nothing is scaled, as the cell already holds centésimos; a real or a text gives empty even when
// its value is whole.
std::optional<int64_t> entero_de_centesimos(const ValorSql& celda) {
  const int64_t* n = celda.si_entero();
  return n ? std::optional<int64_t>(*n) : std::nullopt;
}

// The first pass that cannot sum ends the calculation, and the partly filled `r` is dropped with
// it, so callers never see partial totals. A day without rows is still a valid result, with empty
// detail lists.
Res<CalculoDia> calcular_dia(nucleo::ConexionBd& conexion, Fecha fecha) {
  ResumenCalculado r;
  std::tie(r.ini_utc, r.fin_utc) = PROBAR(limites_utc_del_dia(fecha));
  const ValorSql ini = ValorSql::texto(r.ini_utc), fin = ValorSql::texto(r.fin_utc);
  if (auto no = PROBAR(sumar_ventas(conexion, ini, fin, r))) return CalculoDia(std::move(*no));
  if (auto no = PROBAR(sumar_lineas(conexion, ini, fin, r))) return CalculoDia(std::move(*no));
  if (auto no = PROBAR(sumar_movimientos(conexion, ini, fin, r))) return CalculoDia(std::move(*no));
  return CalculoDia(std::move(r));
}

// Uses plain inserts and neither begins a transaction nor removes earlier rows. The caller must
// hold the write and know that the day is not stored, or a failure midway could leave a day
// without all its details.
Res<Nada> guardar_dia(nucleo::ConexionBd& conexion, Fecha fecha, const ResumenCalculado& r) {
  nucleo::Conexion& c = conexion.conexion;
  const ValorSql dia = ValorSql::texto(texto_dia(fecha));
  const auto e = [](int64_t n) { return ValorSql::entero(n); };
  const auto t = [](const std::string& s) { return ValorSql::texto(s); };
  // The details repeat one statement per entry: prepared once per day.
  const auto insertar = [&](std::string_view sql, std::initializer_list<ValorSql> p) -> Res<Nada> {
    if (auto h = nucleo::ejecutar_cacheada(c, sql, p); !h) return puro::falla(py::error_sql_a_negocio(std::move(h).error()));
    return Nada{};
  };
  const auto& k = r.totales;
  PROBAR(insertar("INSERT INTO resumen_dia (dia, ini_utc, fin_utc, cobros, total_cent, comision_cent, propina_cent, "
                  "lineas, cmv_cent, movimientos) VALUES (?,?,?,?,?,?,?,?,?,?)",
                  {dia, t(r.ini_utc), t(r.fin_utc), e(k[0]), e(k[1]), e(k[2]), e(k[3]), e(k[4]), e(k[5]), e(k[6])}));
  // The lists hold one entry per key, because the sumar_ methods merge repeats, so a key is
  // inserted once per day.
  for (const auto& p : r.plato)
    PROBAR(insertar("INSERT INTO resumen_dia_plato (dia, id_producto, vendido_por, id_turno, lineas, base, ing, "
                    "cos_cent) VALUES (?,?,?,?,?,?,?,?)",
                    {dia, e(p.id_producto), t(p.vendido_por), e(p.id_turno), e(p.valores[0]), e(p.valores[1]),
                     e(p.valores[2]), e(p.valores[3])}));
  for (const auto& n : r.nombre)
    PROBAR(insertar("INSERT INTO resumen_dia_nombre (dia, id_producto, ult_fecha, ult_id, ult_desc) VALUES (?,?,?,?,?)",
                    {dia, e(n.id_producto), t(n.ult_fecha), e(n.ult_id), py::texto_o_nulo(n.ult_desc)}));
  for (const auto& u : r.turno)
    PROBAR(insertar("INSERT INTO resumen_dia_turno (dia, id_turno, cobros, total_cent) VALUES (?,?,?,?)",
                    {dia, e(u.id_turno), e(u.valores[0]), e(u.valores[1])}));
  for (const auto& m : r.mov)
    PROBAR(insertar("INSERT INTO resumen_dia_mov (dia, id_ingrediente, tipo, n, base) VALUES (?,?,?,?,?)",
                    {dia, e(m.id_ingrediente), t(m.tipo), e(m.valores[0]), e(m.valores[1])}));
  return Nada{};
}

Res<Nada> resumir_dia(const std::filesystem::path& ruta, Fecha fecha) {
  return nucleo::en_sesion(ruta, [&](nucleo::ConexionBd& conexion) -> Res<Nada> {
    // The write begins before the check so that the check, the reads and the inserts share one
    // transaction.
    PROBAR(nucleo::iniciar_escritura(conexion));
    const std::array<ValorSql, 1> dia = {ValorSql::texto(texto_dia(fecha))};
    // Any existing row ends the work, even one marked desconfiado, since the query does not look
    // at the mark. To be computed again, a day must first lose its row.
    if (PROBAR(py::consultar_una_fila(conexion.conexion, "SELECT 1 FROM resumen_dia WHERE dia = ?", dia)))
      return Nada{};
    const auto calculo = PROBAR(calcular_dia(conexion, fecha));
    // A NoResumible writes nothing and still returns success; its reason goes no further.
    if (const auto* r = std::get_if<ResumenCalculado>(&calculo)) PROBAR(guardar_dia(conexion, fecha, *r));
    return Nada{};
  });
}

}  // namespace caja::precalculo
