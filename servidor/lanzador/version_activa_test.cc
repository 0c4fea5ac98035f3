#include "servidor/lanzador/version_activa.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace servidor::lanzador {
namespace {

namespace fs = std::filesystem;

void instalar(const fs::path& raiz, const std::string& version) {
  fs::create_directories(raiz / ("v" + version));
  pruebas::escribir_archivo(raiz / ("v" + version) / "velmo-rs", "#!/bin/sh\n");
}

TEST(VersionActiva, LecturaDelArchivo) {
  std::string largo = "1";  // 64 bytes: "1.1.1 ... .11"
  while (largo.size() < 63) largo += ".1";
  largo += "1";
  struct Caso {
    std::string contenido;
    std::string version;  // empty: refused as not a valid version
  };
  const Caso casos[] = {
      {"1.3\r\n", "1.3"},
      {"1.3\n", "1.3"},
      {"1.3", "1.3"},
      {"1.02\n", "1.02"},
      {largo + "x\n", largo},  // only the first 64 bytes count
      {"1.3\r\n\r\n", ""},
      {"1.3\r", ""},
      {"1.3 ", ""},
      {" 1.3", ""},
      {"v1.3", ""},
      {"", ""},
      {"1.3\xFF", ""},
  };
  for (const auto& c : casos) {
    pruebas::CarpetaTemporal t;
    instalar(t.ruta(), "1.3");
    instalar(t.ruta(), "1.02");
    instalar(t.ruta(), largo);
    fs::create_directories(t / "activa");
    pruebas::escribir_archivo(t / "activa" / "version_activa.txt", c.contenido);
    auto r = leer_version_activa(t.ruta(), "velmo-rs");
    if (!c.version.empty()) {
      ASSERT_TRUE(r.ok()) << c.contenido << ": " << r.error();
      EXPECT_EQ(*r, c.version);
    } else {
      ASSERT_FALSE(r.ok()) << c.contenido;
      EXPECT_EQ(r.error(), "El archivo que dice qué versión de Velmora abrir (" +
                               (t / "activa" / "version_activa.txt").string() +
                               ") no tiene un número de versión válido (por ejemplo 1.0). No se abre nada hasta que "
                               "se arregle.");
    }
  }
}

TEST(VersionActiva, ArchivoQueFaltaONoSePuedeLeer) {
  pruebas::CarpetaTemporal t;
  auto sin_carpeta = leer_version_activa(t.ruta(), "velmo-rs");
  ASSERT_FALSE(sin_carpeta.ok());
  EXPECT_EQ(sin_carpeta.error(),
            "Velmora no encuentra el archivo que dice qué versión abrir: falta la carpeta «activa» del programa (" +
                (t / "activa").string() +
                "). Volvé a ejecutar el instalador de Velmora encima de esta instalación: lo arregla y no borra tus "
                "datos.");

  fs::create_directories(t / "activa" / "version_activa.txt");
  auto carpeta = leer_version_activa(t.ruta(), "velmo-rs");
  ASSERT_FALSE(carpeta.ok());
  EXPECT_EQ(carpeta.error(), "No se pudo leer el archivo que dice qué versión de Velmora abrir (" +
                                 (t / "activa" / "version_activa.txt").string() +
                                 "). Windows dijo: Acceso denegado. (os error 5).");
}

TEST(VersionActiva, VersionQueNoEstaInstalada) {
  pruebas::CarpetaTemporal t;
  instalar(t.ruta(), "1.2");
  fs::create_directories(t / "activa");
  fs::create_directories(t / "v1.4");  // a folder without the program is not an installed version
  for (const char* v : {"1.3\n", "1.4\n"}) {
    pruebas::escribir_archivo(t / "activa" / "version_activa.txt", v);
    auto r = leer_version_activa(t.ruta(), "velmo-rs");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "El archivo que dice qué versión de Velmora abrir (" +
                             (t / "activa" / "version_activa.txt").string() +
                             ") apunta a una versión que no está instalada en " + t.ruta().string() + ".");
  }
}

}  // namespace
}  // namespace servidor::lanzador
