// The stock and supplier proposal of one ingredient: a minimum stock that
// covers the theoretical consumption (the recipe explosion of the sales, not
// what counts found) of a number of replenishment days, and the supplier of
// the last purchase that named one, each with its evidence. It only
// proposes: nothing is written.
//
// Not nucleo::reportes_inventario::propuesta_reposicion, the replenishment
// list of GET /api/reposicion: a different answer for a different screen.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "caja/informes/metricas.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::informes {

// The consumption is that of the last kDiasDeConsumo days before SQLite's
// 'now' (the connection's clock).
inline constexpr int64_t kDiasDeConsumo = 30;

struct DatosDeReposicion {
  nucleo::FilaPy ingrediente;    // id, nombre, unidad_medida, stock_minimo_base, id_proveedor_preferido
  nucleo::ValorSql consumo;      // the 'venta' movements of the last 30 days, sales positive
  nucleo::ValorSql antiguedad;   // days since its first movement of any kind; NULL without any
  std::vector<nucleo::FilaPy> compras;  // id_proveedor, proveedor, fecha_compra per purchase line, newest first
};

// What the proposal reads, on one connection; none (after committing) when
// the ingredient does not exist.
Res<std::optional<DatosDeReposicion>> datos_de_reposicion(const std::filesystem::path& ruta_bd,
                                                          int64_t id_ingrediente);

// {"id_ingrediente", "nombre", "unidad", "stock_minimo": {"actual",
// "propuesta", "base", "consumo_teorico_total", "dias_observados",
// "consumo_teorico_diario", "dias_reposicion", "motivo"}, "proveedor":
// {"actual", "base", "propuesta", "compras", "compras_con_proveedor",
// "cobertura", "ultima_compra_con_proveedor"}}, quantities in the
// ingredient's unit; none when the ingredient does not exist. Valor "Los
// días de reposición tienen que ser positivos" below 1 day, before anything
// is read; FueraDeRango when a proposal leaves 64 bits of base units.
Res<std::optional<nucleo::ValorRespuesta>> propuesta_reposicion(const std::filesystem::path& ruta_bd,
                                                                int64_t id_ingrediente, int64_t dias_reposicion);

}  // namespace caja::informes
