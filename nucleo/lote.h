// Writes that wait for a file's write lock at the same time share one
// transaction: the first of them to find no writer at work takes every
// write waiting behind it (up to kTopeDelLote) into one "BEGIN IMMEDIATE",
// each in a savepoint of its own, and ends them with one COMMIT. A busy
// moment then pays one synchronous commit, and one hand-over of the lock,
// for several writes instead of one each. Each write still ends as it
// would alone:
// - a write that fails is rolled back to its savepoint, alone, and answers
//   its own error; the others of the batch go on;
// - a write reads, under the lock, what the writes before it in the batch
//   wrote, as it would have after their commits;
// - no write answers before the COMMIT that keeps it is done;
// - when that COMMIT fails (or a failure took the whole transaction), each
//   write it held runs again alone, in a transaction of its own, so that
//   none fails for another's fault;
// - what the batch's thread noted while it ran a write (a full disk, a
//   damaged file, an internal failure's text: nucleo/notas_del_hilo.h) is
//   noted on the write's own thread when it answers, with the answer it goes
//   with; the batch's thread keeps only its own notes.
// Only writes of threads with the same fixed clock (puro::tiempo's
// HoraFijaDelHilo, none in the running server) share a batch: the writer's
// thread is the batch's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo {

inline constexpr std::size_t kTopeDelLote = 32;

// One write: it runs under the write lock on `sesion` (the caller's own,
// `propia` true, or the session of the write that leads the batch) and may
// run more than once; it must leave nothing behind but what the
// transaction writes.
using EscrituraEnLote = std::function<puro::Resultado<puro::Nada, ErrorNegocio>(ConexionBd& sesion, bool propia)>;

// Runs `escribir` as described above and returns once its transaction is
// committed or its failure is known. `sesion` is the caller's session of the
// file, not writing yet; a batch this call leads runs on it, and it is
// left without a transaction open (on a failure it may have been
// discarded, which cerrar_conexion then reports).
// REQUIRES: `escribir` does not itself call escribir_en_lote on the same
// file (it would wait for the batch it runs in).
puro::Resultado<puro::Nada, ErrorNegocio> escribir_en_lote(ConexionBd& sesion, const EscrituraEnLote& escribir);

// The COMMITs of batches of more than one write since the process started,
// of every file (for tests and measurements).
std::uint64_t lotes_confirmados();

// The writes of the file at `ruta` (as spelled) not answered yet: waiting
// for a writer, or in the batch at work (for tests).
std::size_t escrituras_en_espera(const std::filesystem::path& ruta);

}  // namespace nucleo
