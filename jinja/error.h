// Errors of the template engine and its own result type. The engine depends
// on nothing else of the system, so it carries these instead of the shared
// ones; whoever embeds it translates at the boundary.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace jinja {

enum class TipoError {
  PlantillaNoEncontrada,  // "template not found"
  Sintaxis,               // "syntax error": the text does not parse
  OperacionInvalida,      // "invalid operation"
  FaltaArgumento,         // "missing argument"
  DemasiadosArgumentos,   // "too many arguments", also a keyword nobody takes
  ValorIndefinido,        // "undefined value": used where only a real value will do
};

// The kind's English name as it appears in messages ("syntax error").
std::string_view nombre_tipo(TipoError tipo);

struct Error {
  TipoError tipo = TipoError::OperacionInvalida;
  std::string detalle;
  // Where it happened, when known: the template's name and its line (from 1).
  std::string plantilla;
  std::size_t linea = 0;
  // The reason underneath, when another layer gave one ("number out of range").
  std::string causa;

  // "{kind}: {detail} (in {template}:{line})", the location only when known.
  std::string texto() const;
};

inline Error error(TipoError tipo, std::string detalle) { return Error{tipo, std::move(detalle), {}, 0, {}}; }

// Either a value or an Error.
template <class T>
class [[nodiscard]] Resultado {
 public:
  Resultado(T valor) : v_(std::in_place_index<0>, std::move(valor)) {}
  Resultado(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // REQUIRES: ok() for valor(), !ok() for error().
  T& valor() & { return *std::get_if<0>(&v_); }
  const T& valor() const& { return *std::get_if<0>(&v_); }
  T&& valor() && { return std::move(*std::get_if<0>(&v_)); }
  Error& error() & { return *std::get_if<1>(&v_); }
  const Error& error() const& { return *std::get_if<1>(&v_); }
  Error&& error() && { return std::move(*std::get_if<1>(&v_)); }

  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace jinja
