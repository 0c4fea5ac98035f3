// A read that a screen repeats every few seconds, kept on its connection
// and given again while nothing it reads can have changed: a pooled
// connection then answers a poll that came after no commit from memory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace caja::py {

// What stamps the file as one connection sees it: the commits of other
// connections (PRAGMA data_version), the rows this connection changed
// (sqlite3_total_changes64), the schema (PRAGMA schema_version) and the
// connection's temporary schema, whose tables hide the file's of the same
// name. While all four read the same, nothing a statement reads can have
// changed.
struct SelloArchivo {
  int64_t version = 0;
  int64_t esquema = 0;
  int64_t esquema_temporal = 0;
  int64_t cambios = 0;
  friend bool operator==(const SelloArchivo&, const SelloArchivo&) = default;
};

puro::Resultado<SelloArchivo, nucleo::ErrorNegocio> sello_del_archivo(const nucleo::Conexion& c);

// Every row of `sql` (no parameters) as consultar_todas_las_filas reads
// them. The rows are kept on the connection with the file's stamp as it
// was just before they were read; while the stamp reads the same, the kept
// rows are the answer; otherwise the statement runs again.
// REQUIRES: `sql` is a constant of the program whose every cell comes from
// the file: what the clock gives ('now') is computed apart, on every call.
puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> consultar_recordadas(const nucleo::Conexion& c,
                                                                                        std::string_view sql);

}  // namespace caja::py
