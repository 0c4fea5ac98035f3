// Writes that wait for a file's write lock at the same time share one
// transaction: the first of them to find no writer at work takes every
// write waiting behind it (up to kTopeDelLote) into one "BEGIN IMMEDIATE",
// each in a savepoint of its own, and ends them with one COMMIT. A busy
// moment then pays one synchronous commit, and one hand-over of the lock,
// for several writes instead of one each. Each write still ends as it
// would alone:
// - a write that fails (what it throws is its failure) is rolled back to
//   its savepoint, alone, and answers its own error; the others of the
//   batch go on;
// - a write reads, under the lock, what the writes before it in the batch
//   wrote, as it would have after their commits;
// - no write answers before the COMMIT that keeps it is done;
// - when that COMMIT fails (or a failure took the whole transaction), each
//   write it held runs again alone, in a transaction of its own, so that
//   none fails for another's fault;
// - what the batch's thread noted while it ran a write (a full disk, a
//   damaged file, an internal failure's text: nucleo/notas_del_hilo.h) is
//   noted on the write's own thread when it answers, with the answer it goes
//   with; the batch's thread keeps only its own notes;
// - what the batch's own steps throw (memory running out: PasoDelLote
//   below) decides no write's answer: a write already committed, or
//   already failed for good, keeps its answer; one that had not ended is
//   rolled back and waits at the head of the line for the next writer,
//   but the write of the thread whose batch threw leaves with the
//   exception. No write is committed twice, and every session ends
//   without its transaction (a connection in doubt is discarded).
// Only writes of threads with the same fixed clock (puro::tiempo's
// HoraFijaDelHilo, none in the running server) share a batch: the writer's
// thread is the batch's clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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
// discarded, which cerrar_conexion then reports). It throws only when
// memory ran out before its own write ended (the line could not take it,
// or its batch's own steps threw), and its write is then not stored.
// REQUIRES: `escribir` does not itself call escribir_en_lote on the same
// file (it would wait for the batch it runs in).
puro::Resultado<puro::Nada, ErrorNegocio> escribir_en_lote(ConexionBd& sesion, const EscrituraEnLote& escribir);

// The COMMITs of batches of more than one write since the process started,
// of every file (for tests and measurements).
std::uint64_t lotes_confirmados();

// The writes of the file at `ruta` (as spelled) not answered yet: waiting
// for a writer, or in the batch at work (for tests).
std::size_t escrituras_en_espera(const std::filesystem::path& ruta);

// --- Failures of the batch's own steps, for tests ---------------------------

// The steps of a batch where its own bookkeeping allocates, and where
// memory running out would throw.
enum class PasoDelLote {
  AbrirConexion,  // a new connection for a session whose own was discarded
  Empezar,        // "BEGIN IMMEDIATE"
  Confirmar,      // "COMMIT"
  Deshacer,       // "ROLLBACK"
  // The text of a failure met on the way: what a write threw, or of a
  // BEGIN, COMMIT or ROLLBACK that failed (with its copies for every write
  // of a batch that could not begin).
  TextoDeFalla,
};
// Where the step is taken: in the transaction the batch shares, or for a
// write alone, on its own session.
enum class TramoDelLote { Lote, Sola };

// The batch's steps with throws a test chooses, as memory running out
// would (std::bad_alloc). Each rule makes a step of one stretch throw from
// its `desde`-th matching call on (0: the first), `veces` times (negative:
// always); every rule counts every call it matches. Every step taken is
// noted in `diario` as "{step} {stretch}" ("empezar lote", "confirmar
// sola"). Safe from any thread.
class FallasDelLote {
 public:
  void fallar(PasoDelLote paso, TramoDelLote tramo, int veces = -1, int desde = 0);
  std::vector<std::string> diario() const;
  // The throws made so far.
  int lanzadas() const;

  // Called by the batch at each step.
  void en_paso(PasoDelLote paso, TramoDelLote tramo);

 private:
  struct Regla {
    PasoDelLote paso;
    TramoDelLote tramo;
    int veces;
    int desde;
    int vistas = 0;
  };
  mutable std::mutex m_;
  std::vector<Regla> reglas_;
  std::vector<std::string> diario_;
  int lanzadas_ = 0;
};

// While alive, the batches of every file take their steps through
// `fallas`; none do when it goes. Not for use while a batch is at work.
class UsarFallasDelLote {
 public:
  explicit UsarFallasDelLote(FallasDelLote& fallas);
  ~UsarFallasDelLote();
  UsarFallasDelLote(const UsarFallasDelLote&) = delete;
  UsarFallasDelLote& operator=(const UsarFallasDelLote&) = delete;
};

}  // namespace nucleo
