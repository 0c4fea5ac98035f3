#include "plataforma/candado.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"

namespace plataforma::candado {
namespace {

using Tipo = Resultado::Tipo;

TEST(Candado, UnNombreTieneUnSoloDuenoHastaQueLoSuelta) {
  pruebas::CarpetaTemporal t;
  CandadosArchivo c(t / "candados");
  auto a = c.crear("Local\\Velmora-0123456789abcdef");
  ASSERT_EQ(a.tipo, Tipo::Tomado) << a.error;
  EXPECT_TRUE(std::filesystem::exists(t / "candados" / "Local-Velmora-0123456789abcdef.lock"));
  EXPECT_EQ(c.crear("Local\\Velmora-0123456789abcdef").tipo, Tipo::Ocupado);
  EXPECT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Tomado);
  a.candado.reset();
  EXPECT_EQ(c.crear("Local\\Velmora-0123456789abcdef").tipo, Tipo::Tomado);
}

TEST(Candado, OtroProcesoLoTieneHastaQueTermina) {
  pruebas::CarpetaTemporal t;
  CandadosArchivo c(t.ruta());
  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  pid_t hijo = ::fork();
  ASSERT_GE(hijo, 0);
  if (hijo == 0) {
    auto r = c.crear("Global\\Velmora");
    char b = r.tipo == Tipo::Tomado ? 'T' : 'X';
    (void)::write(tubo[1], &b, 1);
    ::pause();
    ::_exit(0);
  }
  char b = 0;
  ASSERT_EQ(::read(tubo[0], &b, 1), 1);
  EXPECT_EQ(b, 'T');
  EXPECT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Ocupado);
  ::kill(hijo, SIGKILL);  // the kernel lets the lock go however the holder ends
  ::waitpid(hijo, nullptr, 0);
  EXPECT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Tomado);
  ::close(tubo[0]);
  ::close(tubo[1]);
}

TEST(Candado, LoQueNoSePuedeAbrir) {
  pruebas::CarpetaTemporal t;
  pruebas::escribir_archivo(t / "archivo", "x");
  // The folder of the locks is a file: the system's own error.
  auto r = CandadosArchivo(t / "archivo").crear("Global\\Velmora");
  EXPECT_EQ(r.tipo, Tipo::Fallo);
  EXPECT_EQ(r.error, "El nombre del directorio no es válido. (os error 267)");

  // Another account's lock file, as the machine answers whoever runs the
  // test (root opens any file): the file-system layer says what a plain
  // account would be told.
  CandadosArchivo c(t / "candados");
  const std::string archivo = c.archivo("Global\\Velmora").string();
  const auto denegado = archivos::ErrorSo::de_errno(EACCES);
  ASSERT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Tomado);  // the file exists, nobody holds it
  {
    // Writable by its owner alone: read-only is enough to take it, and the
    // owner's hold still counts.
    archivos::ArchivosConFallas fs;
    fs.fallar(archivos::Operacion::Abrir, archivo, denegado, 1);
    archivos::UsarArchivos usar(fs);
    auto a = c.crear("Global\\Velmora");
    ASSERT_EQ(a.tipo, Tipo::Tomado) << a.error;
    fs.fallar(archivos::Operacion::Abrir, archivo, denegado, 1);
    EXPECT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Ocupado);
    const std::string carpeta = (t / "candados").string();
    EXPECT_EQ(fs.diario(), (std::vector<std::string>{"estado " + carpeta, "abrir " + archivo, "abrir " + archivo,
                                                     "estado " + carpeta, "abrir " + archivo, "abrir " + archivo}));
  }
  {
    // Not even readable: access denied counts as held, so that two accounts
    // never serve the same database.
    archivos::ArchivosConFallas fs;
    fs.fallar(archivos::Operacion::Abrir, archivo, denegado);
    archivos::UsarArchivos usar(fs);
    auto o = c.crear("Global\\Velmora");
    EXPECT_EQ(o.tipo, Tipo::Ocupado) << o.error;
    EXPECT_EQ(o.candado, nullptr);
  }
  {
    // Any other failure is the system's error, never a lock taken.
    archivos::ArchivosConFallas fs;
    fs.fallar(archivos::Operacion::Abrir, archivo, archivos::ErrorSo::de_errno(EIO));
    archivos::UsarArchivos usar(fs);
    auto f = c.crear("Global\\Velmora");
    EXPECT_EQ(f.tipo, Tipo::Fallo);
    EXPECT_EQ(f.error, archivos::ErrorSo::de_errno(EIO).descripcion);
  }
  EXPECT_EQ(c.crear("Global\\Velmora").tipo, Tipo::Tomado);
}

TEST(Candado, LaCarpetaSeCreaConLasDeArribaParaTodos) {
  pruebas::CarpetaTemporal t;
  CandadosArchivo c(t / "run" / "lock" / "velmora");
  auto a = c.crear("Local\\Velmora-0123456789abcdef");
  ASSERT_EQ(a.tipo, Tipo::Tomado) << a.error;
  for (const auto& carpeta : {t / "run", t / "run" / "lock", t / "run" / "lock" / "velmora"}) {
    struct stat st {};
    ASSERT_EQ(::stat(carpeta.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u) << carpeta;
  }
}

TEST(Candado, LosDeLaMaquinaEnUnaCarpetaFijaSeaCualSeaElEntorno) {
  // A fresh process: the machine's locks are chosen once, on first use.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ::setenv("TMPDIR", "/no/existe/velmora", 1);
        auto* c = dynamic_cast<CandadosArchivo*>(&sistema());
        std::_Exit(c && c->archivo("Global\\Velmora") == "/run/lock/velmora/Global-Velmora.lock" ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(Candado, SimuladoGuardaElDiarioYObedeceLoForzado) {
  CandadosSimulados s;
  s.forzar(Tipo::Fallo, "Acceso denegado. (os error 5)");
  auto f = s.crear("A");
  EXPECT_EQ(f.tipo, Tipo::Fallo);
  EXPECT_EQ(f.error, "Acceso denegado. (os error 5)");
  auto a = s.crear("A");
  EXPECT_EQ(a.tipo, Tipo::Tomado);
  EXPECT_TRUE(s.tomado("A"));
  EXPECT_EQ(s.crear("A").tipo, Tipo::Ocupado);
  a.candado.reset();
  EXPECT_FALSE(s.tomado("A"));
  EXPECT_EQ(s.diario.lineas(), (std::vector<std::string>{"crear A: Fallo", "crear A: Tomado", "crear A: Ocupado"}));
}

}  // namespace
}  // namespace plataforma::candado
