/*
 * Changes variables of the process environment while an object lives and puts back the earlier
 * state when it is destroyed. The temporary-folder class relies on member order: its folder is
 * built before TMPDIR points there, and TMPDIR is restored before the folder member is destroyed.
 */
#include "pruebas/entorno.h"

#include <cstdlib>
#include <thread>

namespace pruebas {

VariableDeEntorno::VariableDeEntorno(std::string nombre, std::optional<std::string> valor)
    : nombre_(std::move(nombre)) {
  // Copied before the change, since setenv may overwrite what getenv returned; a variable that was
  // unset stays none, distinct from an empty one.
  if (const char* v = std::getenv(nombre_.c_str())) antes_ = v;
  if (valor) {
    ::setenv(nombre_.c_str(), valor->c_str(), 1);
  } else {
    ::unsetenv(nombre_.c_str());
  }
}

VariableDeEntorno::~VariableDeEntorno() {
  if (antes_) {
    ::setenv(nombre_.c_str(), antes_->c_str(), 1);
  } else {
    ::unsetenv(nombre_.c_str());
  }
}

TemporalPropio::TemporalPropio() : tmpdir_("TMPDIR", carpeta_.ruta().string()) {}

std::size_t TemporalPropio::que_quedan(std::string_view prefijo, std::chrono::milliseconds plazo) const {
  const auto contar = [&] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(ruta())) n += e.path().filename().string().starts_with(prefijo);
    return n;
  };
  const auto hasta = std::chrono::steady_clock::now() + plazo;
  // Counted once before looking at the clock, so a zero `plazo` answers without sleeping.
  std::size_t n = contar();
  while (n > 0 && std::chrono::steady_clock::now() < hasta) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    n = contar();
  }
  return n;
}

}  // namespace pruebas
