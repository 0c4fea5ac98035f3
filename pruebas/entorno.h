// Environment variables set (or removed) for the length of a test.
#pragma once

#include <optional>
#include <string>

namespace pruebas {

class VariableDeEntorno {
 public:
  // `valor` none removes the variable.
  VariableDeEntorno(std::string nombre, std::optional<std::string> valor);
  ~VariableDeEntorno();
  VariableDeEntorno(const VariableDeEntorno&) = delete;
  VariableDeEntorno& operator=(const VariableDeEntorno&) = delete;

 private:
  std::string nombre_;
  std::optional<std::string> antes_;
};

}  // namespace pruebas
