// The small Python idioms of the cash desk's handlers: int() of a text,
// str() and repr() of a request value, truthiness, == with an integer and
// Python's white-space clean-up of names and tax numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "nucleo/error_negocio.h"
#include "puro/entero.h"
#include "puro/valor_py.h"

namespace caja::py {

// Python's int(text) in base 10; nothing where Python would raise.
std::optional<puro::Entero> int_desde_texto(std::string_view texto);
// Valor "invalid literal for int() with base 10: " + repr of the text.
nucleo::ErrorNegocio error_int_base_10(std::string_view texto);
// n = n * 10 + d for every character, d its Unicode digit value (0 for a
// character that is not a decimal digit).
puro::Entero digitos_a_entero_grande(std::string_view texto);

// repr(x), or "<repr>" when it cannot be produced.
std::string repr_o_marcador(const puro::ValorPy& v);
// str(x), or "<str>" when it cannot be produced.
std::string str_o_marcador(const puro::ValorPy& v);

bool valor_py_verdadero(const puro::ValorPy& v);
bool valor_py_igual_a_entero(const puro::ValorPy& v, int64_t n);

// str.strip(), " ".join(s.split()) and "".join(s.split()) with Python's
// white space.
std::string quitar_blancos_extremos(std::string_view texto);
std::string unir_palabras(std::string_view texto);
std::string quitar_espacios(std::string_view texto);

}  // namespace caja::py
