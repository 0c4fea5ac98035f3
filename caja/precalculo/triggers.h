// The summary triggers and the two wipes of the summaries. The nine
// trg_resumen_ triggers of the schema delete a summarised day and its month
// whenever a write touches them; without all nine a summary may outlive the
// rows it was computed from, so nothing of it can be trusted. Both wipes
// delete every row of the ten summary tables (days first, each day's details
// before the day) and never touch the notices in resumen_avisos.
#pragma once

#include <filesystem>

#include "caja/precalculo/celdas.h"
#include "nucleo/conexion.h"

namespace caja::precalculo {

// Whether all nine trg_resumen_{ventas,detalle_ventas,movimientos_inventario}
// _{ins,upd,del} triggers exist; other trg_resumen_ triggers do not matter.
// The answer is kept on the connection until its schema version changes.
Res<bool> triggers_completos(nucleo::ConexionBd& conexion);

// The wipe of the summary job when triggers_completos answered false. When
// resumen_dia and resumen_mes are both empty it writes nothing; otherwise it
// begins the session's write transaction (nucleo::iniciar_escritura), deletes
// every summary row and adds the notice ("todo", "faltan triggers
// trg_resumen_*: ..."), so that later runs find nothing to wipe and add no
// second notice.
// REQUIRES: no read transaction open on the session (its BEGIN IMMEDIATE
// would fail). The caller ends the session: cerrar_conexion with true
// commits the wipe, with false (after any error) undoes it whole.
Res<puro::Nada> borrar_por_triggers_faltantes(nucleo::ConexionBd& conexion);

// The wipe after a restore: on a connection of its own, under the write lock,
// deletes every summary row and commits; no notice. A failure rolls
// everything back and is returned.
Res<puro::Nada> borrar_resumenes(const std::filesystem::path& ruta);

}  // namespace caja::precalculo
