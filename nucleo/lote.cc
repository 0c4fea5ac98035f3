#include "nucleo/lote.h"

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
  std::optional<Hecho> resultado;
  // What the batch's thread noted for this write; set before `resultado`.
  NotasDelHilo notas;
};

// The writes of one file waiting for a writer, and whether one is at work.
struct Espera {
  std::mutex m;
  std::condition_variable cambio;
  std::deque<Encargo*> encargos;
  bool escribiendo = false;
  std::size_t en_curso = 0;  // the writes of the batch at work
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

// Ends the write transaction of a session that stays open: COMMIT or
// ROLLBACK; a connection whose COMMIT or ROLLBACK failed is discarded, as
// cerrar_conexion does.
Hecho terminar(ConexionBd& s, bool exito) {
  if (!s.en_escritura) return Nada{};
  s.en_escritura = false;
  auto fin = s.conexion.ejecutar(exito ? Conexion::Transaccion::Commit : Conexion::Transaccion::Rollback);
  if (fin) return Nada{};
  s.conexion.descartar();
  return falla(ErrorNegocio(std::move(fin).error()));
}

// A session that can write again: one whose connection was discarded gets
// a new one.
Hecho utilizable(ConexionBd& s) {
  if (s.conexion.db() != nullptr) return Nada{};
  s = PROBAR(abrir_conexion(s.ruta));
  return Nada{};
}

// A write run by the batch's thread, often another thread's: what it
// throws is its own failure, so that the batch ends and the file's writers
// are not left waiting for a writer that is gone.
Hecho correr(const Encargo& e, ConexionBd& s) {
  try {
    return (*e.escribir)(s, e.propia == &s);
  } catch (const std::exception& x) {
    return falla(ErrorNegocio::Interno(x.what()));
  } catch (...) {
    return falla(ErrorNegocio::Interno("falla desconocida"));
  }
}

// One write in a transaction of its own, on its own session; what this
// thread notes on the way goes into the write's slot.
Hecho sola(Encargo& e) {
  const auto escribir = [&]() -> Hecho {
    ConexionBd& s = *e.propia;
    PROBAR(utilizable(s));
    PROBAR(iniciar_escritura(s));
    Hecho r = correr(e, s);
    Hecho fin = terminar(s, r.ok());
    if (!r) return r;
    return fin;
  };
  Hecho r = escribir();
  e.notas = tomar_notas_del_hilo();
  return r;
}

Hecho en_punto(Conexion& c, const char* sql) {
  auto r = c.ejecutar_lote(sql);
  if (!r) return falla(ErrorNegocio(std::move(r).error()));
  return Nada{};
}

// Every write of the batch answers the same failure of its start, and
// what this thread noted for it.
std::vector<Hecho> todas_fallan(const std::vector<Encargo*>& lote, const ErrorNegocio& error) {
  const NotasDelHilo notas = tomar_notas_del_hilo();
  for (Encargo* e : lote) e->notas = notas;
  return std::vector<Hecho>(lote.size(), falla(error));
}

// The batch on the leader's session: a savepoint per write, one COMMIT;
// when the transaction is lost on the way, or its COMMIT fails, each write
// again alone, in order. The results in the batch's order, each write's
// notes in its slot; this thread is left with none. An answer thrown away
// for a retry takes its notes with it.
std::vector<Hecho> escribir_lote(ConexionBd& s, const std::vector<Encargo*>& lote) {
  std::vector<Hecho> hechos;
  hechos.reserve(lote.size());
  if (lote.size() == 1) {
    hechos.push_back(sola(*lote.front()));
    return hechos;
  }
  if (Hecho inicio = utilizable(s); !inicio) return todas_fallan(lote, inicio.error());
  // Every write would have waited for the same lock.
  if (auto inicio = iniciar_escritura(s); !inicio) return todas_fallan(lote, ErrorNegocio(inicio.error()));
  bool perdida = false;
  for (Encargo* e : lote) {
    Conexion& c = s.conexion;
    if (!en_punto(c, "SAVEPOINT escritura_en_lote")) {
      perdida = true;
      break;
    }
    Hecho r = correr(*e, s);
    e->notas = tomar_notas_del_hilo();
    // A failure that made SQLite roll the whole transaction back took the
    // writes before it too.
    perdida = sqlite3_get_autocommit(c.db()) != 0;
    if (!perdida && !r) perdida = !en_punto(c, "ROLLBACK TO escritura_en_lote");
    if (!perdida) perdida = !en_punto(c, "RELEASE escritura_en_lote");
    if (perdida) break;
    hechos.push_back(std::move(r));
  }
  if (!perdida && terminar(s, true)) {
    ++g_lotes;
    return hechos;
  }
  (void)terminar(s, false);
  (void)tomar_notas_del_hilo();
  hechos.clear();
  for (Encargo* e : lote) hechos.push_back(sola(*e));
  return hechos;
}

}  // namespace

Hecho escribir_en_lote(ConexionBd& sesion, const EscrituraEnLote& escribir) {
  Encargo yo{&escribir, &sesion, puro::tiempo::hora_fija_del_hilo(), std::nullopt, {}};
  Espera& f = espera_de(sesion.ruta.native());
  std::unique_lock l(f.m);
  f.encargos.push_back(&yo);
  // The writer's turn ends (under the lock): the line may choose another.
  const auto soltar = [&f] {
    f.en_curso = 0;
    f.escribiendo = false;
    f.cambio.notify_all();
  };
  while (!yo.resultado) {
    if (f.escribiendo) {
      f.cambio.wait(l);
      continue;
    }
    // This thread writes the waiting writes of its clock, in the order they came.
    f.escribiendo = true;
    std::vector<Encargo*> lote;
    for (auto it = f.encargos.begin(); it != f.encargos.end() && lote.size() < kTopeDelLote;) {
      if ((*it)->hora == yo.hora) {
        lote.push_back(*it);
        it = f.encargos.erase(it);
      } else {
        ++it;
      }
    }
    f.en_curso = lote.size();
    l.unlock();
    NotasDelHilo propias = tomar_notas_del_hilo();
    std::vector<Hecho> hechos;
    try {
      hechos = escribir_lote(sesion, lote);
    } catch (...) {
      // The batch's own bookkeeping failed (memory): its writes go back to
      // the head of the line for the next writer, this one answers the
      // failure; otherwise they would wait for ever for a writer gone. This
      // thread's own write leaves with it, also when the batch was full
      // before it and it was still in the line.
      l.lock();
      std::erase(f.encargos, &yo);
      for (auto it = lote.rbegin(); it != lote.rend(); ++it)
        if (*it != &yo) f.encargos.push_front(*it);
      soltar();
      l.unlock();
      notas_del_hilo() = std::move(propias);
      throw;
    }
    notas_del_hilo() = std::move(propias);
    l.lock();
    for (std::size_t i = 0; i < lote.size(); ++i) lote[i]->resultado = std::move(hechos[i]);
    soltar();
  }
  l.unlock();
  sumar_notas_del_hilo(std::move(yo.notas));
  return std::move(*yo.resultado);
}

std::uint64_t lotes_confirmados() { return g_lotes.load(); }

std::size_t escrituras_en_espera(const std::filesystem::path& ruta) {
  Espera& f = espera_de(ruta.native());
  std::lock_guard l(f.m);
  return f.encargos.size() + f.en_curso;
}

}  // namespace nucleo
