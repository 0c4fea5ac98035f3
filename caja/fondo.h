// Background jobs: work that must not hold up the request or the start-up
// that causes it (the automatic backup, the rebuild of the summaries, the
// print workers). Each job runs once on a detached thread of its own and
// ends; nothing is queued, limited or resumed, and the starter learns
// nothing of the outcome.
//
// Every job gets the same frame: a marker file that shows from outside that
// it is alive (only when a jobs folder is set), the data lock held shared
// while it works (its work skipped while the data are out of use), a body
// that cannot bring the process down, and the marker removed at the end. A
// job cut short by the end of the process leaves its marker behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace caja::fondo {

// Takes the next marker number (process-wide, from 1, also without a
// folder). Without a jobs folder answers none; otherwise writes the job's
// name and a line feed to "{pid}-w2-{seq}.vivo" in the folder and answers
// that path, also when the write failed.
std::optional<std::string> escribir_marca_de_trabajo(const std::optional<std::string>& carpeta_de_trabajos,
                                                     std::string_view nombre);

struct Trabajo {
  std::string nombre;
  std::optional<std::string> marca;  // removed when the work ends
  std::function<void()> cuerpo;
  // The frame holds the data lock shared around `cuerpo` and skips it while
  // the data are out of use; false for a body that takes the lock itself.
  bool con_cerrojo_de_datos = true;
  // Runs on the job's thread after the marker is removed (may be empty).
  std::function<void()> al_terminar;
};

// Starts the job on a new detached thread, named `nombre_hilo` when not
// empty. When the system refuses the thread the marker is removed and the
// system's text is answered; nothing of the job runs.
[[nodiscard]] std::optional<std::string> arrancar_trabajo(Trabajo trabajo, std::string_view nombre_hilo = {});

// Writes the marker and starts the job with the data lock. When the thread
// cannot be made, logs it at ERROR under "fondo" and calls `al_no_arrancar`
// (when given) with the system's text.
void lanzar_trabajo(const std::optional<std::string>& carpeta_de_trabajos, std::string_view nombre,
                    std::function<void()> cuerpo,
                    std::function<void(const std::string&)> al_no_arrancar = nullptr);

// How many jobs have started and not yet ended. Nobody waits on a job, so
// this is the only way to know one is still writing into its folders (a
// test takes them away only once it reads 0).
std::size_t trabajos_en_curso();

}  // namespace caja::fondo
