// Environment variables set (or removed) for the length of a test.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "pruebas/apoyo.h"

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

// The system's temporary folder (TMPDIR) is a fresh one of the test's own
// while the object lives, so a test can see what the code leaves there.
class TemporalPropio {
 public:
  TemporalPropio();

  const std::filesystem::path& ruta() const { return carpeta_.ruta(); }
  std::filesystem::path operator/(std::string_view nombre) const { return carpeta_ / nombre; }

  // The entries whose names start with `prefijo`. With a `plazo`, waits up
  // to that long for none to be left: a download's folder goes when the
  // server's last write completes, a moment after the client read the last
  // byte.
  std::size_t que_quedan(std::string_view prefijo, std::chrono::milliseconds plazo = {}) const;

 private:
  CarpetaTemporal carpeta_;
  VariableDeEntorno tmpdir_;
};

}  // namespace pruebas
