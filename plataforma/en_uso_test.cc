/*
 * Checks that a marked file or folder survives the sweep while its mark is held, and that the
 * sweep takes only the kind it is asked for. Marks are tried within one process and across a fork
 * ended by SIGKILL. One process is enough for the first case because a flock belongs to the open
 * file description: a second open of the same name competes with the first as another process
 * would.
 */
#include "plataforma/en_uso.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "pruebas/apoyo.h"

namespace plataforma::en_uso {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whatever made the entry and marked it, the sweep leaves it (and what is
// in it) alone while the mark is held, and removes it once it is not.
TEST(EnUso, LoMarcadoQuedaYLoAbandonadoSeBorra) {
  // One way to obtain a mark; `carpeta` picks the kind to sweep and which of the checks below
  // apply.
  struct Caso {
    const char* que;
    std::function<puro::Resultado<Marca, archivos::ErrorSo>(const fs::path&)> marcar;
    bool carpeta;
  };
  const Caso casos[] = {
      {"carpeta nueva", [](const fs::path& r) { return crear_carpeta(r.string()); }, true},
      {"archivo nuevo", [](const fs::path& r) { return crear_archivo(r.string()); }, false},
      {"archivo que ya estaba",
       [](const fs::path& r) {
         pruebas::escribir_archivo(r, "lo que ya tenía");
         return marcar_archivo(r.string());
       },
       false},
      {"archivo que no estaba", [](const fs::path& r) { return marcar_archivo(r.string()); }, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    pruebas::CarpetaTemporal t;
    const fs::path ruta = t / "entrada";
    // An optional, so that reset() can drop the mark at a chosen point while the entry stays on
    // disk.
    std::optional<Marca> marca;
    {
      auto m = c.marcar(ruta);
      ASSERT_TRUE(m) << m.error().descripcion;
      marca.emplace(std::move(m).valor());
    }
    EXPECT_TRUE(marca->puesta());
    const Tipo tipo = c.carpeta ? Tipo::Carpeta : Tipo::Archivo;
    // With a file inside, the final sweep has to remove a folder that is not empty.
    if (c.carpeta) pruebas::escribir_archivo(ruta / "pos.db", "copia");
    EXPECT_FALSE(borrar_si_abandonado(ruta.string(), tipo));
    if (!c.carpeta) {
      // A second writer of the same file learns that another holds it.
      auto otra = marcar_archivo(ruta.string());
      ASSERT_FALSE(otra);
      // The second open succeeds but its flock gives EWOULDBLOCK, which marcar_archivo turns into
      // code 33.
      EXPECT_TRUE(lo_marca_otro(otra.error())) << otra.error().descripcion;
    }
    EXPECT_TRUE(fs::exists(ruta));
    if (c.carpeta) {
      EXPECT_TRUE(fs::exists(ruta / "pos.db"));
    } else if (std::string(c.que) == "archivo que ya estaba") {
      // marcar_archivo opens without O_TRUNC, so neither the mark nor the refused second attempt
      // empties the file.
      EXPECT_EQ(pruebas::leer_archivo(ruta), "lo que ya tenía");
    }
    // The lock has to go with the mark here, or the next sweep would be refused as well.
    marca.reset();
    EXPECT_TRUE(borrar_si_abandonado(ruta.string(), tipo));
    EXPECT_FALSE(fs::exists(ruta));
  }
}

// The kernel lets the mark go with the process, however it ends.
TEST(EnUso, LaMarcaSeVaConElProcesoMuerto) {
  pruebas::CarpetaTemporal t;
  const fs::path ruta = t / "velmo-paquete-0123456789abcdef";
  // The child reports through this pipe once it has tried to mark the folder. Without it the
  // parent could sweep before the folder exists and get false for the wrong reason.
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t hijo = ::fork();
  if (hijo == 0) {
    auto m = crear_carpeta(ruta.string());
    const char listo = m ? 's' : 'n';
    (void)!::write(tubo[1], &listo, 1);
    // The child must not return into the test runner, so it sleeps with the mark held until it is
    // killed.
    for (;;) ::pause();
  }
  ::close(tubo[1]);
  char listo = 0;
  // The parent's write end is closed by now: if the child died without writing, read gives 0
  // instead of blocking for ever.
  ASSERT_EQ(::read(tubo[0], &listo, 1), 1);
  ::close(tubo[0]);
  EXPECT_EQ(listo, 's');
  EXPECT_FALSE(borrar_si_abandonado(ruta.string(), Tipo::Carpeta));
  ::kill(hijo, SIGKILL);
  int estado = 0;
  // kill only sends the signal. Once the child has been waited for, its descriptors are closed and
  // the lock is gone, so the sweep cannot come too early.
  ASSERT_EQ(::waitpid(hijo, &estado, 0), hijo);
  EXPECT_TRUE(borrar_si_abandonado(ruta.string(), Tipo::Carpeta));
  EXPECT_FALSE(fs::exists(ruta));
}

TEST(EnUso, UnNombreTomadoNoSeComparteYSoloSeBorraLoDelTipoPedido) {
  pruebas::CarpetaTemporal t;
  fs::create_directory(t / "carpeta");
  pruebas::escribir_archivo(t / "archivo", "x");
  // Each name is tried with both creators: mkdir and O_EXCL fail with EEXIST whatever kind of
  // entry holds the name.
  for (const char* nombre : {"carpeta", "archivo"}) {
    SCOPED_TRACE(nombre);
    auto c = crear_carpeta((t / nombre).string());
    ASSERT_FALSE(c);
    EXPECT_TRUE(c.error().ya_existe);
    auto a = crear_archivo((t / nombre).string());
    ASSERT_FALSE(a);
    EXPECT_TRUE(a.error().ya_existe);
  }
  EXPECT_EQ(pruebas::leer_archivo(t / "archivo"), "x");

  // Only the kind asked for goes: a folder is not taken for a file, nor a
  // file for a folder. A link is never followed: neither the link nor what
  // it names goes.
  pruebas::escribir_archivo(t / "carpeta" / "datos", "de otro");
  fs::create_directory(t / "ajena");
  pruebas::escribir_archivo(t / "ajena" / "datos", "de otro");
  fs::create_directory_symlink(t / "ajena", t / "enlace");
  fs::create_symlink(t / "archivo", t / "enlace-a-archivo");
  ASSERT_EQ(::mkfifo((t / "tubo").c_str(), 0600), 0);
  // All of these are refused at lstat, before anything is opened: it reports the link itself and
  // not its target, a fifo is neither kind, and "no-esta" has no entry at all.
  const std::pair<const char*, Tipo> quedan[] = {
      {"carpeta", Tipo::Archivo},         {"archivo", Tipo::Carpeta},         {"enlace", Tipo::Carpeta},
      {"enlace", Tipo::Archivo},          {"enlace-a-archivo", Tipo::Archivo}, {"tubo", Tipo::Archivo},
      {"tubo", Tipo::Carpeta},            {"no-esta", Tipo::Archivo},
  };
  for (const auto& [nombre, tipo] : quedan)
    EXPECT_FALSE(borrar_si_abandonado((t / nombre).string(), tipo)) << nombre << " " << static_cast<int>(tipo);
  EXPECT_EQ(pruebas::leer_archivo(t / "carpeta" / "datos"), "de otro");
  EXPECT_EQ(pruebas::leer_archivo(t / "archivo"), "x");
  EXPECT_TRUE(fs::is_symlink(t / "enlace"));
  EXPECT_TRUE(fs::is_symlink(t / "enlace-a-archivo"));
  EXPECT_EQ(pruebas::leer_archivo(t / "ajena" / "datos"), "de otro");
  EXPECT_TRUE(fs::exists(t / "tubo"));
  // The same two names go when asked for by their own kind, so the refusals above came from the
  // kind and not from a mark or the owner.
  EXPECT_TRUE(borrar_si_abandonado((t / "carpeta").string(), Tipo::Carpeta));
  EXPECT_TRUE(borrar_si_abandonado((t / "archivo").string(), Tipo::Archivo));
}

}  // namespace
}  // namespace plataforma::en_uso
