// Python's operations on request values, with Python's results and error
// texts: d.get(k), bool(x), x == n, int(x), [int(v) for v in (x or [])],
// x.strip(), (x or '').strip(), str(x) and repr(x).
//
// Errors follow Python's exception classes: ValueError is Valor (the user
// sees the text), TypeError and AttributeError are Interno with the class
// name in front, OverflowError is FueraDeRango.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace nucleo::py {

using puro::DictPy;
using puro::Entero;
using puro::EntradaPy;
using puro::ListaPy;
using puro::ValorPy;

template <class T>
using Res = puro::Resultado<T, ErrorNegocio>;

// A view of the value under the key; null when v is not a Dict or lacks it.
const ValorPy* obtener(const ValorPy& v, std::string_view clave);
// d.get(k): a copy, None when missing (a stored None looks the same).
ValorPy obtener_copia(const ValorPy& v, std::string_view clave);
// A copy, or nothing when the key is absent (a stored None is kept apart).
std::optional<ValorPy> dict_get_clon(const DictPy& d, std::string_view clave);

bool es_verdadero(const ValorPy& v);
// Python's x == n (1.0 == 1 and True == 1 hold; '1' == 1 does not).
bool igual_a_entero(const ValorPy& v, int64_t n);
// Same kind and equal payloads (see ValorPy's ==).
bool son_iguales(const ValorPy& a, const ValorPy& b);

// Python's int(x).
Res<Entero> int_de_valor(const ValorPy& v);
// int(x) where only a 64-bit result is of use: the same errors, and
// FueraDeRango for a value outside 64 bits, settled without building a
// huge integer from a long text.
Res<int64_t> int_de_valor_i64(const ValorPy& v);
// Python's int() of a text in base 10 (white space stripped, one sign,
// single "_" between digits, Unicode decimal digits); nothing when Python
// would raise. No limit on the number of digits.
std::optional<Entero> int_de_texto(std::string_view texto);
// Valor "invalid literal for int() with base 10: " + repr of the value.
ErrorNegocio error_literal_int(const ValorPy& v);

Res<int64_t> entero_a_i64(const Entero& n);

// list(x or []): a list's elements, a dict's keys, a text's characters;
// "TypeError: '{type}' object is not iterable" for a true bool or number.
Res<std::vector<ValorPy>> elementos_de(const ValorPy& v);
// [int(v) for v in (x or [])].
Res<std::vector<Entero>> lista_de(const ValorPy& v);

// x.strip().
Res<std::string> strip_texto(const ValorPy& v);
// (x or '').strip(); null reads as None.
Res<std::string> texto_limpio(const ValorPy* v);

// repr(x); for an integer beyond 4300 digits "<" + the error's diagnostic
// form + ">".
std::string repr_o_error(const ValorPy& v);
// str(x), with the same fallback.
std::string texto_de_valor(const ValorPy& v);

ValorPy copiar_valor(const ValorPy& v);

}  // namespace nucleo::py
