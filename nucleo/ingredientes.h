// Operations on inventory records that the catalogue shares.
#pragma once

#include <cstdint>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace nucleo::ingredientes {

// Takes the write lock when the session is not writing yet and runs
// `sql_borrar` with the id: true when it succeeds. When SQLite refuses it
// for a constraint (a row still refers to the record) the refused DELETE
// leaves nothing behind, `sql_archivar` runs instead and the answer is
// false. Any other failure, or a failing UPDATE, is Interno with SQLite's
// text. Both statements take the id as their only parameter.
puro::Resultado<bool, ErrorNegocio> borrar_o_archivar(ConexionBd& conexion, std::string_view sql_borrar,
                                                      std::string_view sql_archivar, int64_t id);

}  // namespace nucleo::ingredientes
