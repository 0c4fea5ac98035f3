#include "servidor/main/costuras.h"

#include <system_error>

#include "caja/cola/recuperacion.h"
#include "caja/configuracion/backups.h"
#include "plataforma/errores_so.h"

namespace servidor::main::costuras {

std::filesystem::path ruta_acceso_db(const std::filesystem::path& carpeta) { return carpeta / "acceso.db"; }

puro::ResultadoNada<std::string> abrir_freno(const std::filesystem::path& carpeta) {
  std::error_code ec;
  if (carpeta.empty()) return {};
  std::filesystem::create_directories(carpeta, ec);
  if (!ec && !std::filesystem::is_directory(carpeta)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) return puro::falla(plataforma::errores_so::texto_de_errno(ec.value()));
  return {};
}

puro::Resultado<std::vector<std::string>, std::string> preparar_acceso(const std::filesystem::path&,
                                                                       const std::filesystem::path&) {
  return std::vector<std::string>{};
}

puro::ResultadoNada<std::string> guardar_aviso(const std::filesystem::path&, const std::filesystem::path&,
                                               std::string_view, bool) {
  return {};
}

ResultadoBorrado terminar_borrado_interrumpido(const std::filesystem::path&) { return NadaPendiente{}; }

puro::Resultado<std::optional<std::vector<std::string>>, std::string> terminar_restauracion_pendiente(
    const std::filesystem::path&, const std::filesystem::path&) {
  return std::optional<std::vector<std::string>>{};
}

void fijar_modo_instalado(bool) {}

void encolar_backup_automatico(const std::filesystem::path& ruta_base,
                               const std::optional<std::filesystem::path>& casa_negocio,
                               const std::optional<std::string>& arnes_barrera, std::string_view disparo) {
  caja::configuracion::encolar_backup_automatico(
      ruta_base, casa_negocio ? std::optional(casa_negocio->string()) : std::nullopt, arnes_barrera, disparo);
}

void encolar_precalculo(const std::filesystem::path&, const std::optional<std::string>&) {}

void recuperar_cola_al_arrancar(const std::filesystem::path& ruta_base,
                                const std::optional<std::string>& arnes_barrera) {
  caja::cola::recuperar_cola_al_arrancar(ruta_base, arnes_barrera);
}

}  // namespace servidor::main::costuras
