// POST /api/admin/backup/restaurar once the uploaded copy is on disk: the
// checks of the copy, the restore with its pending mark, the work a running
// server owes a restore (what it keeps in memory, the summaries, the print
// queue) and the JSON answers.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "puro/resultado.h"
#include "puro/tiempo.h"
#include "servidor/app/respuesta.h"
#include "servidor/respaldo/origen.h"
#include "servidor/respaldo/restauracion.h"

namespace servidor::main {
class EstadoServidor;
struct ProblemaArranque;
}

namespace servidor::respaldo {

// The answer to a restore of `archivo` (the upload's temporary file, none
// when the form held no file part): 400 {"error"} for a refused copy, 500
// {"error"} for a failed restore (the live data untouched), 500 {"error",
// "recuperacion": "/recuperacion"} for one that stopped after its commit, or
// 200 {"backup_previo", "bytes", "integridad", "migraciones",
// "restaurado_desde"}. Takes the data lock itself: the caller must not hold
// it.
app::Respuesta restaurar_copia_subida(const main::EstadoServidor& estado,
                                      const std::optional<std::filesystem::path>& archivo);

struct Restaurada {
  OrigenRestauracion origen;
  ResultadoRestauracion resultado;
};

// Prepares `archivo` in `carpeta_temporal`, requires the schema version this
// program serves, checks the page sizes and restores it with the safety copy
// named `prefijo` + the local time "%Y-%m-%d_%H%M%S".
puro::Resultado<Restaurada, ErrorRestauracion> restaurar_desde_archivo(const main::EstadoServidor& estado,
                                                                       const std::filesystem::path& archivo,
                                                                       const std::filesystem::path& carpeta_temporal,
                                                                       std::string_view prefijo);

// A local time as the safety copies' names carry it: "%Y-%m-%d_%H%M%S".
std::string sello(const puro::tiempo::FechaHora& t);

// The local time at the start of `texto` as `sello` wrote it; none when
// it does not begin with one.
std::optional<puro::tiempo::FechaHora> hora_del_sello(std::string_view texto);

// After the copy is in place, with the locks held: what the server keeps in
// memory about the old data goes, the summaries are wiped for their rebuild,
// and the print queue of the restored data gets its start-up housekeeping.
void trabajo_tras_restaurar(const main::EstadoServidor& estado);

// The problem of a restore that stopped after its commit, told by `texto`:
// class Restauracion, with the write that failed or the file another
// program holds when a new start can finish it.
main::ProblemaArranque problema_de_restauracion_inconclusa(std::string texto, const MotivoDeFalla& motivo);

// A restore that stopped after its commit puts the server into recovery.
void avisar_restauracion_inconclusa(const main::EstadoServidor& estado, const MotivoDeFalla& motivo);

}  // namespace servidor::respaldo
