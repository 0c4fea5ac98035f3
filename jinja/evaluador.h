// Rendering a compiled template (internal to the engine).
#pragma once

#include <string>

#include "jinja/entorno.h"
#include "jinja/error.h"
#include "jinja/sintaxis.h"
#include "jinja/valor.h"

namespace jinja::evaluador {

// A registered global function as a value templates can call.
class FuncionRegistrada : public Objeto {
 public:
  FuncionRegistrada(std::string nombre, Funcion funcion) : nombre_(std::move(nombre)), funcion_(std::move(funcion)) {}
  std::string texto() const override { return "<function " + nombre_ + ">"; }
  std::string_view nombre_tipo() const override { return "function"; }
  const Funcion& funcion() const { return funcion_; }

 private:
  std::string nombre_;
  Funcion funcion_;
};

// Renders `plantilla` (and the parents it extends) with a context map.
// Every error carries the template and line where it happened; recursion
// through macros, includes and parents is bounded and ends in an error.
Resultado<std::string> renderizar(const Entorno& entorno, const Plantilla& plantilla, const Valor& contexto);

}  // namespace jinja::evaluador
