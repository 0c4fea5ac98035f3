#include "servidor/respaldo/temporal.h"

#include <algorithm>
#include <system_error>

#include "acceso/azar.h"
#include "acceso/paquete.h"
#include "plataforma/azar.h"

namespace servidor::respaldo {

using plataforma::archivos::ErrorSo;

namespace {

constexpr std::string_view kPrefijoSubida = "restaurar_subido_";
constexpr std::string_view kExtensionSubida = ".db";

}  // namespace

puro::Resultado<ArchivoDeSubida, ErrorSo> crear_temporal_unico() {
  std::error_code ec;
  const std::filesystem::path carpeta = std::filesystem::temp_directory_path(ec);
  if (ec) return puro::falla(ErrorSo::de_errno(ec.value()));
  for (int intento = 0; intento < 100; ++intento) {
    unsigned char bytes[4];
    if (!plataforma::azar::llenar(bytes)) return puro::falla(ErrorSo::sin_codigo("el sistema operativo no dio bytes aleatorios"));
    auto ruta = carpeta / (std::string(kPrefijoSubida) + acceso::azar::a_hex(bytes) + std::string(kExtensionSubida));
    auto marca = plataforma::en_uso::crear_archivo(ruta.string());
    if (marca) return ArchivoDeSubida{std::move(ruta), std::move(marca).valor()};
    if (!marca.error().ya_existe) return puro::falla(std::move(marca).error());
  }
  return puro::falla(ErrorSo::sin_codigo("no hay un nombre libre en el temporal"));
}

bool es_archivo_de_subida(std::string_view nombre) {
  if (nombre.size() != kPrefijoSubida.size() + 8 + kExtensionSubida.size() || !nombre.starts_with(kPrefijoSubida) ||
      !nombre.ends_with(kExtensionSubida))
    return false;
  const std::string_view hex = nombre.substr(kPrefijoSubida.size(), 8);
  return std::all_of(hex.begin(), hex.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::vector<std::string> borrar_temporales_abandonados(const std::filesystem::path& carpeta) {
  std::vector<std::string> borrados;
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta, ec);
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    if (!acceso::paquete::es_carpeta_temporal(nombre) && !es_archivo_de_subida(nombre)) continue;
    if (plataforma::en_uso::borrar_si_abandonado(it->path().string())) borrados.push_back(nombre);
  }
  return borrados;
}

}  // namespace servidor::respaldo
