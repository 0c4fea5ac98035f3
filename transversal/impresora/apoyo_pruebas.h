// Support of the receipt printer's tests only: documents written as JSON
// text, and lines written compactly.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "transversal/impresora/diseno.h"
#include "transversal/impresora/valor.h"

namespace transversal::impresora::pruebas {

inline ValorJson json(std::string_view texto) {
  auto r = leer_documento(texto);
  EXPECT_TRUE(r.ok()) << texto;
  return r.ok() ? *r : ValorJson::Null();
}

inline std::vector<std::string> textos(const std::vector<LineaTicket>& lineas) {
  std::vector<std::string> r;
  for (const auto& l : lineas) r.push_back(l.texto);
  return r;
}

inline std::vector<int> estilos(const std::vector<LineaTicket>& lineas) {
  std::vector<int> r;
  for (const auto& l : lineas) r.push_back(l.estilo);
  return r;
}

inline std::string espacios(size_t n) { return std::string(n, ' '); }

}  // namespace transversal::impresora::pruebas
