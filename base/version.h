// The schema version this program serves, and how a database's own version
// is read and judged.
#pragma once

#include <cstdint>

#include "base/error_base.h"
#include "puro/resultado.h"

struct sqlite3;

namespace base::version {

// The one schema version the program serves: it neither updates an older
// database nor opens a newer one. "--mostrar-esquema" prints it.
inline constexpr std::int64_t VERSION_ESQUEMA = 115;

// The highest version recorded in schema_version, 0 when the table is empty.
// Only reads: the connection may be read-only or inside a transaction, and
// stays the caller's. Errors: SinTablaVersion when the table is missing,
// Sqlite for any other failure (a value that is not an integer included).
puro::Resultado<std::int64_t, ErrorBase> leer_version_esquema(sqlite3* conexion);

// VERSION_ESQUEMA when `version` is the one served; NoEsBase for 0 (no
// version recorded) and VersionDistinta for any other value.
puro::Resultado<std::int64_t, ErrorBase> comprobar_version(std::int64_t version);

}  // namespace base::version
