#include "pruebas/entorno.h"

#include <cstdlib>

namespace pruebas {

VariableDeEntorno::VariableDeEntorno(std::string nombre, std::optional<std::string> valor)
    : nombre_(std::move(nombre)) {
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

}  // namespace pruebas
