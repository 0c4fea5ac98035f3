/*
 * Makes the files that uploads are written to and sweeps the abandoned ones. Maker and recognizer
 * share the same prefix, extension and byte count, so a change to one of these also changes which
 * leftovers the sweep knows. The mark returned with a new file is what keeps a sweep from taking
 * it.
 */
#include "servidor/respaldo/temporal.h"

#include <optional>
#include <system_error>

#include "acceso/azar.h"
#include "acceso/paquete.h"
#include "plataforma/azar.h"

namespace servidor::respaldo {

using plataforma::archivos::ErrorSo;

namespace {

constexpr std::string_view kPrefijoSubida = "restaurar_subido_";
constexpr std::string_view kExtensionSubida = ".db";
constexpr std::size_t kBytesDeSubida = 4;

}  // namespace

puro::Resultado<ArchivoDeSubida, ErrorSo> crear_temporal_unico() {
  std::error_code ec;
  const std::filesystem::path carpeta = std::filesystem::temp_directory_path(ec);
  if (ec) return puro::falla(ErrorSo::de_errno(ec.value()));
  for (int intento = 0; intento < 100; ++intento) {
    unsigned char bytes[kBytesDeSubida];
    if (!plataforma::azar::llenar(bytes)) return puro::falla(ErrorSo::sin_codigo("el sistema operativo no dio bytes aleatorios"));
    auto ruta = carpeta / (std::string(kPrefijoSubida) + acceso::azar::a_hex(bytes) + std::string(kExtensionSubida));
    auto marca = plataforma::en_uso::crear_archivo(ruta.string());
    if (marca) return ArchivoDeSubida{std::move(ruta), std::move(marca).valor()};
    // Only a taken name is worth another draw; any other error ends the search at once.
    if (!marca.error().ya_existe) return puro::falla(std::move(marca).error());
  }
  return puro::falla(ErrorSo::sin_codigo("no hay un nombre libre en el temporal"));
}

bool es_archivo_de_subida(std::string_view nombre) {
  // "restaurar_subido_0a1b2c3d.db" has 28 characters: less 17 and 3, the 8 digits of 4 bytes
  // remain. The size check keeps that subtraction from wrapping below zero.
  if (!nombre.starts_with(kPrefijoSubida) || !nombre.ends_with(kExtensionSubida) ||
      nombre.size() < kPrefijoSubida.size() + kExtensionSubida.size())
    return false;
  return acceso::azar::es_hex_de(
      nombre.substr(kPrefijoSubida.size(), nombre.size() - kPrefijoSubida.size() - kExtensionSubida.size()),
      kBytesDeSubida);
}

std::vector<std::string> borrar_temporales_abandonados(const std::filesystem::path& carpeta) {
  std::vector<std::string> borrados;
  std::error_code ec;
  std::filesystem::directory_iterator it(carpeta, ec);
  // A folder that cannot be opened gives an empty list, and an error midway ends the sweep with
  // the names removed so far.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string nombre = it->path().filename().string();
    // Each name is taken only as the kind this program makes under it.
    using plataforma::en_uso::Tipo;
    std::optional<Tipo> tipo;
    if (acceso::paquete::es_carpeta_temporal(nombre)) tipo = Tipo::Carpeta;
    if (es_archivo_de_subida(nombre)) tipo = Tipo::Archivo;
    // A name is listed only when its removal is reported as done.
    if (tipo && plataforma::en_uso::borrar_si_abandonado(it->path().string(), *tipo)) borrados.push_back(nombre);
  }
  return borrados;
}

}  // namespace servidor::respaldo
