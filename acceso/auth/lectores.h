// Readers that turn fields of a request body into checked values the way
// the earlier edition did: Python's truth test, its str.strip(), its
// exception texts (AttributeError and TypeError are Interno, as uncaught
// exceptions were). No database access.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acceso/auth/error_auth.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace acceso::auth {

template <class T>
using ResAuth = puro::Resultado<T, ErrorAuth>;

// The five roles in the order refusals list them.
inline constexpr std::array<std::string_view, 5> kRoles = {"mozo", "cajero", "admin", "produccion", "gerencia"};

bool es_rol(std::string_view texto);

// Python's bool() of a value.
bool es_verdadero(const puro::ValorPy& v);

// (v or '').strip(): the empty text for a false value, a string without
// Python's white space at its ends, Interno "AttributeError: ..." otherwise.
ResAuth<std::string> leer_texto(const puro::ValorPy& v);

// A role list: a string is one role, a list its items, a dict its keys, a
// false value none; each item read by leer_texto, empty ones and repeats
// dropped, sorted by bytes, every role one of the five ("Rol inválido: ...",
// the first bad one in sorted order), and never empty ("Falta el rol").
ResAuth<std::vector<std::string>> leer_roles(const puro::ValorPy& v);

// The tables a waiter serves, normalised: null or a blank text is none
// (NULL); comma-separated pieces, each a number kept as written or a range
// "a-b" written with its numbers without leading zeros and in ascending
// order; pieces joined with "," in their order. Any non-text value fails
// with the AttributeError text, a bad piece with its own refusal.
ResAuth<std::optional<std::string>> normalizar_mesas(const puro::ValorPy& v);

// A cell as answers carry it: integers and texts as they are (bad UTF-8
// replaced), blobs as lower-case hexadecimal, NULL and REAL as null.
nucleo::ValorRespuesta celda_a_json(const nucleo::ValorSql& celda);

}  // namespace acceso::auth
