// A failure of the SQLite layer as the statement code sees it: SQLite's
// result code and its text. Operations of the domain turn it into
// ErrorNegocio::Interno (ErrorNegocio has a constructor from it, so PROBAR
// carries it out of a function that returns ErrorNegocio); the few callers
// that must tell one failure from another look at the code first.
#pragma once

#include <string>

struct sqlite3;

namespace nucleo {

struct ErrorSqlite {
  // SQLite's extended result code; SQLITE_MISUSE for the statement layer's
  // own refusals (a second statement, a wrong number of parameters...).
  int codigo;
  std::string texto;

  friend bool operator==(const ErrorSqlite&, const ErrorSqlite&) = default;
};

// The connection's message for `codigo` when it has one, else SQLite's
// description of the code. `db` may be null. A connection that read that a
// file is damaged or not a database no longer folds its write-ahead log
// into the file when it closes.
ErrorSqlite leer_error_sqlite(sqlite3* db, int codigo);

// Whether a failure read on `db` through leer_error_sqlite was of a class
// that may leave the connection broken: I/O, corruption, a full disk, a
// file that is not a database, a misuse of SQLite. Such a connection is
// never pooled (nucleo/conexion.h).
bool conexion_sospechosa(sqlite3* db);

// Whether a result code (plain or extended) is of one of those classes.
bool deja_sospechosa(int codigo);

// Whether this thread read, through leer_error_sqlite, a failure saying a
// database file is damaged (SQLITE_CORRUPT) or no database at all
// (SQLITE_NOTADB) since the last call, which forgets it (a note among the
// thread's, nucleo/notas_del_hilo.h). The request
// dispatch asks after each request, so that a damaged database is looked
// into once rather than failing request after request.
bool tomar_dano_visto();

// Notes on this thread, as a damaged file read through leer_error_sqlite
// does, damage that SQLite reported otherwise: a copy of a live database
// whose integrity_check did not answer "ok".
void anotar_dano_visto();

// Whether a result code (plain or extended) says a file is damaged
// (SQLITE_CORRUPT) or no database at all (SQLITE_NOTADB): damage, as
// against a check that could not run (a lock, the disk, memory).
bool es_codigo_de_dano(int codigo);

// A refusal of the statement layer that SQLite itself never reported.
ErrorSqlite error_de_uso(std::string texto);

// Whether SQLite refused the statement on a constraint (UNIQUE, CHECK,
// NOT NULL, FOREIGN KEY...): its error class, never its text.
bool es_restriccion(const ErrorSqlite& e);

}  // namespace nucleo
