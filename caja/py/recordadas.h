// A read that the screens repeat every few seconds, kept once for every
// connection of the file's pool and given again while nothing was committed
// to the file: a poll after no commit answers from memory, and after a
// commit one poll reads again while the others wait for its rows.
#pragma once

#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace caja::py {

// Every row of `sql` (no parameters) as consultar_todas_las_filas reads
// them. The rows are kept for the file with the stamp of its committed
// content taken just before they were read (nucleo::sello_del_archivo);
// a call whose own stamp, taken when it starts, is not newer than that is
// answered from them. So an answer never misses a commit that ended before
// the call began, on any connection of any process. Without a stamp (a
// connection of no pool, or inside a transaction, which may see what it has
// not committed) the statement runs on `c`, and nothing is kept.
// REQUIRES: `sql` is a constant of the program whose every cell comes from
// the file: what the clock gives ('now') is computed apart, on every call.
puro::Resultado<std::vector<nucleo::FilaPy>, nucleo::ErrorNegocio> consultar_recordadas(const nucleo::Conexion& c,
                                                                                        std::string_view sql);

}  // namespace caja::py
