#include "servidor/gestion/costuras.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "nucleo/respuesta_error.h"
#include "servidor/gestion/prueba_celular.h"
#include "servidor/main/estado.h"
#include "servidor/metricas/descarga.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;

// Deletes the download's temporary folder when the answer lets it go.
class BorrarCarpeta {
 public:
  explicit BorrarCarpeta(fs::path carpeta) : carpeta(std::move(carpeta)) {}
  BorrarCarpeta(const BorrarCarpeta&) = delete;
  BorrarCarpeta& operator=(const BorrarCarpeta&) = delete;
  ~BorrarCarpeta() {
    std::error_code ec;
    fs::remove_all(carpeta, ec);
  }

 private:
  fs::path carpeta;
};

}  // namespace

nucleo::RespuestaApi descargar_metricas_respuesta(const main::EstadoServidor& estado, nucleo::Servicios& servicios) {
  if (auto permiso = servicios.autorizar({"admin"}); !permiso) return std::move(permiso).error();
  std::shared_ptr<metricas::MedidorRespuesta> medidor = estado.registro_metricas;
  if (!medidor) {
    if (!estado.casa_host) return nucleo::respuesta_json_error(404, "Todavía no hay mediciones.");
    medidor = std::make_shared<metricas::MedidorRespuesta>(*estado.casa_host);
  }
  auto hoy = puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  if (!hoy) return nucleo::respuesta_json_error(500, "No se pudieron descargar las mediciones.");
  auto zip = metricas::armar_zip_metricas(*medidor, *hoy);
  if (!zip) return nucleo::respuesta_json_error(500, "No se pudieron descargar las mediciones.");
  if (!*zip) return nucleo::respuesta_json_error(404, "Todavía no hay mediciones.");
  auto guardia = std::make_shared<BorrarCarpeta>((*zip)->carpeta);
  return nucleo::RespuestaApi::archivo(200, "application/zip", (*zip)->zip,
                                       {{"Content-Disposition", "attachment; filename=metricas-respuesta.zip"},
                                        {"Cache-Control", "no-cache"}},
                                       std::move(guardia));
}

std::optional<nucleo::RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor& estado,
                                                             nucleo::Servicios& servicios,
                                                             const nucleo::PeticionHttp& peticion,
                                                             std::string_view endpoint) {
  if (endpoint == "api_admin_metricas_respuesta_descargar") return descargar_metricas_respuesta(estado, servicios);
  if (endpoint == "api_probar_celular_nueva") return api_probar_celular_nueva(estado, servicios);
  if (endpoint == "api_probar_celular_estado") return atender_prueba_celular(estado, servicios, peticion, false);
  if (endpoint == "api_probar_celular_explicacion") return atender_prueba_celular(estado, servicios, peticion, true);
  if (endpoint == "api_probar_celular_reparar") return api_probar_celular_reparar(estado, servicios, peticion);
  return std::nullopt;
}

}  // namespace servidor::gestion
