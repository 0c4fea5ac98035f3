#include "nucleo/lote.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "nucleo/error_sqlite.h"
#include "nucleo/notas_del_hilo.h"
#include "puro/tiempo.h"

namespace nucleo {
namespace {

using puro::falla;
using puro::Nada;
using Hecho = puro::Resultado<Nada, ErrorNegocio>;

struct Encargo {
  const EscrituraEnLote* escribir;
  ConexionBd* propia;
  std::optional<puro::tiempo::FechaHora> hora;
  // Written by the batch's thread: the write's answer once it has ended,
  // and what that thread noted for it. Empty while the write has not ended
  // (also after its batch's own steps threw before it did).
  std::optional<Hecho> hecho;
  NotasDelHilo notas;
  // Under the line's lock: the answer is there and the write left the line.
  bool respondida = false;
};

using Lote = std::span<Encargo* const>;

// The writes of one file not answered yet, in the order they came (the
// batch at work among them), and whether a writer is at work.
struct Espera {
  std::mutex m;
  std::condition_variable cambio;
  std::deque<Encargo*> encargos;
  bool escribiendo = false;
};

// Never destroyed: a detached thread may write while the process ends.
Espera& espera_de(const std::string& ruta) {
  static std::mutex m;
  static auto* esperas = new std::map<std::string, std::unique_ptr<Espera>>;
  std::lock_guard l(m);
  auto& e = (*esperas)[ruta];
  if (!e) e = std::make_unique<Espera>();
  return *e;
}

std::atomic<std::uint64_t> g_lotes{0};
std::atomic<FallasDelLote*> g_fallas{nullptr};

// One step of the batch's own bookkeeping, where a test may make it throw.
void paso(PasoDelLote p, TramoDelLote t) {
  if (FallasDelLote* f = g_fallas.load(std::memory_order_acquire)) [[unlikely]]
    f->en_paso(p, t);
}

// The text of a failure that could not be had for want of memory: short
// enough for std::string to hold in place, so that making it allocates
// nothing.
constexpr char kSinMemoria[] = "sin memoria";
static_assert(sizeof(kSinMemoria) <= 16);

// Runs f on a session that may hold its write transaction. What throws on
// the way (memory, in the batch's own steps) leaves the session without
// one: its connection is discarded, which rolls back what it held and hands
// the file's turn on, since nothing is left that could end it otherwise.
template <class F>
auto sin_quedar_a_medias(ConexionBd& s, F&& f) {
  try {
    return f();
  } catch (...) {
    s.en_escritura = false;
    s.conexion.descartar();
    throw;
  }
}

// Ends the write transaction of a session that stays open: COMMIT or
// ROLLBACK; a connection whose COMMIT or ROLLBACK failed is discarded, as
// cerrar_conexion does.
Hecho terminar(ConexionBd& s, bool exito, TramoDelLote t) {
  if (!s.en_escritura) return Nada{};
  paso(exito ? PasoDelLote::Confirmar : PasoDelLote::Deshacer, t);
  s.en_escritura = false;
  auto fin = s.conexion.ejecutar(exito ? Conexion::Transaccion::Commit : Conexion::Transaccion::Rollback);
  if (fin) return Nada{};
  paso(PasoDelLote::TextoDeFalla, t);
  s.conexion.descartar();
  return falla(ErrorNegocio(std::move(fin).error()));
}

// A session that can write again: one whose connection was discarded gets
// a new one.
Hecho utilizable(ConexionBd& s, TramoDelLote t) {
  if (s.conexion.db() != nullptr) return Nada{};
  paso(PasoDelLote::AbrirConexion, t);
  s = PROBAR(abrir_conexion(s.ruta));
  return Nada{};
}

Hecho empezar(ConexionBd& s, TramoDelLote t) {
  paso(PasoDelLote::Empezar, t);
  auto r = iniciar_escritura(s);
  if (r) return Nada{};
  paso(PasoDelLote::TextoDeFalla, t);
  return falla(std::move(r).error());
}

// A write run by the batch's thread, often another thread's: what it
// throws is its own failure, so that the batch ends and the file's writers
// are not left waiting for a writer that is gone. It throws nothing: when
// even the failure's text cannot be had, the write fails without it.
Hecho correr(const Encargo& e, ConexionBd& s, TramoDelLote t) {
  try {
    try {
      return (*e.escribir)(s, e.propia == &s);
    } catch (const std::exception& x) {
      paso(PasoDelLote::TextoDeFalla, t);
      return falla(ErrorNegocio::Interno(x.what()));
    } catch (...) {
      paso(PasoDelLote::TextoDeFalla, t);
      return falla(ErrorNegocio::Interno("falla desconocida"));
    }
  } catch (...) {
    return falla(ErrorNegocio::Interno(kSinMemoria));
  }
}

// One write in a transaction of its own, on its own session; its answer,
// and what this thread noted on the way, go into its slot. What the steps
// throw leaves the slot empty and the session without its transaction.
void sola(Encargo& e) {
  ConexionBd& s = *e.propia;
  Hecho r = sin_quedar_a_medias(s, [&]() -> Hecho {
    PROBAR(utilizable(s, TramoDelLote::Sola));
    PROBAR(empezar(s, TramoDelLote::Sola));
    Hecho r = correr(e, s, TramoDelLote::Sola);
    Hecho fin = terminar(s, r.ok(), TramoDelLote::Sola);
    if (!r) return r;
    return fin;
  });
  e.notas = tomar_notas_del_hilo();
  e.hecho = std::move(r);
}

// A statement of the batch's own; its failure's text is not needed.
bool en_punto(ConexionBd& s, const char* sql) {
  sqlite3* db = s.conexion.db();
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return true;
  // What the failure says of the file and the connection is noted still.
  paso(PasoDelLote::TextoDeFalla, TramoDelLote::Lote);
  (void)leer_error_sqlite(db, rc);
  return false;
}

// The answers of the writes that had not ended, thrown away with what was
// noted for them.
void olvidar(Lote lote) {
  for (Encargo* e : lote) {
    e->hecho.reset();
    e->notas = {};
  }
}

// Every write of the batch answers the same failure of its start, and
// what this thread noted for it.
void todas_fallan(Lote lote, const ErrorNegocio& error) {
  const NotasDelHilo notas = tomar_notas_del_hilo();
  for (Encargo* e : lote) {
    e->notas = notas;
    e->hecho = falla(error);
  }
}

// The batch in one transaction on the leader's session, a savepoint per
// write, each write's answer in its slot: true when those answers stand
// (its COMMIT is done, or its start failed for every write), false when the
// transaction was lost on the way or its COMMIT failed, and is rolled back.
bool compartida(ConexionBd& s, Lote lote) {
  if (Hecho inicio = utilizable(s, TramoDelLote::Lote); !inicio) {
    todas_fallan(lote, inicio.error());
    return true;
  }
  // Every write would have waited for the same lock.
  if (Hecho inicio = empezar(s, TramoDelLote::Lote); !inicio) {
    todas_fallan(lote, inicio.error());
    return true;
  }
  for (Encargo* e : lote) {
    bool perdida = !en_punto(s, "SAVEPOINT escritura_en_lote");
    if (!perdida) {
      Hecho r = correr(*e, s, TramoDelLote::Lote);
      e->notas = tomar_notas_del_hilo();
      // A failure that made SQLite roll the whole transaction back took the
      // writes before it too.
      perdida = sqlite3_get_autocommit(s.conexion.db()) != 0;
      if (!perdida && !r) perdida = !en_punto(s, "ROLLBACK TO escritura_en_lote");
      if (!perdida) perdida = !en_punto(s, "RELEASE escritura_en_lote");
      if (!perdida) e->hecho = std::move(r);
    }
    if (perdida) {
      (void)terminar(s, false, TramoDelLote::Lote);
      return false;
    }
  }
  if (terminar(s, true, TramoDelLote::Lote)) {
    ++g_lotes;
    return true;
  }
  return false;
}

// The batch on the leader's session; when its shared transaction is lost,
// each write again alone, in order. Each write's answer, and its notes, in
// its slot once it has ended; this thread is left with no notes. An answer
// thrown away for a retry takes its notes with it. What the steps throw
// leaves the slots of the writes that had not ended empty, and every
// session used without its transaction.
void escribir_lote(ConexionBd& s, Lote lote) {
  if (lote.size() == 1) return sola(*lote.front());
  bool respondidas = false;
  try {
    respondidas = sin_quedar_a_medias(s, [&] { return compartida(s, lote); });
  } catch (...) {
    olvidar(lote);
    throw;
  }
  if (respondidas) return;
  olvidar(lote);
  (void)tomar_notas_del_hilo();
  for (Encargo* e : lote) sola(*e);
}

const char* nombre_del_paso(PasoDelLote p) {
  switch (p) {
    case PasoDelLote::AbrirConexion: return "abrir_conexion";
    case PasoDelLote::Empezar: return "empezar";
    case PasoDelLote::Confirmar: return "confirmar";
    case PasoDelLote::Deshacer: return "deshacer";
    case PasoDelLote::TextoDeFalla: return "texto_de_falla";
  }
  return "?";
}

}  // namespace

Hecho escribir_en_lote(ConexionBd& sesion, const EscrituraEnLote& escribir) {
  Encargo yo{&escribir, &sesion, puro::tiempo::hora_fija_del_hilo(), std::nullopt, {}, false};
  Espera& f = espera_de(sesion.ruta.native());
  std::unique_lock l(f.m);
  f.encargos.push_back(&yo);
  while (!yo.respondida) {
    if (f.escribiendo) {
      f.cambio.wait(l);
      continue;
    }
    // This thread writes the waiting writes of its clock, in the order they
    // came. They stay in the line until they are answered, so that putting
    // back one that did not end asks nothing of memory.
    f.escribiendo = true;
    std::array<Encargo*, kTopeDelLote> tomadas;
    std::size_t n = 0;
    for (auto it = f.encargos.begin(); it != f.encargos.end() && n < kTopeDelLote; ++it)
      if ((*it)->hora == yo.hora) tomadas[n++] = *it;
    const Lote lote(tomadas.data(), n);
    l.unlock();
    NotasDelHilo propias = tomar_notas_del_hilo();
    // The writes that ended are answered and leave the line; the others
    // stay at its head for the next writer. The writer's turn ends.
    const auto responder = [&] {
      notas_del_hilo() = std::move(propias);
      l.lock();
      for (Encargo* e : lote) e->respondida = e->hecho.has_value();
      std::erase_if(f.encargos, [](const Encargo* e) { return e->respondida; });
      f.escribiendo = false;
      f.cambio.notify_all();
    };
    try {
      escribir_lote(sesion, lote);
    } catch (...) {
      // The batch's own bookkeeping failed (memory). Had every write gone
      // back, those it had committed would be stored twice; had none, they
      // would wait for ever for a writer gone. When this thread's own write
      // ended, what threw was the others' affair; otherwise it leaves the
      // line with the failure, also when the batch was full before it.
      responder();
      if (yo.respondida) break;
      std::erase(f.encargos, &yo);
      throw;
    }
    responder();
  }
  l.unlock();
  sumar_notas_del_hilo(std::move(yo.notas));
  return std::move(*yo.hecho);
}

std::uint64_t lotes_confirmados() { return g_lotes.load(); }

std::size_t escrituras_en_espera(const std::filesystem::path& ruta) {
  Espera& f = espera_de(ruta.native());
  std::lock_guard l(f.m);
  return f.encargos.size();
}

void FallasDelLote::fallar(PasoDelLote paso, TramoDelLote tramo, int veces, int desde) {
  std::lock_guard l(m_);
  reglas_.push_back({paso, tramo, veces, desde});
}

std::vector<std::string> FallasDelLote::diario() const {
  std::lock_guard l(m_);
  return diario_;
}

void FallasDelLote::en_paso(PasoDelLote paso, TramoDelLote tramo) {
  std::lock_guard l(m_);
  diario_.push_back(std::string(nombre_del_paso(paso)) + (tramo == TramoDelLote::Lote ? " lote" : " sola"));
  bool lanza = false;
  for (Regla& r : reglas_) {
    if (r.paso != paso || r.tramo != tramo) continue;
    const int vista = r.vistas++;
    if (vista >= r.desde && (r.veces < 0 || vista - r.desde < r.veces)) lanza = true;
  }
  if (!lanza) return;
  ++lanzadas_;
  throw std::bad_alloc();
}

int FallasDelLote::lanzadas() const {
  std::lock_guard l(m_);
  return lanzadas_;
}

UsarFallasDelLote::UsarFallasDelLote(FallasDelLote& fallas) { g_fallas.store(&fallas, std::memory_order_release); }

UsarFallasDelLote::~UsarFallasDelLote() { g_fallas.store(nullptr, std::memory_order_release); }

}  // namespace nucleo
