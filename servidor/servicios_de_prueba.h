// For the tests of route handlers: services whose role check lets every
// role through (the development pass: no user) or refuses every one with
// 401 {"error": "no autenticado"}, and that keep the roles they were asked.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "nucleo/servicios.h"
#include "servidor/app/respuestas.h"

namespace servidor {

class ServiciosDePrueba final : public nucleo::Servicios {
 public:
  explicit ServiciosDePrueba(bool pasa) : pasa_(pasa) {}
  puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> autorizar(
      nucleo::RolesPermitidos roles) override {
    roles_ = std::vector<std::string_view>(roles);
    if (pasa_) return std::optional<nucleo::IdentidadSesion>();
    return puro::falla(nucleo::RespuestaApi::preparada(app::respuesta_error_json(401, "no autenticado")));
  }
  const std::filesystem::path& ruta_base() const override { return ruta_; }
  std::optional<std::string> carpeta_datos() const override { return std::nullopt; }
  std::optional<std::string> carpeta_host() const override { return std::nullopt; }
  std::optional<std::string> arnes_barrera() const override { return std::nullopt; }
  puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> sesion_opcional() override {
    return std::optional<nucleo::IdentidadSesion>();
  }
  std::optional<nucleo::RespuestaApi> frenar(std::string_view, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  std::optional<nucleo::RespuestaApi> frenar_rechazo() override { return std::nullopt; }
  std::vector<std::string_view> roles_;

 private:
  bool pasa_;
  std::filesystem::path ruta_;
};

}  // namespace servidor
