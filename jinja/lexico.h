// Splitting a template's text into tokens (internal to the engine).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "jinja/error.h"
#include "jinja/valor.h"

namespace jinja::lexico {

enum class Clase : std::uint8_t {
  Datos,           // text outside tags, already trimmed where a "-" asked for it
  AbreVariable,    // {{
  CierraVariable,  // }}
  AbreBloque,      // {%
  CierraBloque,    // %}
  Nombre,
  Texto,     // a string literal, escapes decoded
  Entero,
  Flotante,
  Operador,  // == != < > ( ) [ ] , . | =
  Fin,
};

struct Token {
  Clase clase = Clase::Fin;
  std::string texto;  // data, name, decoded string or operator
  Entero entero = 0;
  double flotante = 0;
  std::size_t linea = 1;
};

// The tokens of a template, ending with one Fin token. Line ends are unified
// to "\n" first and one trailing line end is dropped, as Jinja2 does by
// default. Fails with a syntax error carrying the line (no template name).
Resultado<std::vector<Token>> tokenizar(std::string_view fuente);

// How a token is named in syntax errors: "'endif'", "end of print statement".
std::string describir(const Token& t);

}  // namespace jinja::lexico
