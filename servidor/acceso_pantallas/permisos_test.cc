/*
 * Walks one permission through its life with hand-made instants counted from `t0`, so every expiry
 * can be tested to the second without waiting. Later steps depend on the stage and expiry left by
 * earlier ones.
 */
#include "servidor/acceso_pantallas/permisos.h"

#include <gtest/gtest.h>

namespace servidor::acceso_pantallas {
namespace {

using std::chrono::seconds;

TEST(PermisosRecuperacion, ValenHastaAntesDeVencerYEnSuEtapa) {
  PermisosRecuperacion r;
  const acceso::reloj::Instante t0{};
  const std::string token = *r.crear(7, "ana", "codigo", t0);
  EXPECT_EQ(token.size(), 48u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(r.buscar(token, EtapaPermiso::Verificado, t0 + seconds(599)),
            (PermisoRecuperacion{7, "ana", "codigo", EtapaPermiso::Verificado, t0 + seconds(600)}));
  // Created at 0 s, it is valid at 599 s and gone at 600 s.
  EXPECT_FALSE(r.buscar(token, EtapaPermiso::Verificado, t0 + seconds(600))) << "an expiry equal to now is gone";
  EXPECT_FALSE(r.buscar(token, EtapaPermiso::ClaveCambiada, t0));
  // A token short of its first character finds nothing; only the full text matches.
  EXPECT_FALSE(r.buscar(token.substr(1), EtapaPermiso::Verificado, t0));

  // The change of stage starts another 600 s.
  r.pasar_a_clave_cambiada(token, t0 + seconds(500));
  EXPECT_FALSE(r.buscar(token, EtapaPermiso::Verificado, t0 + seconds(500)));
  // Changed at 500 s, it now expires at 500 + 600 = 1100 s, well past the original 600 s.
  EXPECT_TRUE(r.buscar(token, EtapaPermiso::ClaveCambiada, t0 + seconds(1099)));
  EXPECT_FALSE(r.buscar(token, EtapaPermiso::ClaveCambiada, t0 + seconds(1100)));

  // Making a permission drops the expired ones; emptying drops them all.
  const std::string otro = *r.crear(8, "beto", "preguntas", t0 + seconds(1100));
  r.pasar_a_clave_cambiada(token, t0 + seconds(1100));
  EXPECT_FALSE(r.buscar(token, EtapaPermiso::ClaveCambiada, t0 + seconds(1100))) << "purged, not revived";
  EXPECT_TRUE(r.buscar(otro, EtapaPermiso::Verificado, t0 + seconds(1100)));
  r.vaciar();
  EXPECT_FALSE(r.buscar(otro, EtapaPermiso::Verificado, t0 + seconds(1100)));
}

}  // namespace
}  // namespace servidor::acceso_pantallas
