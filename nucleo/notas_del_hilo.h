// What a request's work learned on its way that its answer does not say:
// kept on the thread that did the work, and read by the dispatch when it
// answers the request that thread was working on. The notes are one record
// so that work done for a request on another thread (the batches of
// nucleo/lote.h) hands every one of them back with its result.
#pragma once

#include <optional>
#include <string>

namespace nucleo {

struct NotasDelHilo {
  // A failure met a full disk (nucleo/disco_lleno.h).
  bool disco_lleno = false;
  // A failure said a database file is damaged (nucleo/error_sqlite.h).
  bool dano_visto = false;
  // The text of the last internal failure answered with the plain page
  // (nucleo/respuesta_error.h).
  std::optional<std::string> falla_interna;

  friend bool operator==(const NotasDelHilo&, const NotasDelHilo&) = default;
};

// This thread's notes.
NotasDelHilo& notas_del_hilo();

// This thread's notes, which are cleared.
NotasDelHilo tomar_notas_del_hilo();

// Adds `n` to this thread's notes, as if this thread had noted them now: a
// mark set in either stays set, and n's failure text, when it has one,
// replaces this thread's.
void sumar_notas_del_hilo(NotasDelHilo n);

}  // namespace nucleo
