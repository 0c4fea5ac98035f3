// The error of the layer that creates and recognises the business database,
// with the one Spanish message the user reads for each kind.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "nucleo/error_sqlite.h"

struct sqlite3;

namespace base {

struct ErrorBase {
  // The database has no table schema_version; holds SQLite's message.
  struct SinTablaVersion {
    std::string texto;
  };
  // The database is of another schema version than the one served.
  struct VersionDistinta {
    std::int64_t encontrada;
    std::int64_t esperada;
  };
  // The file is not a database of this system; holds the reason.
  struct NoEsBase {
    std::string texto;
  };
  // SQLite cannot read the whole database: it is damaged; holds SQLite's
  // reason.
  struct Danada {
    std::string texto;
  };
  // The built-in schema contract cannot be read; holds the reason.
  struct ContratoIlegible {
    std::string texto;
  };
  // A new database could not be made (nothing was left behind).
  struct NoSePudoCrear {
    std::string texto;
  };
  // A database just made does not pass the check; holds that check's message.
  struct CreadaNoCoincide {
    std::string texto;
  };
  // A failure reported by the SQLite layer (its extended result code, whose
  // low byte is the primary one such as SQLITE_NOTADB, and its text).
  using Sqlite = nucleo::ErrorSqlite;

  std::variant<SinTablaVersion, VersionDistinta, NoEsBase, Danada, ContratoIlegible, NoSePudoCrear,
               CreadaNoCoincide, Sqlite>
      caso;

  template <class T>
  const T* como() const {
    return std::get_if<T>(&caso);
  }
};

// The message shown to the user for the error.
std::string mostrar_error(const ErrorBase& error);

// The SQLite failure `codigo` seen on `conexion` (which may be null), as
// nucleo::leer_error_sqlite reads it.
ErrorBase error_sqlite(sqlite3* conexion, int codigo);

}  // namespace base
