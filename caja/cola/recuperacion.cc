/*
 * Settles the jobs left over from an earlier run, logs what was touched, and only then launches
 * the workers, so none of them claims a job that is still waiting to be settled.
 */
#include "caja/cola/recuperacion.h"

#include "caja/db/impresion.h"
#include "transversal/log.h"

namespace caja::cola {

void recuperar_cola_al_arrancar(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos) {
  auto r = db::sanear_cola_al_arrancar(ruta_bd);
  if (!r) {
    transversal::log_error("cola_impresion", "no se pudo recuperar la cola de impresión al arrancar: " +
                                                 nucleo::mostrar_error_negocio(r.error()));
    return;
  }
  // One warning covers the three counts, zeros included: 1, 0 and 2 log a single line, while 0, 0
  // and 0 log nothing.
  if (r->interrumpidos + r->de_turno_cerrado + r->de_otro_dia != 0)
    transversal::log_advertencia(
        "cola_impresion", "IMPRESORA al arrancar: " + std::to_string(r->interrumpidos) +
                              " trabajo(s) quedaron «no se sabe si salió» (el programa se cerró imprimiendo), " +
                              std::to_string(r->de_turno_cerrado) + " de un turno ya cerrado y " +
                              std::to_string(r->de_otro_dia) + " de otro día sin imprimir");
  lanzar_trabajadores(ruta_bd, carpeta_de_trabajos);
}

}  // namespace caja::cola
