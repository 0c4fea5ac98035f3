/*
 * Tests the dispatcher directly, without a running server, using a services double that either
 * admits or refuses and records in `roles_` the list it was asked for. One test follows the
 * metrics download from refusal through nothing measured to a real ZIP whose folder disappears
 * with the answer. The other runs through the served names and their roles, then through names
 * that must pass by untouched.
 */
#include "servidor/gestion/costuras.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"
#include "servidor/main/estado.h"
#include "servidor/metricas/medidor.h"
#include "servidor/servicios_de_prueba.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;

// Builds the expected error answer independently of the helper the handler uses, so status and
// body can be compared as one value.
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

  // The state has no meter and no host folder, which would give 404 to an administrator; getting
  // 401 instead shows that the roles are checked before the handler looks at anything.
  auto rechazo = atender(estado, otro);
  ASSERT_TRUE(rechazo && rechazo->si_preparada());
  EXPECT_EQ(rechazo->estado(), 401);
  EXPECT_EQ(otro.roles_, std::vector<std::string_view>{"admin"});

  // Neither a meter nor a host folder.
  auto r = atender(estado, admin);
  ASSERT_TRUE(r && r->si_json());
  EXPECT_EQ(*r->si_json(), *json_error(404, "Todavía no hay mediciones.").si_json());

  // A host folder without a meter: a meter of the moment reads its files.
  pruebas::CarpetaTemporal t;
  estado.casa_host = t.ruta();
  fs::create_directories(t / "metricas");
  // The metrics folder exists but is empty, so this 404 comes from the ZIP step finding nothing,
  // not from the missing host folder as above.
  auto vacia = atender(estado, admin);
  ASSERT_TRUE(vacia && vacia->si_json());
  EXPECT_EQ(vacia->si_json()->estado, 404);

  const auto hoy = *puro::tiempo::hoy_paraguay(puro::tiempo::reloj_sistema());
  // A file under today's name that holds only `kCabecera` is enough to change the answer from 404
  // to 200.
  pruebas::escribir_archivo(t / "metricas" / metricas::nombre_de_archivo(hoy), metricas::kCabecera);
  auto zip = atender(estado, admin);
  ASSERT_TRUE(zip && zip->si_archivo());
  const auto& a = *zip->si_archivo();
  EXPECT_EQ(a.estado, 200);
  EXPECT_EQ(a.tipo_contenido, "application/zip");
  EXPECT_EQ(a.ruta.filename(), "metricas-respuesta.zip");
  EXPECT_EQ(a.cabeceras, (nucleo::CabecerasExtra{{"Content-Disposition", "attachment; filename=metricas-respuesta.zip"},
                                                 {"Cache-Control", "no-cache"}}));
  // `a` refers into the answer, so the folder's path is copied here before `reset` destroys what
  // `a` points at.
  const fs::path carpeta = a.ruta.parent_path();
  EXPECT_TRUE(fs::exists(a.ruta));
  zip.reset();  // the guard goes with the answer
  EXPECT_FALSE(fs::exists(carpeta));
}

TEST(DespachoDeGestion, CadaNombreServidoPideSusRolesYLosDemasPasanDeLargo) {
  main::EstadoServidor estado;
  using Roles = std::vector<std::string_view>;
  // The lists are compared as vectors, so the order of the roles counts as well as their content.
  const Roles admin = {"admin"}, caja = {"cajero", "admin"},
              todos = {"mozo", "cajero", "admin", "gerencia", "produccion"};
  const std::vector<std::pair<std::string_view, Roles>> servidos = {
      {"api_registrar_sugerencia", todos},
      {"api_listar_sugerencias", admin},
      {"api_marcar_sugerencia", admin},
      {"api_puesta_en_marcha", admin},
      {"api_probar_celular_nueva", admin},
      {"api_probar_celular_estado", admin},
      {"api_probar_celular_explicacion", admin},
      {"api_probar_celular_reparar", admin},
      {"api_admin_metricas_respuesta_descargar", admin},
      {"api_admin_qr_svg", admin},
      {"api_facturacion_instalacion", caja},
      {"api_facturacion_sin_conciliar", caja},
  };
  for (const auto& [endpoint, roles] : servidos) {
    ServiciosDePrueba nadie(false);
    auto r = atender(estado, nadie, endpoint);
    ASSERT_TRUE(r && r->si_preparada()) << endpoint;
    EXPECT_EQ(r->estado(), 401) << endpoint;
    EXPECT_EQ(nadie.roles_, roles) << endpoint;
  }
  for (std::string_view otro : {"api_facturacion_emisor", "api_facturacion_instalacion_confirmar",
                                "api_facturacion_numeracion_confirmar_nueva", "api_admin_qr_estado",
                                "api_imprimir_prueba", "accion_restaurar_copia", "accion_restaurar_y_volver",
                                "accion_volver_a_actualizar", "api_alertas", "API_PUESTA_EN_MARCHA",
                                "api_puesta_en_marcha ", "api_puesta_en_march", ""}) {
    // Even with an administrator who would be admitted, these names give no answer: some have no
    // entry, others differ from an entry only in case, a trailing blank or a last letter. The
    // empty `roles_` proves that authorisation was not even tried.
    ServiciosDePrueba admin_pasa(true);
    EXPECT_FALSE(atender(estado, admin_pasa, otro)) << otro;
    EXPECT_TRUE(admin_pasa.roles_.empty()) << otro;
  }
}

}  // namespace
}  // namespace servidor::gestion
