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

// Whether this thread met damage since the last call, which forgets it (a
// note among the thread's, nucleo/notas_del_hilo.h): a failure read through
// leer_error_sqlite that es_encuentro_con_dano names, a write that the
// protection of a file already found damaged refused (never one refused by
// a file read-only on disk), or a connection opened to such a file
// (nucleo/solo_lectura.h), whose reads show the main file without its log.
// The request dispatch asks after each request, so that a damaged database
// is looked into once rather than failing request after request, and the
// request answers as the verdict leads rather than with what it read.
bool tomar_dano_visto();

// Whether this thread met damage since the last tomar_dano_visto, which it
// leaves as it is: what the request read then decides nothing that outlives
// its answer (a count of the login or request-rate limiters).
bool hay_dano_visto();

// Notes on this thread, as a damaged file read through leer_error_sqlite
// does, damage that SQLite reported otherwise: a copy of a live database
// whose integrity_check did not answer "ok".
void anotar_dano_visto();

// Whether a result code (plain or extended) says a file is damaged
// (SQLITE_CORRUPT) or no database at all (SQLITE_NOTADB): damage, as
// against a check that could not run (a lock, the disk, memory).
bool es_codigo_de_dano(int codigo);

// Whether a result code is a read cut short (SQLITE_IOERR_SHORT_READ). SQLite
// itself reads a database file cut short as zeros, so what reports it is a
// write-ahead log shorter than the index that serves it: a log cut under
// the running program. In the whole check of a live file, damage too.
bool es_lectura_corta(int codigo);

// Whether a failure met while serving leads to the whole check: damage
// (es_codigo_de_dano), a read cut short (es_lectura_corta), or a log whose
// index a reader cannot build (SQLITE_PROTOCOL, "locking protocol", which
// the start-up reads as a log SQLite cannot use).
bool es_encuentro_con_dano(int codigo);

// A refusal of the statement layer that SQLite itself never reported.
ErrorSqlite error_de_uso(std::string texto);

// Whether SQLite refused the statement on a constraint (UNIQUE, CHECK,
// NOT NULL, FOREIGN KEY...): its error class, never its text.
bool es_restriccion(const ErrorSqlite& e);

}  // namespace nucleo
