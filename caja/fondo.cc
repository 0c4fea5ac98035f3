/*
 * Runs each background job on a detached thread inside one common frame. lanzar_trabajo writes the
 * marker, fills a Trabajo and hands it to arrancar_trabajo, whose thread calls correr. Two
 * process-wide atomics are the shared state: one numbers the markers, the other counts the running
 * jobs.
 */
#include "caja/fondo.h"

#include <unistd.h>

#include <atomic>

#include "nucleo/cerrojos.h"
#include "plataforma/archivos.h"
#include "plataforma/carpetas.h"
#include "plataforma/hilos.h"
#include "transversal/log.h"
#include "transversal/pos_paths/rutas.h"

namespace caja::fondo {
namespace {

std::atomic<uint64_t> secuencia{0};
std::atomic<std::size_t> en_curso{0};

void borrar_marca(const std::optional<std::string>& marca) {
  if (marca) (void)plataforma::archivos::actual().borrar(*marca);
}

void correr(Trabajo& t) {
  try {
    if (!t.con_cerrojo_de_datos) {
      t.cuerpo();
    } else {
      // Held until the end of this block, so a restore that wants the lock exclusively waits for
      // the body, but not for the marker's removal or al_terminar.
      nucleo::CerrojoDeDatos::Lectura datos(nucleo::cerrojo_de_datos());
      if (!datos.datos_fuera_de_uso()) t.cuerpo();
    }
  } catch (...) {
    // A failing body ends its job, never the process; the backup job
    // records its own failures.
  }
  borrar_marca(t.marca);
  if (t.al_terminar) t.al_terminar();
  // Comes last, so a count of 0 means that the marker and al_terminar are done with too.
  en_curso.fetch_sub(1);
}

}  // namespace

std::optional<std::string> escribir_marca_de_trabajo(const std::optional<std::string>& carpeta_de_trabajos,
                                                     std::string_view nombre) {
  const uint64_t n = secuencia.fetch_add(1) + 1;
  if (!carpeta_de_trabajos) return std::nullopt;
  const std::string archivo = std::to_string(::getpid()) + "-w2-" + std::to_string(n) + ".vivo";
  std::string ruta =
      transversal::pos_paths::unir_rutas(plataforma::carpetas::kRutasPosix, *carpeta_de_trabajos, archivo);
  (void)plataforma::archivos::actual().escribir(ruta, std::string(nombre) + "\n");
  return ruta;
}

std::optional<std::string> arrancar_trabajo(Trabajo trabajo, std::string_view nombre_hilo) {
  // Copied before the job is moved into the thread's closure, because a refused thread leaves the
  // marker to be removed here.
  const std::optional<std::string> marca = trabajo.marca;
  // Counted before the thread exists: a quick job could otherwise subtract first and wrap the
  // unsigned count.
  en_curso.fetch_add(1);
  auto error = plataforma::hilos::lanzar_desprendido([t = std::move(trabajo)]() mutable { correr(t); }, nombre_hilo);
  if (error) {
    en_curso.fetch_sub(1);
    borrar_marca(marca);
  }
  return error;
}

void lanzar_trabajo(const std::optional<std::string>& carpeta_de_trabajos, std::string_view nombre,
                    std::function<void()> cuerpo, std::function<void(const std::string&)> al_no_arrancar) {
  Trabajo t;
  t.nombre = std::string(nombre);
  t.marca = escribir_marca_de_trabajo(carpeta_de_trabajos, nombre);
  t.cuerpo = std::move(cuerpo);
  if (auto error = arrancar_trabajo(std::move(t))) {
    transversal::log_error("fondo", "no se pudo lanzar el trabajo " + std::string(nombre) + ": " + *error);
    if (al_no_arrancar) al_no_arrancar(*error);
  }
}

std::size_t trabajos_en_curso() { return en_curso.load(); }

}  // namespace caja::fondo
