/*
 * Puts the real Linux answers to the test on a temporary folder, a link inside it and names that
 * do not exist. The expected values need that folder on a local file system and a passwd entry for
 * the user who runs the tests.
 */
#include "plataforma/carpetas.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "pruebas/apoyo.h"

namespace plataforma::carpetas {
namespace {

using namespace std::chrono_literals;

TEST(CarpetasLinux, UnidadYNombreFinal) {
  pruebas::CarpetaTemporal tmp;
  Carpetas& m = sistema();
  EXPECT_EQ(m.tipo_de_unidad(tmp.ruta().string()), kUnidadFija);
  EXPECT_EQ(m.tipo_de_unidad((tmp / "no-existe").string()), kUnidadSinRaiz);

  std::filesystem::create_directory(tmp / "real");
  std::filesystem::create_directory_symlink(tmp / "real", tmp / "enlace");
  // Compared with the canonical path, since the temporary folder's own path may pass through a
  // link.
  EXPECT_EQ(m.nombre_final((tmp / "enlace").string()),
            std::filesystem::canonical(tmp / "real").string());
  EXPECT_EQ(m.nombre_final((tmp / "falta").string()), std::nullopt);
}

TEST(CarpetasLinux, DescriptorDuenoYPermiso) {
  pruebas::CarpetaTemporal tmp;
  Carpetas& m = sistema();
  const std::string ruta = tmp.ruta().string();
  EXPECT_EQ(m.descriptor_sddl(ruta), "D:(A;OICI;0x1301bf;;;BU)");
  EXPECT_EQ(m.descriptor_sddl(ruta + "/falta"), std::nullopt);

  const passwd* yo = ::getpwuid(::geteuid());
  ASSERT_NE(yo, nullptr);
  const auto dueno = m.cuenta_duena(ruta);
  ASSERT_TRUE(dueno.has_value());
  EXPECT_EQ(dueno->nombre, yo->pw_name);
  EXPECT_EQ(dueno->dominio, "");

  auto d = m.icacls({ruta, "/grant", "*S-1-5-32-545:(OI)(CI)M"}, 60s);
  ASSERT_TRUE(d.termino());
  EXPECT_EQ(d.codigo, 0);

  // The missing folder fails in stat with ENOENT, which maps to 3.
  d = m.icacls({ruta + "/falta", "/grant", "*S-1-5-32-545:(OI)(CI)M"}, 60s);
  EXPECT_EQ(d.codigo, 3);
  EXPECT_EQ(d.error, ruta + "/falta: El sistema no puede encontrar la ruta especificada.");

  // The form is checked before the folder, so an accessible one still gives 87.
  d = m.icacls({ruta, "/deny", "*S-1-5-32-545:(OI)(CI)M"}, 60s);
  EXPECT_EQ(d.codigo, 87);
}

}  // namespace
}  // namespace plataforma::carpetas
