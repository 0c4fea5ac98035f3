#include "caja/py/recordadas.h"

#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "caja/py/sentencias.h"
#include "nucleo/sello_archivo.h"

namespace caja::py {
namespace {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::SelloArchivo;

// One statement's rows for one file, shared by every connection of its pool.
struct Recordada {
  const std::uint64_t archivo;
  const std::string sql;
  std::mutex m;
  std::condition_variable leida;
  bool leyendo = false;  // one call is reading the rows again
  std::optional<SelloArchivo> sello;
  std::vector<FilaPy> filas;
};

// A few statements of a few files: the least recently asked for goes first
// (a file's pool may be long gone; its stamps will never match again).
constexpr std::size_t kMaximo = 32;
std::mutex g_m;
std::list<std::shared_ptr<Recordada>> g_recordadas;  // the most recent first

std::shared_ptr<Recordada> recordada(std::uint64_t archivo, std::string_view sql) {
  std::lock_guard l(g_m);
  for (auto it = g_recordadas.begin(); it != g_recordadas.end(); ++it) {
    if ((*it)->archivo == archivo && (*it)->sql == sql) {
      g_recordadas.splice(g_recordadas.begin(), g_recordadas, it);
      return g_recordadas.front();
    }
  }
  g_recordadas.push_front(std::make_shared<Recordada>(archivo, std::string(sql)));
  if (g_recordadas.size() > kMaximo) g_recordadas.pop_back();  // a call still on it keeps it alive
  return g_recordadas.front();
}

}  // namespace

puro::Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_recordadas(const nucleo::Conexion& c,
                                                                        std::string_view sql) {
  const std::optional<SelloArchivo> ahora = nucleo::sello_del_archivo(c);
  if (!ahora) return consultar_todas_las_filas(c, sql, {});
  const std::shared_ptr<Recordada> r = recordada(ahora->archivo, sql);
  std::unique_lock l(r->m);
  for (;;) {
    if (r->sello && nucleo::vale_para(*r->sello, *ahora)) return r->filas;
    if (!r->leyendo) break;
    // Another call is reading them: its rows may do for this one too.
    r->leida.wait(l);
  }
  r->leyendo = true;
  l.unlock();
  // Whatever ends the reading, even a throw, lets the waiting polls go on:
  // left set, every later poll of this board would wait for ever.
  struct AlTerminar {
    Recordada& r;
    std::unique_lock<std::mutex>& l;
    ~AlTerminar() {
      if (!l.owns_lock()) l.lock();
      r.leyendo = false;
      l.unlock();
      r.leida.notify_all();
    }
  } al_terminar{*r, l};
  auto filas = consultar_todas_las_filas(c, sql, {});
  l.lock();
  // A slower reader with an older stamp never replaces newer rows.
  if (filas && (!r->sello || r->sello->vigia != ahora->vigia || r->sello->version <= ahora->version)) {
    r->sello = ahora;
    r->filas = *filas;
  }
  return filas;
}

}  // namespace caja::py
