// A full disk told apart from the other internal failures: a write that
// fails because there is no room left is something the owner can fix at
// once, and the screens say so instead of "Internal Server Error".
//
// The SQLite layer (nucleo::leer_error_sqlite) notes every failure that met
// a full disk on the thread that met it, among the thread's notes
// (nucleo/notas_del_hilo.h); the dispatch takes the note when it answers the
// request that thread was working on. A write that another thread ran for
// the request, in a batch, hands its note back with its result.
#pragma once

struct sqlite3;

namespace nucleo {

// Whether the failure of `codigo` (extended) read on `db` is the disk being
// full: SQLITE_FULL, or an I/O failure whose system error is ENOSPC or
// EDQUOT. `db` may be null.
bool es_disco_lleno(sqlite3* db, int codigo);

void anotar_disco_lleno();
// Whether a failure of this thread met a full disk since the last call;
// the note is cleared.
bool tomar_disco_lleno();

}  // namespace nucleo
