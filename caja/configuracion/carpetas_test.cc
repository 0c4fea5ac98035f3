/*
 * Checks path splitting, failure texts and folder creation, partly on a real temporary folder and
 * partly with injected failures. The injected cases put an ArchivosConFallas in place through
 * UsarArchivos, so that crear_carpetas reaches it by way of actual(). Its diary then shows which
 * operations ran and in what order.
 */
#include "caja/configuracion/carpetas.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "pruebas/apoyo.h"
#include "puro/pyrepr.h"

namespace caja::configuracion {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;

// Values for the posix parameter: W splits by Windows rules, P by the slash alone.
constexpr bool W = false;
constexpr bool P = true;

TEST(PartirRuta, ComoPythonOsPathSplit) {
  // Expected values from CPython's ntpath.split and posixpath.split.
  struct Caso {
    bool posix;
    std::string_view ruta, cabeza, cola;
  } casos[] = {
      {W, R"(C:\datos\backups\)", R"(C:\datos\backups)", ""},
      {W, R"(C:\)", R"(C:\)", ""},
      {W, "backups", "", "backups"},
      {W, "C:/datos//x", "C:/datos", "x"},
      {W, R"(\\srv\share\x)", R"(\\srv\share\)", "x"},
      {W, R"(\\srv\share)", R"(\\srv\share)", ""},
      {W, R"(\\?\C:\x\y)", R"(\\?\C:\x)", "y"},
      {W, "C:x", "C:", "x"},
      {W, R"(\x)", R"(\)", "x"},
      {W, "", "", ""},
      {P, "/a/b", "/a", "b"},
      {P, "/a/b/", "/a/b", ""},
      {P, "///a", "///", "a"},
      {P, "a//b", "a", "b"},
      {P, "/", "/", ""},
      {P, "a", "", "a"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(partir_ruta(c.ruta, c.posix), (CabezaYCola{std::string(c.cabeza), std::string(c.cola)}))
        << c.posix << " " << c.ruta;
}

TEST(TextoDeErrorSo, ComoOsErrorDeWindows) {
  const ErrorDeArchivo e = texto_de_error_so(ErrorSo::de_codigo(5), R"(E:\copias)");
  EXPECT_EQ(e.texto, R"([WinError 5] Acceso denegado: 'E:\\copias')");
  EXPECT_TRUE(e.es_error_so);
  EXPECT_EQ(e.codigo_so, 5);
  EXPECT_FALSE(e.ya_existe);

  // ENOENT comes out as Windows code 3, and the apostrophe in the path makes the repr switch to
  // double quotes.
  EXPECT_EQ(texto_de_error_so(ErrorSo::de_errno(ENOENT), "it's").texto,
            "[WinError 3] El sistema no puede encontrar la ruta especificada: \"it's\"");
  EXPECT_TRUE(texto_de_error_so(ErrorSo::de_codigo(183), "x").ya_existe);

  // Without a code the description passes through as it is, with neither prefix nor path.
  const ErrorDeArchivo sin = texto_de_error_so(ErrorSo::sin_codigo("se cortó la red"), "x");
  EXPECT_EQ(sin.texto, "se cortó la red");
  EXPECT_FALSE(sin.es_error_so);
  EXPECT_EQ(sin.codigo_so, 0);
}

TEST(CrearCarpetas, NivelesQueFaltanYLosQueYaEstan) {
  pruebas::CarpetaTemporal t;
  const std::string honda = (t / "a" / "b" / "c").string();
  // The final slash must not hide the missing parents: a, b and c are all made by this one call.
  ASSERT_TRUE(crear_carpetas(honda + "/"));
  EXPECT_TRUE(fs::is_directory(honda));
  EXPECT_TRUE(crear_carpetas(honda));  // an existing folder is fine
  EXPECT_TRUE(crear_carpetas((t / "a" / "." ).string()));

  pruebas::escribir_archivo(t / "archivo", "x");
  const auto sobre_archivo = crear_carpetas((t / "archivo").string());
  ASSERT_FALSE(sobre_archivo);
  EXPECT_EQ(sobre_archivo.error().texto, "[WinError 183] No se puede crear un archivo que ya existe: " +
                                             puro::pyrepr::repr_texto((t / "archivo").string()));
  // A plain file in the way of a deeper level.
  const auto debajo = crear_carpetas((t / "archivo" / "x").string());
  // The parent "archivo" has a status, so there is no recursion; the failure comes from making "x"
  // beneath a plain file.
  ASSERT_FALSE(debajo);
  EXPECT_TRUE(debajo.error().es_error_so);
  EXPECT_EQ(debajo.error().codigo_so, 267);
}

TEST(CrearCarpetas, LaFallaNombraElNivelQueNoSePudoCrear) {
  // No drive E: with Windows rules: every level is missing and the root
  // itself cannot be made.
  ArchivosConFallas a;
  a.fallar(Operacion::Estado, "", ErrorSo::de_errno(ENOENT));
  a.fallar(Operacion::CrearCarpeta, R"(E:\)", ErrorSo::de_codigo(3));
  a.fallar(Operacion::CrearCarpeta, "", ErrorSo::de_codigo(3));
  UsarArchivos usar(a);
  const auto r = crear_carpetas(R"(E:\copias\pos)", W);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().texto, R"([WinError 3] El sistema no puede encontrar la ruta especificada: 'E:\\')");
  EXPECT_EQ(r.error().codigo_so, 3);
  // The two inner levels find their parent missing and go outwards. The root splits into itself
  // and an empty tail, which ends the recursion, so its creation is tried; the last status asks
  // whether a folder is there after all. Neither "copias" nor "pos" is attempted once the root has
  // failed.
  const std::vector<std::string> esperado = {
      R"(estado E:\copias)", R"(estado E:\)", R"(crear_carpeta E:\)", R"(estado E:\)",
  };
  EXPECT_EQ(a.diario(), esperado);
}

TEST(CrearCarpetas, UnNivelDeArribaQueOtroCreoEnElMedioNoEsFalla) {
  pruebas::CarpetaTemporal t;
  ArchivosConFallas a;
  const std::string arriba = (t / "a").string();
  // The upper level seems missing, and its creation answers "already exists"
  // (another process made it meanwhile): the inner level is still made.
  a.fallar(Operacion::Estado, arriba, ErrorSo::de_errno(ENOENT), 1);
  a.fallar(Operacion::CrearCarpeta, arriba, ErrorSo::de_errno(EEXIST));
  // The status taken after the failed creation must fail as well. Otherwise the inner call would
  // see the folder and succeed, and the outer call's tolerance of ya_existe would not be put to
  // the test.
  a.fallar(Operacion::Estado, arriba, ErrorSo::de_errno(ENOENT), 1, 1);
  // The folder really exists on disk, so that "b" can be made inside it.
  fs::create_directory(arriba);
  UsarArchivos usar(a);
  EXPECT_TRUE(crear_carpetas(arriba + "/b"));
  EXPECT_TRUE(fs::is_directory(arriba + "/b"));
}

}  // namespace
}  // namespace caja::configuracion
