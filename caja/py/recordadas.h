// A read that a screen repeats every few seconds, kept on its connection
// and given again while nothing it reads can have changed: a pooled
// connection then answers a poll that came after no commit from memory.
#pragma once

#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace caja::py {

// Every row of `sql` (no parameters) as consultar_todas_las_filas reads
// them. The rows are kept on the connection with what stamps the file as
// it was just before they were read: the commits of other connections
// (PRAGMA data_version), the rows this connection changed
// (sqlite3_total_changes64) and the schema (PRAGMA schema_version). While
// all three read the same, the kept rows are the answer; otherwise the
// statement runs again.
// REQUIRES: `sql` is a constant of the program whose every cell comes from
// the file: what the clock gives ('now') is computed apart, on every call.
puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> consultar_recordadas(const nucleo::Conexion& c,
                                                                                        std::string_view sql);

}  // namespace caja::py
