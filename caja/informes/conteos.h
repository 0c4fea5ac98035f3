// The seven counting metrics of the registry: the period's activity counted
// and summed per table, person, dish or hour slot. They leave nothing out
// (excluidas 0): records without a group form one of their own ("Sin mesa",
// "Sin persona asignada").
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "caja/informes/metricas.h"

namespace caja::informes {

// Paid sales per table of their session ({mesa, cobros, vendido}), the
// sales without one, and those of take-away sessions, as "Sin mesa".
Res<ResultadoMetrica> ventas_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Waiter calls per table ({mesa, llamados, atendidos}).
Res<ResultadoMetrica> llamados_por_mesa(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Sold-out notices per dish ({id_producto, plato, veces, ultimo}).
Res<ResultadoMetrica> agotados_por_plato(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Paid sales per responsible person ({id_usuario, usuario, cobros,
// vendido}).
Res<ResultadoMetrica> ventas_por_persona(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Orders per local hour slot ({franja, pedidos}), slots in text order.
Res<ResultadoMetrica> pedidos_por_franja(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// Rush requests per dish and local hour slot ({id_producto, plato, franja,
// apuros}): most first, then by slot, then by dish.
Res<ResultadoMetrica> apuros_por_plato_y_franja(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// The one row {cobros, total, ticket_promedio} of the paid sales;
// ticket_promedio null without any.
Res<ResultadoMetrica> ticket_promedio_por_cobro(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

// "HH:00-NN:00" of a stored UTC time stamp: HH its hour in Paraguay,
// NN = HH + 1 modulo 24. The time stamp's read error as
// caja::convertir_error_cantidad maps it.
Res<std::string> franja_de_hora(std::string_view texto);

}  // namespace caja::informes
