#include "servidor/main/escritura_de_bases.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;
namespace ar = plataforma::archivos;

// Everything under `raiz`.
std::set<fs::path> todo_en(const fs::path& raiz) {
  return {fs::recursive_directory_iterator(raiz), fs::recursive_directory_iterator()};
}

// The three databases of an installation, some with log files beside them:
// each file that the machine refuses to open for writing (the file layer's
// failure, as an owner, a read-only mark or a read-only disk give it) is
// told with the machine's words, the file a link names for the link, and
// its database is kept from this process's writes; the others are left
// alone. Nothing is made beside any of them.
TEST(EscrituraDeBases, CadaArchivoQueNoDejaEscribirSeDiceYSuBaseQuedaProtegida) {
  const ar::ErrorSo kDenegado = ar::ErrorSo::de_errno(EACCES);
  const ar::ErrorSo kSoloLectura = ar::ErrorSo::de_errno(EROFS);
  const struct {
    const char* nombre;
    std::vector<std::pair<std::string, ar::ErrorSo>> rechazan;  // files under the folder, and the refusal
    std::string lista;  // how the text names them, "@" standing for the folder; empty: no problem
    std::set<std::string> protegidas;
    bool carpeta_sin_escritura = false;  // host refuses new files too
  } casos[] = {
      {"todos dejan escribir", {}, "", {}},
      {"pos.db", {{"datos/pos.db", kDenegado}}, "pos.db ([WinError 5] Acceso denegado: '@/datos/pos.db')",
       {"datos/pos.db"}},
      {"acceso.db y su -shm",
       {{"host/acceso.db", kDenegado}, {"host/acceso.db-shm", kDenegado}},
       "acceso.db ([WinError 5] Acceso denegado: '@/host/acceso.db'); acceso.db-shm ([WinError 5] Acceso denegado: "
       "'@/host/acceso.db-shm')",
       {"host/acceso.db"}},
      {"sólo el -wal de kelp.db, en un disco de sólo lectura",
       {{"datos/kelp.db-wal", kSoloLectura}},
       "kelp.db-wal ([WinError 19] El medio está protegido contra escritura: '@/datos/kelp.db-wal')",
       {"datos/kelp.db"}},
      {"el archivo que nombra el enlace de pos.db",
       {{"otro/pos-real.db", kDenegado}},
       "pos-real.db ([WinError 5] Acceso denegado: '@/otro/pos-real.db')",
       {"datos/pos.db"}},
      {"acceso.db, en una carpeta que tampoco deja escribir",
       {{"host/acceso.db", kDenegado}},
       "acceso.db ([WinError 5] Acceso denegado: '@/host/acceso.db'); la carpeta @/host ([WinError 5] Acceso "
       "denegado: '@/host/.velmora-prueba-de-escritura')",
       {"host/acceso.db"},
       true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    const fs::path raiz = fs::canonical(t.ruta());
    for (const char* carpeta : {"datos", "host", "otro"}) fs::create_directories(raiz / carpeta);
    for (const char* archivo : {"datos/kelp.db", "datos/kelp.db-wal", "host/acceso.db", "host/acceso.db-shm",
                                "host/acceso.db-wal", "otro/pos-real.db"})
      pruebas::escribir_archivo(raiz / archivo, "x");
    if (std::string_view(c.nombre) == "pos.db")
      pruebas::escribir_archivo(raiz / "datos" / "pos.db", "x");
    else
      fs::create_symlink(raiz / "otro" / "pos-real.db", raiz / "datos" / "pos.db");
    ar::ArchivosConFallas fallas;
    for (const auto& [archivo, error] : c.rechazan)
      fallas.fallar(ar::Operacion::Abrir, (raiz / archivo).string(), error);
    // Every folder takes the probe but that one.
    if (c.carpeta_sin_escritura)
      fallas.fallar(ar::Operacion::CrearNuevo, (raiz / "host" / ".velmora-prueba-de-escritura").string(), kDenegado);
    ar::UsarArchivos usar(fallas);
    const std::set<fs::path> antes = todo_en(raiz);

    const std::vector<fs::path> bases = {raiz / "datos" / "pos.db", raiz / "datos" / "kelp.db",
                                         raiz / "host" / "acceso.db"};
    const auto problema = problema_de_bases_sin_escritura(bases);

    EXPECT_EQ(todo_en(raiz), antes);
    for (const fs::path& base : bases)
      EXPECT_EQ(nucleo::base_protegida(base), c.protegidas.contains(base.lexically_relative(raiz).string())) << base;
    if (c.lista.empty()) {
      EXPECT_FALSE(problema) << problema->texto;
      continue;
    }
    ASSERT_TRUE(problema);
    EXPECT_EQ(problema->clase, ClaseProblema::Casa);
    EXPECT_EQ(problema->traba, TrabaDeCasa::Escritura);
    std::string lista = c.lista;
    for (std::size_t i; (i = lista.find('@')) != std::string::npos;) lista.replace(i, 1, raiz.string());
    const bool una = lista.find("; ") == std::string::npos;
    EXPECT_EQ(problema->texto,
              "Velmora no puede escribir en " +
                  (una ? lista + ", que es parte de sus datos" : "estas partes de sus datos: " + lista) +
                  ". Sin poder escribir ahí el POS no atiende: no podría guardar nada de lo que se cargue. No se tocó "
                  "nada. Qué hacer: dejá que Velmora escriba " +
                  (una ? "ahí (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario pueda "
                         "modificarlo)"
                       : "en cada una (sin la marca de sólo lectura, y que sea de tu usuario o que tu usuario pueda "
                         "modificarla)") +
                  " y volvé a abrir Velmora.");
  }
}

}  // namespace
}  // namespace servidor::main
