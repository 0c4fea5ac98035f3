// How the process's allocator keeps memory it was given back. Answers of a
// few hundred KB to a few MB (the customers' menu, the reports, a kitchen
// board nobody clears) are built and freed on the pool's threads many times
// a second; left to itself glibc hands the freed top of a thread's heap back
// to the kernel once it passes about twice the largest block mapped so far,
// and maps every larger block afresh, so each such answer faulted all its
// pages in again and unmapped them (a fifth of the menu's time).
//
// Left to itself glibc also gives threads up to eight heaps per processor,
// each holding the high-water mark of the largest answers built on it, and
// free memory inside a heap, below its top, goes back only when asked for:
// the process's size followed the largest answers it ever built, times the
// heaps, and never came down while the server idled. So the heaps are
// bounded, and their free memory is asked back when the server goes quiet
// and, on a server that never does, every few minutes.
#pragma once

#include <chrono>
#include <cstdint>

namespace plataforma::memoria {

// The heaps the allocator keeps at most, the main one included, per
// processor. glibc gives up to eight per processor, one to each thread that
// first allocates while there are fewer: under load one per pool thread,
// each keeping up to 8 MB free at its top (below) and the high-water mark of
// the answers built on it. Threads that share a heap take turns at its lock
// for every block their own small cache cannot give, and an answer is built
// of many: with four heaps in all, sixteen clients of the menu at once got a
// quarter of the answers, the threads switching fifty times as often. Two
// per processor cover the threads that can run at once (the I/O threads,
// one per two processors, and as many of the pool's as there are
// processors) with room for chance.
inline constexpr int kMontonesPorProcesador = 2;

// Blocks under 4 MB come from the heaps, each heap keeps up to 8 MB free at
// its top before it gives pages back (at most that much idle memory per
// heap, for answers that no longer touch the kernel), and there are at most
// kMontonesPorProcesador heaps per processor. Called once at start-up,
// before any thread starts: glibc reads the bound once, when threads first
// want heaps of their own. Without glibc it does nothing.
void retener_montones();

// Work under way: a stage of a request on the blocking pool. While one is
// alive no free memory is handed back (devolver_en_reposo waits for it).
class EnObra {
 public:
  EnObra();
  ~EnObra();
  EnObra(const EnObra&) = delete;
  EnObra& operator=(const EnObra&) = delete;
};

// The server went quiet (its files' idle connections were just closed):
// the free memory of every heap goes back to the system, now when no work
// is under way, else when the last work under way ends, on that thread.
// Calls made before that hand it back once. Handing back walks every heap,
// taking each one's lock in turn: work that starts meanwhile only waits for
// the heap it allocates from.
void devolver_en_reposo();

// How long a server that never goes quiet keeps its free memory at most: a
// station screen left open reads its board every few seconds all night, so
// the files never rest. When a work ends with no other under way and this
// long has passed since the last hand-back, the memory goes back then, on
// that thread. Once in so long, the pages a heap gave back fault in again
// when it next uses them.
inline constexpr std::chrono::minutes kPlazoEntreDevoluciones{5};
// Another length of that wait, for tests.
void fijar_plazo_entre_devoluciones(std::chrono::milliseconds plazo);

// How many times free memory was handed back (for tests).
std::uint64_t devoluciones();

}  // namespace plataforma::memoria
