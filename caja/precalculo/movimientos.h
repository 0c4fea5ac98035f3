// Stock-movement totals per ingredient over a period or between two instants:
// whole past months and days from resumen_mes_mov and resumen_dia_mov, the
// rest from movimientos_inventario (the split of cobertura.h, whose read
// transaction they open). Only the kinds 'venta', 'devolucion' and 'compra'
// are summarised, so only those are counted. Quantities are the stored base
// units with their sign (a sale's are negative). A failing query ends a
// reader with its error and drops the partial totals.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "caja/precalculo/celdas.h"
#include "caja/precalculo/cobertura.h"
#include "nucleo/conexion.h"

namespace caja::precalculo {

// (id_ingrediente, tipo) -> sum of cantidad_base; a NULL tipo is "None".
using TotalesMovimientos = std::map<std::pair<int64_t, std::string>, int64_t>;

// An ingredient's consumption by sales over the summarised days.
struct ConsumoDeVenta {
  int64_t id_ingrediente = 0;
  int64_t consumo = 0;         // minus the 'venta' and 'devolucion' sums: sales count positive
  std::set<std::string> dias;  // days with such a summary row of nonzero count
  friend bool operator==(const ConsumoDeVenta&, const ConsumoDeVenta&) = default;
};

struct ConsumoPorDia {
  std::vector<ConsumoDeVenta> consumos;  // in order of first occurrence
  std::vector<Tramo> tramos;             // left for the caller to read live
  friend bool operator==(const ConsumoPorDia&, const ConsumoPorDia&) = default;
};

// The movements with desde <= fecha < hasta.
Res<TotalesMovimientos> movimientos_por_ingrediente(nucleo::ConexionBd& conexion, std::string_view desde,
                                                    std::string_view hasta);

// The movements with desde < fecha <= hasta (two stored instants, such as two
// approved counts): the partial first and last local days live, the whole
// days between through movimientos_por_ingrediente. Empty, without querying,
// when hasta <= desde. An instant that does not read as a date-time fails as
// fecha_de_texto does.
Res<TotalesMovimientos> movimientos_entre_instantes(nucleo::ConexionBd& conexion, std::string_view desde,
                                                    std::string_view hasta);

// The sales consumption of the period's usable days (months are not used),
// and the ranges that the caller reads live itself.
Res<ConsumoPorDia> movimientos_de_venta_por_dia(nucleo::ConexionBd& conexion, std::string_view desde,
                                                std::string_view hasta);

// Adds into `totales` the live movements of the three kinds whose fecha meets
// `condicion` with `primero` and `segundo` bound to its two "?".
// REQUIRES: `condicion` is one of the program's own "fecha >= ? AND fecha < ?",
// "fecha > ? AND fecha < ?", "fecha >= ? AND fecha <= ?", "fecha > ? AND
// fecha <= ?"; never request input.
Res<puro::Nada> sumar_movimientos_en_vivo(nucleo::ConexionBd& conexion, TotalesMovimientos& totales,
                                          std::string_view condicion, std::string_view primero,
                                          std::string_view segundo);

}  // namespace caja::precalculo
