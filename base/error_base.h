// The error of the layer that creates and recognises the business database,
// with the one Spanish message the user reads for each kind.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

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
  // A failure reported by SQLite: its extended result code (the low byte is
  // the primary code, SQLITE_NOTADB for instance) and its message.
  struct Sqlite {
    int codigo;
    std::string texto;
  };

  std::variant<SinTablaVersion, VersionDistinta, NoEsBase, ContratoIlegible, NoSePudoCrear,
               CreadaNoCoincide, Sqlite>
      caso;

  template <class T>
  const T* como() const {
    return std::get_if<T>(&caso);
  }
};

// The message shown to the user for the error.
std::string mostrar_error(const ErrorBase& error);

// The SQLite failure `codigo` seen on `conexion` (which may be null) as an
// ErrorBase::Sqlite, with SQLite's own message, or the code's generic text
// when the connection holds none.
ErrorBase error_sqlite(sqlite3* conexion, int codigo);

}  // namespace base
