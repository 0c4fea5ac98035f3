#include "plataforma/memoria.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>  // defines __GLIBC__ under glibc
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plataforma::memoria {

namespace {

// Sequentially consistent throughout: a work that ends reads `pendiente`
// after lowering `en_obra`, and a quiet call reads `en_obra` after raising
// `pendiente`, so at least one of the two sees the other and the hand-back
// is never lost between them.
std::atomic<std::int64_t> en_obra{0};
std::atomic<bool> pendiente{false};
std::atomic<std::uint64_t> hechas{0};

using Reloj = std::chrono::steady_clock;
Reloj::rep ahora() { return Reloj::now().time_since_epoch().count(); }
// The last hand-back (the start, before the first), and how long a busy
// server goes without one.
std::atomic<Reloj::rep> ultima{ahora()};
std::atomic<Reloj::rep> plazo{std::chrono::duration_cast<Reloj::duration>(kPlazoEntreDevoluciones).count()};

// Hands the free memory back when it is asked for and no work is under way.
// Whoever takes the request and then finds work under way gives it back for
// that work's end; and looks once more, since that end may have come before
// the request was back.
void devolver_si_toca() {
  while (pendiente.exchange(false)) {
    if (en_obra.load() != 0) {
      pendiente.store(true);
      if (en_obra.load() != 0) return;
      continue;
    }
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    ultima.store(ahora());
    hechas.fetch_add(1);
    return;
  }
}

}  // namespace

void retener_montones() {
#if defined(__GLIBC__)
  constexpr int kBloqueMapeado = 4 << 20;
  constexpr int kTopeRetenido = 8 << 20;
  mallopt(M_MMAP_THRESHOLD, kBloqueMapeado);
  mallopt(M_TRIM_THRESHOLD, kTopeRetenido);
  const int procesadores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  mallopt(M_ARENA_MAX, kMontonesPorProcesador * procesadores);
#endif
}

EnObra::EnObra() { en_obra.fetch_add(1); }

EnObra::~EnObra() {
  if (en_obra.fetch_sub(1) != 1) return;
  if (!pendiente.load()) {
    // No quiet asked for: only the time since the last hand-back may ask,
    // and one thread alone takes each turn.
    Reloj::rep antes = ultima.load();
    const Reloj::rep hoy = ahora();
    if (hoy - antes < plazo.load() || !ultima.compare_exchange_strong(antes, hoy)) return;
    pendiente.store(true);
  }
  devolver_si_toca();
}

void devolver_en_reposo() {
  pendiente.store(true);
  if (en_obra.load() == 0) devolver_si_toca();
}

void fijar_plazo_entre_devoluciones(std::chrono::milliseconds p) {
  plazo.store(std::chrono::duration_cast<Reloj::duration>(p).count());
}

std::uint64_t devoluciones() { return hechas.load(); }

}  // namespace plataforma::memoria
