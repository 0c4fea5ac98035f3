// The summary job "precalculo.encolar": queued once at start-up (outside
// recovery mode) and after every closing of a cash shift, never by a timer.
// A run checks the triggers, stores every missing day from the first day with
// data up to yesterday, rolls every complete past month up from its days,
// checks a sample of what is stored (verificacion.h) and ends with the sale
// sample audit of the sales cube. Today and the current month are never
// summarised.
//
// Progress lives in the database: every day and every month commits on its
// own, so a run that ends early keeps what it stored and the next run goes
// on from what is missing. A run reports nothing: whatever ends it ends it
// silently, and its only traces are the rows it writes and the notices.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "caja/precalculo/celdas.h"
#include "nucleo/conexion.h"
#include "puro/tiempo.h"

namespace caja::precalculo {

// Starts one run for the database at `ruta` as the background job
// "precalculo.encolar" (caja::fondo::lanzar_trabajo: its marker goes into
// `carpeta_de_trabajos` when given, and it holds the data lock shared).
void encolar(const std::filesystem::path& ruta, const std::optional<std::string>& carpeta_de_trabajos);

// Waits until every run that encolar started in this process has ended. For
// the tests of what queues runs: a run left working when its process ends
// would read data that the end of the process has already destroyed.
void esperar_corridas();
// The same, until `limite` at the latest; false when the limit came first.
bool esperar_corridas_hasta(std::chrono::steady_clock::time_point limite);
// Whether a run that encolar started has not ended yet.
bool hay_corridas();

// For the end of the process: a run at work stops before its next day or
// month (what it committed stays, and the next start goes on from there),
// and a run that starts from now on does nothing. False lets runs work
// again (for a test that goes on).
void pedir_que_paren(bool parar = true);

// One run, on the calling thread. Nothing when the file at `ruta` cannot be
// found, and nothing when another run holds the job's lock.
void ejecutar_precalculo(const std::filesystem::path& ruta);

// Held by a run for its whole length, and released also when the run is cut
// short by an exception; a run that finds it taken ends at once.
std::mutex& cerrojo_del_trabajo();

// The build of a run: the trigger check (and its wipe), the missing days
// before `hoy`, then the complete past months. The first error ends it.
Res<puro::Nada> completar_resumen(const std::filesystem::path& ruta, puro::tiempo::Fecha hoy);

// Where a build starts: the first day with data (none when the triggers are
// missing, after their wipe, or when there is no data before `hoy`) and the
// texts of every stored day, trusted or not.
struct PuntoDePartida {
  std::optional<puro::tiempo::Fecha> primero;
  std::set<std::string, std::less<>> existentes;
};
Res<PuntoDePartida> punto_de_partida(const std::filesystem::path& ruta, puro::tiempo::Fecha hoy);

// The local date of the earliest sale (of any state) or stock movement; none
// without any.
Res<std::optional<puro::tiempo::Fecha>> primer_dia_con_datos(nucleo::ConexionBd& conexion);

// The months before `mes_actual` with at least one trusted day and no month
// row (trusted or not).
Res<std::vector<std::string>> meses_por_consolidar(const std::filesystem::path& ruta, std::string_view mes_actual);

// Rolls the month up from its day rows inside the database, under the write
// lock, when each of `dias` (the month's dates, dias_del_mes) has a trusted
// day row and the month has no row yet; otherwise writes nothing.
Res<puro::Nada> consolidar_mes(const std::filesystem::path& ruta, std::string_view mes,
                               const std::vector<puro::tiempo::Fecha>& dias);

}  // namespace caja::precalculo
