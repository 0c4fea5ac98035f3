/*
 * Checks two functions against real folders on disk: leer_version_activa, which reads the active
 * version from activa/version_activa.txt and requires that version to be installed, and
 * relanzar_version_activa, which compares it with the version folder of the calling program and
 * starts the active one when they differ. The reading tests build bare folders with instalar,
 * while the relaunch tests share Instalacion, whose 1.3 program is a shell script that really
 * runs. Results come back through the returned value, the script's output file and the launcher's
 * log, so the user's message and the logged detail are checked separately.
 */
#include "servidor/lanzador/version_activa.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "pruebas/apoyo.h"
#include "pruebas/entorno.h"

namespace servidor::lanzador {
namespace {

namespace fs = std::filesystem;

// Makes a version count as installed: a folder named "v" plus the version, holding the program
// file. The file gets no execute permission here, so it serves for lookups and as the calling
// program's path, not for a launch.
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
  // All three versions are installed for every case, so a refusal comes from the text and not from
  // a missing folder. "1.02" has its own folder because it must not be normalised to "1.2", which
  // is not installed here.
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

  // A folder where the file should be exists but cannot be read as a file, which separates a
  // failed read from the missing folder above.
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
  // 1.3 has no folder and 1.4 has one without the program; both get the same error, with no
  // falling back to the installed 1.2.
  for (const char* v : {"1.3\n", "1.4\n"}) {
    pruebas::escribir_archivo(t / "activa" / "version_activa.txt", v);
    auto r = leer_version_activa(t.ruta(), "velmo-rs");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "El archivo que dice qué versión de Velmora abrir (" +
                             (t / "activa" / "version_activa.txt").string() +
                             ") apunta a una versión que no está instalada en " + t.ruta().string() + ".");
  }
}

// An installation with versions 1.2 and 1.3, whose 1.3 program writes its
// current folder and its arguments, one per line, to "salida" beside itself.
struct Instalacion {
  // Must stay declared before raiz and host: members are initialised in declaration order and both
  // use its path.
  pruebas::CarpetaTemporal t;
  fs::path raiz = t / "raiz";
  pruebas::VariableDeEntorno host{"POS_HOST_ROOT", (t / "host").string()};
  Instalacion(const std::string& activa) {
    fs::create_directories(t / "host");
    instalar(raiz, "1.2");
    fs::create_directories(raiz / "v1.3");
    // The script writes to a temporary name and then renames it, so salida() never sees a
    // half-written file. Its relative paths put the output in v1.3 only if the program is started
    // with that folder as its current one.
    pruebas::escribir_archivo(raiz / "v1.3" / "velmo-rs",
                              "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > salida.tmp\n"
                              "mv salida.tmp salida\n");
    ::chmod((raiz / "v1.3" / "velmo-rs").c_str(), 0755);
    fs::create_directories(raiz / "activa");
    pruebas::escribir_archivo(raiz / "activa" / "version_activa.txt", activa);
  }
  std::string registro() const { return pruebas::leer_archivo(t / "host" / "lanzador.log"); }
  std::string salida() const {
    auto archivo = raiz / "v1.3" / "salida";
    // The relaunched program runs on its own, so its output may come later; this waits up to 500 ×
    // 10 ms, about 5 seconds, then reads regardless.
    for (int i = 0; i < 500 && !fs::exists(archivo); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return pruebas::leer_archivo(archivo);
  }
};

TEST(Relanzar, LaVersionActivaArrancaEnSuCarpetaConSuRaiz) {
  Instalacion i("1.3\r\n");
  // Both forms of the old root must go: "--raiz" with its value "x", and a final "--raiz" with no
  // value. The other arguments keep their order, and a new "--raiz" with the 1.3 folder is added
  // at the end.
  auto r = relanzar_version_activa(i.raiz / "v1.2" / "velmo-rs", {"--raiz", "x", "--db", "y.db", "--con-icono", "--raiz"});
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->tipo, Relanzamiento::Tipo::Relanzado);
  std::string carpeta = (i.raiz / "v1.3").string();
  EXPECT_EQ(i.salida(), carpeta + "\n--db\ny.db\n--con-icono\n--raiz\n" + carpeta + "\n");
  EXPECT_TRUE(i.registro().ends_with(" INFO La versión activa es la 1.3 y este programa es el de la 1.2: se relanza con " +
                                     carpeta + "/velmo-rs --db y.db --con-icono --raiz " + carpeta + "\n"))
      << i.registro();
}

TEST(Relanzar, MismaVersionYProgramasFueraDeLasVersiones) {
  Instalacion i("1.2\n");
  auto misma = relanzar_version_activa(i.raiz / "v1.2" / "velmo-rs", {});
  ASSERT_TRUE(misma.ok()) << misma.error();
  EXPECT_EQ(misma->tipo, Relanzamiento::Tipo::MismaVersion);
  EXPECT_EQ(misma->carpeta, i.raiz / "v1.2");
  EXPECT_EQ(misma->version, "1.2");

  // Outside a version folder the active-version file is never read: a broken
  // one would otherwise stop the start.
  fs::remove_all(i.raiz / "activa");
  // None of these parents is a lowercase "v" followed by a valid number; the last two paths have
  // no parent folder at all.
  for (fs::path programa : {i.raiz / "bin" / "velmo-rs", i.raiz / "v1.x" / "velmo-rs", i.raiz / "V1.2" / "velmo-rs",
                            fs::path("velmo-rs"), fs::path()}) {
    auto r = relanzar_version_activa(programa, {});
    ASSERT_TRUE(r.ok()) << programa << ": " << r.error();
    EXPECT_EQ(r->tipo, Relanzamiento::Tipo::SinVersiones) << programa;
  }
  // The same missing folder does stop a program that sits in a version folder.
  auto roto = relanzar_version_activa(i.raiz / "v1.2" / "velmo-rs", {});
  ASSERT_FALSE(roto.ok());
  EXPECT_TRUE(roto.error().starts_with("Velmora no encuentra el archivo que dice qué versión abrir")) << roto.error();
  // Neither a matching version, a program outside the versions nor a failed read leaves a line in
  // the log.
  EXPECT_EQ(i.registro(), "");
}

TEST(Relanzar, UnaVersionQueNoArrancaQuedaEnElRegistro) {
  Instalacion i("1.3");
  ::chmod((i.raiz / "v1.3" / "velmo-rs").c_str(), 0644);
  auto r = relanzar_version_activa(i.raiz / "v1.2" / "velmo-rs", {"--db", "y.db"});
  ASSERT_FALSE(r.ok());
  // The returned message names just the version; the path and the system's reason go to the log,
  // checked below.
  EXPECT_EQ(r.error(), "No se pudo abrir la versión 1.3 de Velmora.");
  std::string destino = (i.raiz / "v1.3" / "velmo-rs").string();
  EXPECT_NE(i.registro().find(" INFO La versión activa es la 1.3"), std::string::npos);
  EXPECT_NE(i.registro().find(" ERROR " + destino + ": Acceso denegado. (os error 5)\n"), std::string::npos)
      << i.registro();
}

}  // namespace
}  // namespace servidor::lanzador
