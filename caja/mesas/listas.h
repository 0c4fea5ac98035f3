// The restaurant's tables as a short text of numbers and ranges, "1-30" or
// "1-20,30", and the strict reading that checks and normalises it when the
// settings are saved.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja::mesas {

inline constexpr int kMesasMaximas = 500;

// The normalised list ("1 - 30 , 40" gives "1-30,40", "007" gives "7"), or
// none when the text is blank (no list). Items are kept in their order,
// neither sorted, merged nor deduplicated. Refusals are Valor: a value that
// is not a text, an item that is neither a number nor a range, a range that
// does not go upward from 1, more than 500 tables in all.
puro::Resultado<std::optional<std::string>, nucleo::ErrorNegocio> validar_mesas_del_local(const puro::ValorPy& valor);

// The set of table names a stored list declares, for the boards, the search
// and the pages; never fails. Items are comma-separated and stripped; "a-b"
// (either order) gives every number between as plain decimal text, a single
// number stays as written ("07"); anything else is skipped. A range of more
// than 500 numbers is skipped, and the expansion stops before the item that
// would take the count past 500 tables: lists written elsewhere than through
// validar_mesas_del_local can hold any range. None when nothing is declared.
std::optional<std::set<std::string>> expandir_lista_mesas(const std::optional<std::string_view>& texto);

// The text by which the search and the boards compare tables: a text of
// digits as the plain decimal of its value ("0012" gives "12", "0" stays
// "0"); anything else as it is ("", "LLEVAR", "12b").
std::string normalizar_numero_mesa(std::string_view texto);

// True for an account without table, or for a table whose str() text is not
// in the list (compared exactly: "7" is outside a list holding "07").
bool sesion_fuera_de_lista(const nucleo::FilaPy& fila_sesion, const std::set<std::string>& lista);

}  // namespace caja::mesas
