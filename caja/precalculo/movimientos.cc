#include "caja/precalculo/movimientos.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>

#include "caja/py/filas.h"
#include "caja/py/sentencias.h"

namespace caja::precalculo {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorSql;
using puro::Nada;

// A row (id_ingrediente, tipo, sum) added into the totals.
Res<Nada> sumar_fila(TotalesMovimientos& totales, const FilaPy& f) {
  return sumar_a(totales[{entero_o_cero(f, 0), py::celda_a_str(celda_en(f, 1))}], entero_o_cero(f, 2));
}

}  // namespace

Res<Nada> sumar_movimientos_en_vivo(nucleo::ConexionBd& conexion, TotalesMovimientos& totales,
                                    std::string_view condicion, std::string_view primero, std::string_view segundo) {
  const std::array<ValorSql, 5> p = {ValorSql::texto(std::string(primero)), ValorSql::texto(std::string(segundo)),
                                     ValorSql::texto("venta"), ValorSql::texto("devolucion"),
                                     ValorSql::texto("compra")};
  const std::string sql = "SELECT id_ingrediente, tipo, SUM(cantidad_base) FROM movimientos_inventario WHERE " +
                          std::string(condicion) + " AND tipo IN (?, ?, ?) GROUP BY id_ingrediente, tipo";
  for (const auto& f : PROBAR(py::consultar_todas_las_filas(conexion.conexion, sql, p))) PROBAR(sumar_fila(totales, f));
  return Nada{};
}

Res<TotalesMovimientos> movimientos_por_ingrediente(nucleo::ConexionBd& conexion, std::string_view desde,
                                                    std::string_view hasta) {
  TotalesMovimientos totales;
  const auto cobertura = PROBAR(cobertura_del_periodo(conexion, desde, hasta, true));
  for (const auto& f : PROBAR(consultar_por_claves(
           conexion, cobertura.meses, cobertura.dias,
           "SELECT id_ingrediente, tipo, SUM(base) FROM resumen_mes_mov WHERE {donde} GROUP BY id_ingrediente, tipo",
           "SELECT id_ingrediente, tipo, SUM(base) FROM resumen_dia_mov WHERE {donde} GROUP BY id_ingrediente, tipo")))
    PROBAR(sumar_fila(totales, f));
  for (const auto& tramo : cobertura.tramos)
    PROBAR(sumar_movimientos_en_vivo(conexion, totales, "fecha >= ? AND fecha < ?", tramo.desde, tramo.hasta));
  return totales;
}

Res<TotalesMovimientos> movimientos_entre_instantes(nucleo::ConexionBd& conexion, std::string_view desde,
                                                    std::string_view hasta) {
  TotalesMovimientos totales;
  if (hasta <= desde) return totales;
  const auto primer_dia = PROBAR(fecha_de_texto(desde));
  const auto ultimo_dia = PROBAR(fecha_de_texto(hasta));
  const auto entero = puro::tiempo::sumar_dias(primer_dia, 1);
  if (!entero) return puro::falla(ErrorNegocio::FueraDeRango());
  if (!(*entero < ultimo_dia)) {
    PROBAR(sumar_movimientos_en_vivo(conexion, totales, "fecha > ? AND fecha <= ?", desde, hasta));
    return totales;
  }
  // Whole local days lie between the two instants: they may come from the
  // summaries, the partial days at both ends are read live.
  const std::string inicio = PROBAR(medianoche_utc(*entero));
  const std::string fin = PROBAR(medianoche_utc(ultimo_dia));
  PROBAR(sumar_movimientos_en_vivo(conexion, totales, "fecha > ? AND fecha < ?", desde, inicio));
  for (const auto& [clave, base] : PROBAR(movimientos_por_ingrediente(conexion, inicio, fin)))
    PROBAR(sumar_a(totales[clave], base));
  PROBAR(sumar_movimientos_en_vivo(conexion, totales, "fecha >= ? AND fecha <= ?", fin, hasta));
  return totales;
}

Res<ConsumoPorDia> movimientos_de_venta_por_dia(nucleo::ConexionBd& conexion, std::string_view desde,
                                                std::string_view hasta) {
  ConsumoPorDia r;
  auto cobertura = PROBAR(cobertura_del_periodo(conexion, desde, hasta, false));
  // A year brings one summary row per day and ingredient: SQLite sums them
  // per ingredient and lists the days with a movement, so that a year costs
  // a row per ingredient and batch of days, not one per day. Within a
  // batch the ingredients come as the rows would, by their first day and
  // then by id; the batches come in day order.
  std::unordered_map<int64_t, std::size_t> por_id;
  for (const auto& f : PROBAR(consultar_por_claves(
           conexion, {}, cobertura.dias, "",
           "SELECT id_ingrediente, SUM(base), group_concat(CASE WHEN n <> 0 THEN dia END, ',') FROM "
           "resumen_dia_mov WHERE {donde} AND tipo IN ('venta', 'devolucion') GROUP BY id_ingrediente ORDER BY "
           "MIN(dia), id_ingrediente"))) {
    const int64_t id = entero_o_cero(f, 0);
    const auto [en, nuevo] = por_id.try_emplace(id, r.consumos.size());
    if (nuevo) r.consumos.push_back(ConsumoDeVenta{id, 0, {}});
    ConsumoDeVenta& c = r.consumos[en->second];
    const int64_t base = entero_o_cero(f, 1);
    if (base == INT64_MIN) return puro::falla(ErrorNegocio::FueraDeRango());
    PROBAR(sumar_a(c.consumo, -base));
    // The days are the coverage's own "YYYY-MM-DD" keys: no comma in them.
    if (const std::string* dias = celda_en(f, 2).si_texto())
      for (std::size_t desde_ = 0; desde_ <= dias->size();) {
        const std::size_t coma = std::min(dias->find(',', desde_), dias->size());
        c.dias.emplace_hint(c.dias.end(), dias->substr(desde_, coma - desde_));
        desde_ = coma + 1;
      }
  }
  r.tramos = std::move(cobertura.tramos);
  return r;
}

}  // namespace caja::precalculo
