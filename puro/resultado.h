// The one result type of the system: an operation returns either its value
// or an error value. Nothing is thrown across a module boundary.
#pragma once

#include <concepts>
#include <type_traits>
#include <utility>
#include <variant>

namespace puro {

// Wraps an error so that it converts into any Resultado whose error type can
// be built from it (also when value and error have the same type).
template <class E>
struct Falla {
  E error;
};

template <class E>
Falla<std::decay_t<E>> falla(E&& e) {
  return Falla<std::decay_t<E>>{std::forward<E>(e)};
}

// The value of an operation that succeeds without producing anything.
struct Nada {
  friend bool operator==(Nada, Nada) { return true; }
};

template <class T, class E>
class [[nodiscard]] Resultado {
 public:
  using Valor = T;
  using Error = E;

  Resultado()
    requires std::is_same_v<T, Nada>
      : v_(std::in_place_index<0>) {}

  template <class U = T>
    requires std::constructible_from<T, U&&> &&
             (!std::is_same_v<std::remove_cvref_t<U>, Resultado>)
  Resultado(U&& valor) : v_(std::in_place_index<0>, std::forward<U>(valor)) {}

  template <class G>
    requires std::constructible_from<E, G&&>
  Resultado(Falla<G>&& f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  template <class G>
    requires std::constructible_from<E, const G&>
  Resultado(const Falla<G>& f) : v_(std::in_place_index<1>, f.error) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // REQUIRES: ok() for valor(), !ok() for error().
  T& valor() & { return *std::get_if<0>(&v_); }
  const T& valor() const& { return *std::get_if<0>(&v_); }
  T&& valor() && { return std::move(*std::get_if<0>(&v_)); }
  E& error() & { return *std::get_if<1>(&v_); }
  const E& error() const& { return *std::get_if<1>(&v_); }
  E&& error() && { return std::move(*std::get_if<1>(&v_)); }

  T& operator*() & { return valor(); }
  const T& operator*() const& { return valor(); }
  T&& operator*() && { return std::move(*this).valor(); }
  T* operator->() { return &valor(); }
  const T* operator->() const { return &valor(); }

  template <class U>
  T valor_o(U&& otro) const& {
    return ok() ? valor() : static_cast<T>(std::forward<U>(otro));
  }

 private:
  std::variant<T, E> v_;
};

template <class E>
using ResultadoNada = Resultado<Nada, E>;

}  // namespace puro

// PROBAR(expr): evaluates a Resultado; on failure returns its error from the
// enclosing function (converted to that function's error type), otherwise
// yields the value. Uses a GNU statement expression, which g++ accepts in
// every language mode.
#define PROBAR(...)                                                  \
  __extension__({                                                    \
    auto&& probar_r_ = (__VA_ARGS__);                                \
    if (!probar_r_.ok()) return ::puro::falla(std::move(probar_r_).error()); \
    std::move(probar_r_).valor();                                    \
  })
