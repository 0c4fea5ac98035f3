// The three shift metrics of the registry: what each cash shift charged,
// its theoretical gross profit, and how it went on the floor and at the
// cash count. The first two start from the paid sales and attach each total
// to its shift (the sales without one stay together as "Sin turno"), newest
// opening first; the third starts from the shifts opened in the period,
// oldest first. None of them leaves records out (excluidas 0).
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "caja/informes/metricas.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"

namespace caja::informes {

// Of one shift: its cashier (the closer's name for a closed shift whose
// closer is recorded, else the opener's; Null without that user row),
// fecha_apertura, estado and fecha_cierre, as stored.
using DatosTurno = std::array<nucleo::ValorSql, 4>;

// The shifts of `ids` found in turnos_caja, at most 400 ids per statement.
// An id that is not found has no entry: its data read as four Nulls.
Res<std::map<int64_t, DatosTurno>> turnos_por_id(nucleo::ConexionBd& conexion, const std::vector<int64_t>& ids);

// The rows by their fecha_apertura cell, newest first under
// caja::comparar_celdas, stable; the rows whose cell is Null after them, in
// the order they had.
nucleo::ValorRespuesta::Lista ordenar_por_apertura(std::vector<std::pair<nucleo::ValorSql, nucleo::ValorRespuesta>> filas);

// {id_turno_caja, estado_turno, cajero, fecha_apertura, fecha_cierre,
// cobros, vendido}.
Res<ResultadoMetrica> ventas_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {id_turno_caja, cajero, fecha_apertura, vendido, costo_teorico,
// utilidad_bruta_teorica}, the profit rounded once from the exact
// difference.
Res<ResultadoMetrica> ganancia_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);
// {id_turno_caja, cajero, estado, fecha_apertura, apuros,
// llamado_atendido_promedio_min, resultado_arqueo} of the shifts opened in
// the period. A shift's window ends at its fecha_cierre, or at the period's
// end while it has none; overlapping shifts count the same events.
// resultado_arqueo is counted minus expected cash: positive when more was
// counted, Null while either amount is missing.
Res<ResultadoMetrica> rendimiento_por_turno(const std::filesystem::path& ruta_bd, const PeriodoConsulta& periodo);

}  // namespace caja::informes
