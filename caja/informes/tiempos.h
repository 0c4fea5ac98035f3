// The four service-time metrics of the registry: how fast waiters answer
// calls and take ready dishes, how long tables stay, how long the kitchen
// takes per dish. Durations are minutes computed in SQL and averaged with
// ROUND(AVG(...), 1), so they are floats (7.0). Each counts in excluidas the
// records it cannot time, without inventing a person or an hour.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <utility>

#include "caja/informes/metricas.h"
#include "nucleo/conexion.h"

namespace caja::informes {

// A product counts as prepared in the kitchen when se_prepara is 1 or NULL;
// for a statement that names the product p, after " AND ".
inline constexpr std::string_view kCondicionSePrepara = "(COALESCE(p.se_prepara, 1) = 1)";

// Per resolving user ({id_usuario, usuario, cantidad, promedio_min}, most
// first, ties by name in BINARY order) the rows of `tabla` in `estado`
// created in [desde, hasta), and the count of those without a person or a
// resolution time. `condicion` (" AND ...", or empty) is inserted verbatim
// into both statements.
// REQUIRES: `tabla` and `condicion` are constants of the program.
Res<std::pair<nucleo::ValorRespuesta::Lista, int64_t>> tiempos_de_resolucion(
    nucleo::ConexionBd& conexion, std::string_view tabla, std::string_view estado, std::string_view desde,
    std::string_view hasta, std::string_view condicion);

Res<ResultadoMetrica> llamado_a_atendido_por_persona(const std::filesystem::path& ruta_bd,
                                                     const PeriodoConsulta& periodo);
Res<ResultadoMetrica> listo_a_entregado_por_persona(const std::filesystem::path& ruta_bd,
                                                    const PeriodoConsulta& periodo);
// Closed table sessions that ordered something, per table text
// ({mesa, ocupaciones, permanencia_promedio_min}).
Res<ResultadoMetrica> permanencia_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Finished lines of prepared dishes, from the order to terminado_en
// ({id_producto, plato, lineas, promedio_min}, slowest first).
Res<ResultadoMetrica> tardanza_por_plato(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

}  // namespace caja::informes
