// The two weekly series of the registry: the paid sales and the frozen
// theoretical cost of each week, Monday to Sunday in Asunción's time. A row
// names the whole week its Monday opens, even when the period or a month's
// end cuts it; weeks without anything have no row. Whole summarised days
// come from their resumen_dia row, the rest of the period from the live
// sales. Sums are plain float additions (summarised days in date order,
// then live rows in statement order), rounded to 2 decimals at the end.
#pragma once

#include <filesystem>
#include <string_view>

#include "caja/informes/metricas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/tiempo.h"

namespace caja::informes {

// The Monday of the local week of a stored UTC time stamp. The time
// stamp's read error as caja::convertir_error_cantidad maps it.
Res<puro::tiempo::Fecha> lunes_de_la_semana(std::string_view texto);

// {semana_desde: the Monday, semana_hasta: its Sunday}, both "%d/%m/%Y".
Res<nucleo::ValorRespuesta::Dict> fila_de_semana(puro::tiempo::Fecha lunes);

// {semana_desde, semana_hasta, cobros, vendido}.
Res<ResultadoMetrica> ventas_semanal(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {semana_desde, semana_hasta, costo_teorico}; a line cost that is not a
// number is Interno "TypeError: costo_total_linea es None".
Res<ResultadoMetrica> costo_semanal(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

}  // namespace caja::informes
