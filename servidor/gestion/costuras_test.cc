#include "servidor/gestion/costuras.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"
#include "servidor/main/estado.h"
#include "servidor/metricas/medidor.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;

// Services whose role check passes, or refuses with a ready answer.
class ServiciosDePrueba final : public nucleo::Servicios {
 public:
  explicit ServiciosDePrueba(bool admite) : admite_(admite) {}
  std::vector<std::string> pedidos;

  puro::Resultado<std::optional<nucleo::IdentidadSesion>, nucleo::RespuestaApi> autorizar(
      nucleo::RolesPermitidos roles) override {
    for (auto r : roles) pedidos.emplace_back(r);
    if (admite_) return std::optional<nucleo::IdentidadSesion>();
    return puro::falla(nucleo::RespuestaApi::json(403, nucleo::ValorRespuesta::texto("no")));
  }
  const fs::path& ruta_base() const override { return ruta_; }
  std::optional<std::string> carpeta_datos() const override { return std::nullopt; }
  std::optional<std::string> carpeta_host() const override { return std::nullopt; }
  std::optional<std::string> arnes_barrera() const override { return std::nullopt; }
  std::optional<nucleo::IdentidadSesion> sesion_opcional() override { return std::nullopt; }
  std::optional<nucleo::RespuestaApi> frenar(std::string_view, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }

 private:
  bool admite_;
  fs::path ruta_;
};

nucleo::RespuestaApi json_error(int estado, std::string texto) {
  return nucleo::RespuestaApi::json(estado, nucleo::ValorRespuesta::dict({{"error", nucleo::ValorRespuesta::texto(std::move(texto))}}));
}

std::optional<nucleo::RespuestaApi> atender(const main::EstadoServidor& estado, nucleo::Servicios& servicios,
                                            std::string_view endpoint = "api_admin_metricas_respuesta_descargar") {
  return atender_endpoint_gestion(estado, servicios, nucleo::PeticionHttp{}, endpoint);
}

TEST(DescargaDeMetricas, PermisoMedidorYCasa) {
  main::EstadoServidor estado;
  ServiciosDePrueba admin(true), otro(false);

  EXPECT_FALSE(atender(estado, admin, "api_admin_qr_svg"));
  EXPECT_TRUE(admin.pedidos.empty());

  auto rechazo = atender(estado, otro);
  ASSERT_TRUE(rechazo);
  EXPECT_EQ(rechazo->si_json()->estado, 403);
  EXPECT_EQ(otro.pedidos, std::vector<std::string>{"admin"});

  // Neither a meter nor a host folder.
  auto r = atender(estado, admin);
  ASSERT_TRUE(r && r->si_json());
  EXPECT_EQ(*r->si_json(), *json_error(404, "Todavía no hay mediciones.").si_json());

  // A host folder without a meter: a meter of the moment reads its files.
  pruebas::CarpetaTemporal t;
  estado.casa_host = t.ruta();
  fs::create_directories(t / "metricas");
  auto vacia = atender(estado, admin);
  ASSERT_TRUE(vacia && vacia->si_json());
  EXPECT_EQ(vacia->si_json()->estado, 404);

  const auto hoy = *puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  pruebas::escribir_archivo(t / "metricas" / metricas::nombre_de_archivo(hoy), metricas::kCabecera);
  auto zip = atender(estado, admin);
  ASSERT_TRUE(zip && zip->si_archivo());
  const auto& a = *zip->si_archivo();
  EXPECT_EQ(a.estado, 200);
  EXPECT_EQ(a.tipo_contenido, "application/zip");
  EXPECT_EQ(a.ruta.filename(), "metricas-respuesta.zip");
  EXPECT_EQ(a.cabeceras, (nucleo::CabecerasExtra{{"Content-Disposition", "attachment; filename=metricas-respuesta.zip"},
                                                 {"Cache-Control", "no-cache"}}));
  const fs::path carpeta = a.ruta.parent_path();
  EXPECT_TRUE(fs::exists(a.ruta));
  zip.reset();  // the guard goes with the answer
  EXPECT_FALSE(fs::exists(carpeta));
}

}  // namespace
}  // namespace servidor::gestion
