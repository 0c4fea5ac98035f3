// Operations on inventory records that the catalogue shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Whether a word of a name counts when names are compared. Not a number
// ("12", "1.5", "2,25": decimal digits of any script, one optional "." or
// "," between two runs), not a number with a unit written after it in one
// to four lower-case ASCII letters ("500g", "1.5kg"), not a unit word
// (ml, cc, lt, kg, gr, un, lts, kgs, grs, uni, und, paq, pack) and not a
// single character. Every other word counts, the empty one included.
bool es_palabra_significativa(std::string_view palabra);

// The words of the text (split at runs of Python's white space) that count.
std::vector<std::string> palabras_significativas(std::string_view texto);

// Those words joined by one blank: the key under which two names compare.
std::string clave_significativa(std::string_view texto);

}  // namespace nucleo::ingredientes
