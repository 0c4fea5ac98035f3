#include "servidor/gestion/costuras.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "servidor/main/estado.h"
#include "servidor/metricas/descarga.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;

nucleo::RespuestaApi error_json(int estado, std::string mensaje) {
  return nucleo::RespuestaApi::json(estado,
                                    nucleo::ValorRespuesta::dict({{"error", nucleo::ValorRespuesta::texto(std::move(mensaje))}}));
}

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
    if (!estado.casa_host) return error_json(404, "Todavía no hay mediciones.");
    medidor = std::make_shared<metricas::MedidorRespuesta>(*estado.casa_host);
  }
  auto hoy = puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  if (!hoy) return error_json(500, "No se pudieron descargar las mediciones.");
  auto zip = metricas::armar_zip_metricas(*medidor, *hoy);
  if (!zip) return error_json(500, "No se pudieron descargar las mediciones.");
  if (!*zip) return error_json(404, "Todavía no hay mediciones.");
  auto guardia = std::make_shared<BorrarCarpeta>((*zip)->carpeta);
  return nucleo::RespuestaApi::archivo(200, "application/zip", (*zip)->zip,
                                       {{"Content-Disposition", "attachment; filename=metricas-respuesta.zip"},
                                        {"Cache-Control", "no-cache"}},
                                       std::move(guardia));
}

std::optional<nucleo::RespuestaApi> atender_endpoint_gestion(const main::EstadoServidor& estado,
                                                             nucleo::Servicios& servicios, const nucleo::PeticionHttp&,
                                                             std::string_view endpoint) {
  if (endpoint == "api_admin_metricas_respuesta_descargar") return descargar_metricas_respuesta(estado, servicios);
  return std::nullopt;
}

}  // namespace servidor::gestion
