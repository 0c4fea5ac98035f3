// Reads back a QR picture drawn by qr_segno::dibujar: the module matrix
// rebuilt from its line path, then what a QR reader finds in it. It checks
// the drawing and the symbol together.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pruebas/apoyo.h"

namespace servidor::qr_segno::pruebas_qr {

inline std::optional<std::string> atributo(std::string_view svg, std::string_view antes, std::string_view nombre) {
  const auto i = svg.find(antes);
  if (i == std::string_view::npos) return std::nullopt;
  const std::string marca = std::string(nombre) + "=\"";
  const auto j = svg.find(marca, i);
  if (j == std::string_view::npos) return std::nullopt;
  const auto k = svg.find('"', j + marca.size());
  return std::string(svg.substr(j + marca.size(), k - j - marca.size()));
}

// The matrix (rows of 0 and 1) that the picture draws, without its quiet zone.
inline std::optional<std::vector<std::vector<int>>> matriz_del_svg(std::string_view svg) {
  const auto fondo = atributo(svg, "<path fill=", "d");
  const auto lineas = atributo(svg, "class=\"qrline\"", "d");
  if (!fondo || !lineas || fondo->size() < 5 || lineas->empty() || (*lineas)[0] != 'M') return std::nullopt;
  const int lado = std::atoi(fondo->c_str() + 5);  // "M0 0h" + lado
  const char* p = lineas->c_str();
  char* fin = nullptr;
  int x = static_cast<int>(std::strtol(p + 1, &fin, 10));
  int y = static_cast<int>(std::strtol(fin, &fin, 10));
  const int borde = x;
  const int n = lado - 2 * borde;
  if (n <= 0 || std::string_view(fin).substr(0, 3) != ".5h") return std::nullopt;
  p = fin + 2;
  std::vector<std::vector<int>> m(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), 0));
  while (true) {
    if (*p != 'h') return std::nullopt;
    const int largo = static_cast<int>(std::strtol(p + 1, &fin, 10));
    for (int i = 0; i < largo; ++i) {
      const int cx = x - borde + i;
      const int cy = y - borde;
      if (cx < 0 || cy < 0 || cx >= n || cy >= n) return std::nullopt;
      m[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] = 1;
    }
    x += largo;
    p = fin;
    if (*p == '\0') break;
    if (*p != 'm') return std::nullopt;
    x += static_cast<int>(std::strtol(p + 1, &fin, 10));
    y += static_cast<int>(std::strtol(fin, &fin, 10));
    p = fin;
  }
  return m;
}

inline std::optional<std::string> leer_svg(std::string_view svg) {
  const auto m = matriz_del_svg(svg);
  if (!m) return std::nullopt;
  return ::pruebas::leer_qr(static_cast<int>(m->size()), [&](int x, int y) {
    return (*m)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] != 0;
  });
}

}  // namespace servidor::qr_segno::pruebas_qr
