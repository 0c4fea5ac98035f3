/*
 * Keeps one notes record per thread, empty at first use; taking it leaves a fresh one behind, and
 * adding to it never clears a mark.
 */
#include "nucleo/notas_del_hilo.h"

#include <utility>

namespace nucleo {

NotasDelHilo& notas_del_hilo() {
  thread_local NotasDelHilo notas;
  return notas;
}

NotasDelHilo tomar_notas_del_hilo() { return std::exchange(notas_del_hilo(), {}); }

void sumar_notas_del_hilo(NotasDelHilo n) {
  NotasDelHilo& a = notas_del_hilo();
  a.disco_lleno = a.disco_lleno || n.disco_lleno;
  a.dano_visto = a.dano_visto || n.dano_visto;
  if (n.falla_interna) a.falla_interna = std::move(n.falla_interna);
}

}  // namespace nucleo
