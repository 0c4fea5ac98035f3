#include "nucleo/reloj.h"

#include <sqlite3.h>

#include <mutex>

#include "nucleo/solo_lectura.h"

namespace nucleo {

namespace {

sqlite3_vfs g_vfs;
sqlite3_vfs* g_base = nullptr;

// Milliseconds of the Julian day number at 1970-01-01 00:00:00 UTC.
constexpr sqlite3_int64 kJulianoEnEpocaMs = 210866760000000;

bool fija_en_ms(sqlite3_int64* ms) {
  auto fija = puro::tiempo::hora_fija_del_hilo();
  if (!fija) return false;
  *ms = kJulianoEnEpocaMs + puro::tiempo::segundos_desde_epoca(*fija) * 1000 + fija->nanos / 1000000;
  return true;
}

int hora_ms(sqlite3_vfs*, sqlite3_int64* ms) {
  if (fija_en_ms(ms)) return SQLITE_OK;
  return g_base->xCurrentTimeInt64(g_base, ms);
}

int hora_dias(sqlite3_vfs*, double* dias) {
  sqlite3_int64 ms = 0;
  if (fija_en_ms(&ms)) {
    *dias = static_cast<double>(ms) / 86400000.0;
    return SQLITE_OK;
  }
  return g_base->xCurrentTime(g_base, dias);
}

}  // namespace

puro::tiempo::FechaHora ahora_utc() { return puro::tiempo::reloj_sistema().ahora(); }

const char* nombre_vfs_reloj() {
  static std::once_flag una_vez;
  static const char* nombre = nullptr;
  std::call_once(una_vez, [] {
    g_base = vfs_guardia();
    // The clock methods below need the version-2 layout of the base.
    if (g_base == nullptr || g_base->iVersion < 2 || g_base->xCurrentTimeInt64 == nullptr) return;
    // A copy keeps the guard's file methods and its private data, so files
    // opened through it are guarded as the default layer's are.
    g_vfs = *g_base;
    g_vfs.pNext = nullptr;
    g_vfs.zName = "velmora_reloj";
    g_vfs.xCurrentTime = hora_dias;
    g_vfs.xCurrentTimeInt64 = hora_ms;
    if (sqlite3_vfs_register(&g_vfs, 0) == SQLITE_OK) nombre = g_vfs.zName;
  });
  return nombre;
}

}  // namespace nucleo
