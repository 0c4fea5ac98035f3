// The four station metrics of the registry: what each kitchen or bar
// station sold, its theoretical cost and gross profit, and its workload.
// A sold line belongs to the station its product has now in
// productos.id_estacion: moving a dish to the bar moves its past sales too.
// Products without a station form one group, "Todas / sin estación". None
// of them leaves records out (excluidas 0).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "caja/fracciones.h"
#include "caja/informes/metricas.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"

namespace caja::informes {

// One station's paid sales of a period.
struct TotalesEstacion {
  std::optional<int64_t> id_estacion;  // none: the products without a station
  // Its estaciones.nombre_interno cell; Null without a station or without
  // an estaciones row for the id.
  nucleo::ValorSql estacion;
  FraccionPy costo;          // guaraníes, the lines' frozen costs
  int64_t vendido = 0;       // whole guaraníes charged
  int64_t unidades_base = 0; // base quantity of the lines sold by "unidad"
  int64_t kg_base = 0;       // base quantity of the lines sold by "kg"
};

// The period's sales per station, from the daily and monthly summaries
// where they cover whole days and live for the rest: the group without a
// station first, then ascending station id. Sales of a product no longer in
// productos count nowhere. Reads on the caller's connection.
Res<std::vector<TotalesEstacion>> totales_por_estacion(nucleo::ConexionBd& conexion, std::string_view desde,
                                                       std::string_view hasta);

// {id_estacion, estacion, vendido, unidades, kg}, most sold first.
Res<ResultadoMetrica> ventas_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {id_estacion, estacion, costo_teorico}, costliest first.
Res<ResultadoMetrica> costo_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {id_estacion, estacion, vendido, costo_teorico, utilidad_bruta_teorica},
// the profit rounded once from the exact difference, most profitable first.
Res<ResultadoMetrica> ganancia_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {id_estacion, estacion, lineas, apuros, agotados, tardanza_promedio_min}
// of the orders, rush requests and sold-out notices of the period, most
// lines first. lineas counts every line, cancelled ones too; the lateness
// averages the finished lines of prepared dishes that have terminado_en.
Res<ResultadoMetrica> rendimiento_por_estacion(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

}  // namespace caja::informes
