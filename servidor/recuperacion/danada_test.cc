#include "servidor/recuperacion/danada.h"

#include <gtest/gtest.h>

#include "nucleo/conexion.h"
#include "nucleo/solo_lectura.h"
#include "pruebas/bases.h"
#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;
using acceso_http::pruebas_acceso::Local;

const std::string kRecuperacion =
    "{\"error\":\"La base de datos no se pudo actualizar. El POS no atiende hasta resolverlo.\","
    "\"recuperacion\":\"/recuperacion\"}\n";

TEST(BaseDanada, ElPedidoQueLaEncuentraPasaElPosARecuperacion) {
  // The login reads the one and writes the other.
  for (const char* que : {"usuarios", "sesiones_usuario"}) {
    olvidar_revision_para_pruebas();
    Local l;
    l.primer_admin();
    const fs::path pos = l.t / "data" / "pos.db";
    // Spoiled under the running server, as a failing disk does.
    nucleo::vaciar_todas_las_conexiones();
    pruebas::danar_base(pos, pruebas::Dano::UnaPagina, que);
    const auto danada = pruebas::archivos_de_base(pos);

    // The login that meets it answers as the recovery mode it leads to.
    auto r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}");
    EXPECT_EQ(r.result_int(), 503) << que;
    EXPECT_EQ(r.body(), kRecuperacion) << que;
    const auto problema = l.estado->problema();
    ASSERT_TRUE(problema) << que;
    EXPECT_EQ(problema->clase, main::ClaseProblema::Base);
    EXPECT_FALSE(problema->version) << "a version read from a damaged file proves nothing";
    EXPECT_TRUE(problema->texto.starts_with("La base está dañada: SQLite no la puede leer entera ("))
        << problema->texto;
    EXPECT_TRUE(problema->texto.ends_with(" Base: " + pos.string())) << problema->texto;
    EXPECT_TRUE(nucleo::base_protegida(pos)) << que;

    EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/admin")["location"], "/recuperacion") << que;
    EXPECT_EQ(l.pedir("127.0.0.1", "GET", "/recuperacion").result_int(), 200) << que;
    EXPECT_EQ(pruebas::archivos_de_base(pos), danada) << que << ": nothing wrote to it since";
  }
}

TEST(BaseDanada, UnDanioFueraDeLasBasesDelNegocioNoLasDejaSinAtender) {
  olvidar_revision_para_pruebas();
  Local l;
  l.primer_admin();
  nucleo::vaciar_todas_las_conexiones();
  pruebas::danar_base(l.t / "host" / "acceso.db", pruebas::Dano::UnaPagina, "sesion_lugar");
  auto r = l.json("127.0.0.1", "POST", "/api/login", "{\"nombre\":\"admin\",\"pin\":\"Clave1\"}");
  // The login met the damage (it answers its own failure), and the check
  // found the business databases sound.
  EXPECT_EQ(r.result_int(), 500) << r.body();
  EXPECT_FALSE(l.estado->en_recuperacion());
  EXPECT_FALSE(nucleo::base_protegida(l.t / "data" / "pos.db"));
  olvidar_revision_para_pruebas();
}

}  // namespace
}  // namespace servidor::recuperacion
