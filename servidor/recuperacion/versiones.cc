#include "servidor/recuperacion/versiones.h"

#include <limits>

namespace servidor::recuperacion {

std::optional<std::vector<std::uint64_t>> partir_version(std::string_view texto) {
  std::vector<std::uint64_t> numeros;
  size_t desde = 0;
  while (true) {
    size_t punto = texto.find('.', desde);
    std::string_view grupo = texto.substr(desde, punto == std::string_view::npos ? punto : punto - desde);
    if (grupo.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : grupo) {
      if (c < '0' || c > '9') return std::nullopt;
      std::uint64_t d = static_cast<std::uint64_t>(c - '0');
      if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return std::nullopt;
      n = n * 10 + d;
    }
    numeros.push_back(n);
    if (punto == std::string_view::npos) return numeros;
    desde = punto + 1;
  }
}

std::optional<std::string> leer_version_activa(const std::filesystem::path& carpeta_programa) {
  std::error_code ec;
  std::filesystem::path carpeta = std::filesystem::absolute(carpeta_programa, ec);
  if (ec) carpeta = carpeta_programa;
  // A folder given with a final separator is still that folder.
  if (!carpeta.has_filename()) carpeta = carpeta.parent_path();
  const std::string nombre = carpeta.filename().string();
  if (!nombre.starts_with('v') || !partir_version(std::string_view(nombre).substr(1))) return std::nullopt;
  std::filesystem::path instalacion = carpeta.parent_path();
  if (instalacion.empty()) instalacion = ".";
  if (!std::filesystem::exists(instalacion / "activa" / "version_activa.txt", ec)) return std::nullopt;
  return nombre.substr(1);
}

}  // namespace servidor::recuperacion
