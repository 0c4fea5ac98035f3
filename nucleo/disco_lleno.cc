#include "nucleo/disco_lleno.h"

#include <sqlite3.h>

#include <cerrno>
#include <utility>

#include "nucleo/notas_del_hilo.h"

namespace nucleo {

bool es_disco_lleno(sqlite3* db, int codigo) {
  if ((codigo & 0xFF) == SQLITE_FULL) return true;
  if ((codigo & 0xFF) != SQLITE_IOERR || db == nullptr) return false;
  // The system's error of the I/O call that failed: SQLite keeps it for
  // exactly this failure.
  const int numero = sqlite3_system_errno(db);
  return numero == ENOSPC || numero == EDQUOT;
}

void anotar_disco_lleno() { notas_del_hilo().disco_lleno = true; }

bool tomar_disco_lleno() { return std::exchange(notas_del_hilo().disco_lleno, false); }

}  // namespace nucleo
