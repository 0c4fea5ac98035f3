#include "servidor/main/archivo_de_acceso.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "acceso/paquete.h"
#include "nucleo/solo_lectura.h"
#include "plataforma/archivos.h"
#include "pruebas/apoyo.h"
#include "pruebas/bases.h"

namespace servidor::main {
namespace {

namespace fs = std::filesystem;

// acceso.db as the program leaves it, in write-ahead mode: a paired phone
// and a recovery code in the file, and `en_log` only in its -wal (with its
// -shm) as a cut leaves it.
void acceso_con_log(const fs::path& ruta, const std::string& en_log) {
  pruebas::base_con_log_pendiente(
      ruta,
      "CREATE TABLE aparatos (id INTEGER PRIMARY KEY, nombre TEXT); "
      "CREATE TABLE recuperacion_codigo (id_usuario INTEGER PRIMARY KEY, hash BLOB); "
      "INSERT INTO aparatos (nombre) VALUES ('Caja 2'); INSERT INTO recuperacion_codigo VALUES (1, x'00');",
      en_log);
}

// Three transactions of the log, each a phone more.
const std::string kTresEnElLog =
    "INSERT INTO aparatos (nombre) SELECT hex(zeroblob(3000)); INSERT INTO aparatos (nombre) SELECT "
    "hex(zeroblob(3000)); INSERT INTO aparatos (nombre) SELECT hex(zeroblob(3000));";

// The folders in `copias` whose name ends with `fin`.
std::vector<fs::path> apartados(const fs::path& copias, const std::string& fin) {
  std::vector<fs::path> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(copias, ec))
    if (e.path().filename().string().ends_with(fin)) r.push_back(e.path());
  return r;
}

// The administrator's notice of a damaged acceso.db kept aside in `aparte`.
std::string aviso_de(const fs::path& aparte) {
  return "El archivo de los aparatos y del acceso de esta PC estaba dañado: se guardó aparte, tal cual, en " +
         aparte.string() +
         ", y se hizo uno nuevo. Las ventas, los productos, el stock y los usuarios con sus claves no están en ese "
         "archivo y siguen como estaban. Lo que hay que volver a hacer: vincular de nuevo los celulares y configurar "
         "otra vez la recuperación del acceso.";
}

// The names in a folder.
std::set<std::string> nombres_en(const fs::path& carpeta) {
  std::set<std::string> r;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(carpeta, ec)) r.insert(e.path().filename().string());
  return r;
}

// At start-up, before anything opens acceso.db: a damaged file is kept
// aside byte for byte with its log files and removed, so that the opening
// makes a new one, its notice waiting beside the copy until a start
// stores it, once; a log the start-up log check would not open as it is
// is kept aside, then replayed as far as it can be checked, or dropped
// from a sound file; what needs nothing is left alone. Nothing is written
// beside the file's folder but the kept copies.
TEST(ArchivoDeAcceso, AlArrancarLoDanadoQuedaAparteYLoSanoSeAbre) {
  struct Caso {
    const char* nombre;
    std::function<void(const fs::path&)> preparar;
    const char* fin;                   // of the folder kept aside; null: nothing kept
    std::set<std::string> guardados;   // the files kept there
    bool nuevo;                        // the file went aside: a new one is to be made
    std::set<std::string> quedan;      // what is left beside it
  };
  const Caso casos[] = {
      {"texto encima", [](const fs::path& a) { pruebas::escribir_archivo(a, "lista de compras: yerba, chipa\n"); },
       "_acceso", {"acceso.db"}, true, {}},
      {"texto encima, con su log",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         pruebas::escribir_archivo(a, "lista de compras: yerba, chipa\n");
       },
       "_acceso", {"acceso.db", "acceso.db-wal", "acceso.db-shm"}, true, {}},
      {"una página de aparatos",
       [](const fs::path& a) {
         acceso_con_log(a, "SELECT 1");
         pruebas::danar_base(a, pruebas::Dano::UnaPagina, "aparatos");
       },
       "_acceso", {"acceso.db"}, true, {}},
      {"una página de recuperacion_codigo",
       [](const fs::path& a) {
         acceso_con_log(a, "SELECT 1");
         pruebas::danar_base(a, pruebas::Dano::UnaPagina, "recuperacion_codigo");
       },
       "_acceso", {"acceso.db"}, true, {}},
      {"un log dañado en el medio",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         ASSERT_TRUE(pruebas::danar_en_medio_del_log(a));
       },
       "_registro_danado", {"acceso.db-wal", "acceso.db-shm"}, false, {"acceso.db", "acceso.db-wal", "acceso.db-shm"}},
      {"un log que SQLite no toma",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         pruebas::pisar_log_con_ruido(a);
       },
       "_registro_ilegible", {"acceso.db-wal", "acceso.db-shm"}, false, {"acceso.db"}},
      {"ruido en los marcos del log",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         pruebas::pisar_marcos_con_ruido(a);
       },
       nullptr, {}, false, {"acceso.db", "acceso.db-wal", "acceso.db-shm"}},
      {"sano, con su log", [](const fs::path& a) { acceso_con_log(a, kTresEnElLog); }, nullptr, {}, false,
       {"acceso.db", "acceso.db-wal", "acceso.db-shm"}},
      {"no está", [](const fs::path&) {}, nullptr, {}, false, {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    fs::create_directories(t / "host");
    const fs::path acceso = t / "host" / "acceso.db", copias = t / "data" / "backups";
    c.preparar(acceso);
    const auto antes = pruebas::archivos_de_base(acceso);

    const RevisionDeAcceso r = revisar_acceso_al_arrancar(acceso, copias);
    EXPECT_FALSE(r.problema) << r.problema->texto;
    EXPECT_FALSE(nucleo::base_protegida(acceso));
    // A start whose acceso.db could not take it, then two that could.
    std::vector<std::string> anotados;
    anotar_avisos_de_acceso_apartado(copias, [](const std::string&) { return false; });
    for (int i = 0; i < 2; ++i)
      anotar_avisos_de_acceso_apartado(copias, [&](const std::string& aviso) {
        anotados.push_back(aviso);
        return true;
      });
    std::set<std::string> quedan;
    for (const auto& [nombre, suma] : pruebas::archivos_de_base(acceso)) quedan.insert(nombre);
    EXPECT_EQ(quedan, c.quedan);
    EXPECT_EQ(fs::exists(t / "host" / ".velmora-prueba-de-escritura"), false);
    if (c.fin == nullptr) {
      EXPECT_FALSE(fs::exists(copias));
      EXPECT_FALSE(r.aviso);
      EXPECT_EQ(anotados, std::vector<std::string>{});
      continue;
    }
    const auto aparte = apartados(copias, c.fin);
    ASSERT_EQ(aparte.size(), 1u);
    std::map<std::string, std::string> guardados;
    for (const std::string& nombre : c.guardados) guardados[nombre] = antes.at(nombre);
    EXPECT_EQ(pruebas::archivos_de_base(aparte.front() / "acceso.db"), guardados);
    EXPECT_EQ(nombres_en(aparte.front()), c.guardados);
    EXPECT_EQ(r.aviso.has_value(), c.nuevo);
    if (c.nuevo) {
      EXPECT_TRUE(aparte.front().filename().string().starts_with("danada_")) << aparte.front();
      EXPECT_EQ(*r.aviso, aviso_de(aparte.front()));
      EXPECT_EQ(anotados, std::vector{aviso_de(aparte.front())});
    } else {
      EXPECT_EQ(anotados, std::vector<std::string>{});
      // What the first connection reads: the phones of the file, and of
      // the log as far as it can be checked.
      EXPECT_TRUE(acceso::paquete::comprobar_integridad_sin_escribir(acceso).sana());
    }
  }
}

// What has to be kept aside and cannot be (a file where the backups folder
// goes) is not touched: no file is removed or mended, the file is kept from
// this process's writes, and the start goes to recovery saying why and
// what to do.
TEST(ArchivoDeAcceso, AlArrancarLoQueNoSePuedeGuardarApartNoSeToca) {
  const struct {
    const char* nombre;
    std::function<void(const fs::path&)> preparar;
    std::string dice;  // how the problem begins
  } casos[] = {
      {"el archivo dañado",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         pruebas::danar_base(a, pruebas::Dano::UnaPagina, "aparatos");
       },
       "El archivo de los aparatos y del acceso de esta PC (acceso.db) está dañado: SQLite no lo puede leer entero ("},
      {"un log dañado en el medio",
       [](const fs::path& a) {
         acceso_con_log(a, kTresEnElLog);
         ASSERT_TRUE(pruebas::danar_en_medio_del_log(a));
       },
       "El registro de escritura de la base (acceso.db-wal) está dañado en el medio: el marco "},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    pruebas::CarpetaTemporal t;
    fs::create_directories(t / "host");
    fs::create_directories(t / "data");
    const fs::path acceso = t / "host" / "acceso.db", copias = t / "data" / "backups";
    pruebas::escribir_archivo(copias, "no es una carpeta\n");
    c.preparar(acceso);
    const auto antes = pruebas::archivos_de_base(acceso);

    const RevisionDeAcceso r = revisar_acceso_al_arrancar(acceso, copias);
    ASSERT_TRUE(r.problema);
    EXPECT_FALSE(r.aviso);
    EXPECT_EQ(r.problema->clase, ClaseProblema::Casa);
    EXPECT_TRUE(r.problema->texto.starts_with(c.dice)) << r.problema->texto;
    EXPECT_NE(r.problema->texto.find(" en la carpeta " + copias.string() +
                                     ", y no pudo ([WinError 183] No se puede crear un archivo que ya existe: '" +
                                     copias.string() +
                                     "'). No se tocó nada: el archivo y su registro quedaron como estaban. Qué hacer: "
                                     "liberá espacio en el disco (o arreglá esa carpeta, si no se puede escribir en "
                                     "ella) y volvé a abrir Velmora. Archivo: " +
                                     acceso.string()),
              std::string::npos)
        << r.problema->texto;
    EXPECT_EQ(pruebas::archivos_de_base(acceso), antes);
    EXPECT_TRUE(nucleo::base_protegida(acceso));
  }
}

// A damaged acceso.db kept aside and then refused its removal is still
// there: that start says to let Velmora write in the folder, and stores no
// notice of a new file it did not make; the start that takes it away keeps
// it aside again and tells that one, once.
TEST(ArchivoDeAcceso, UnDanadoQueNoSePudoQuitarSeAvisaCuandoSeQuita) {
  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "host");
  const fs::path acceso = t / "host" / "acceso.db", copias = t / "data" / "backups";
  pruebas::escribir_archivo(acceso, "lista de compras: yerba, chipa\n");
  std::vector<std::string> anotados;
  const auto anotar = [&](const std::string& aviso) {
    anotados.push_back(aviso);
    return true;
  };
  {
    plataforma::archivos::ArchivosConFallas fallas;
    fallas.fallar(plataforma::archivos::Operacion::Borrar, acceso.string(),
                  plataforma::archivos::ErrorSo::de_errno(EACCES));
    plataforma::archivos::UsarArchivos usar(fallas);
    const RevisionDeAcceso r = revisar_acceso_al_arrancar(acceso, copias);
    ASSERT_TRUE(r.problema);
    EXPECT_EQ(r.problema->clase, ClaseProblema::Casa);
    EXPECT_EQ(r.problema->traba, TrabaDeCasa::Escritura);
    EXPECT_FALSE(r.aviso);
  }
  EXPECT_TRUE(fs::exists(acceso));
  const auto primero = apartados(copias, "_acceso");
  ASSERT_EQ(primero.size(), 1u);
  EXPECT_EQ(nombres_en(primero.front()), std::set<std::string>{"acceso.db"});
  anotar_avisos_de_acceso_apartado(copias, anotar);
  EXPECT_EQ(anotados, std::vector<std::string>{});

  EXPECT_FALSE(revisar_acceso_al_arrancar(acceso, copias).problema);
  EXPECT_FALSE(fs::exists(acceso));
  anotar_avisos_de_acceso_apartado(copias, anotar);
  anotar_avisos_de_acceso_apartado(copias, anotar);
  const auto ambos = apartados(copias, "_acceso");
  ASSERT_EQ(ambos.size(), 2u);
  const fs::path segundo = ambos.front() == primero.front() ? ambos.back() : ambos.front();
  EXPECT_EQ(anotados, std::vector{aviso_de(segundo)});
}

// A kill at any moment of the start that keeps a damaged acceso.db aside
// and makes a new one (the file layer cut at each of its operations in
// turn, then the starts after it on the machine's files) never loses the
// notice of where the damaged file went: a later start stores, once, the
// notice of a folder that holds it byte for byte with its log files, and
// no notice of a folder that does not.
TEST(ArchivoDeAcceso, UnCorteAlApartarloNoPierdeElAvisoDeDondeQuedo) {
  for (std::size_t corte = 0;; ++corte) {
    SCOPED_TRACE("cortado en la operación " + std::to_string(corte));
    pruebas::CarpetaTemporal t;
    fs::create_directories(t / "host");
    const fs::path acceso = t / "host" / "acceso.db", copias = t / "data" / "backups";
    acceso_con_log(acceso, kTresEnElLog);
    pruebas::escribir_archivo(acceso, "lista de compras: yerba, chipa\n");
    const auto danado = pruebas::archivos_de_base(acceso);
    bool entero = false;
    {
      plataforma::archivos::ArchivosConFallas fallas;
      fallas.cortar_desde(corte);
      plataforma::archivos::UsarArchivos usar(fallas);
      (void)revisar_acceso_al_arrancar(acceso, copias);
      entero = fallas.diario().size() <= corte;
    }
    const RevisionDeAcceso despues = revisar_acceso_al_arrancar(acceso, copias);
    EXPECT_FALSE(despues.problema) << despues.problema->texto;
    EXPECT_FALSE(fs::exists(acceso));
    std::vector<std::string> anotados;
    for (int i = 0; i < 2; ++i)
      anotar_avisos_de_acceso_apartado(copias, [&](const std::string& aviso) {
        anotados.push_back(aviso);
        return true;
      });
    bool dicho = false;
    for (const fs::path& aparte : apartados(copias, "_acceso")) {
      const auto veces = std::count(anotados.begin(), anotados.end(), aviso_de(aparte));
      EXPECT_LE(veces, 1) << aparte;
      const auto guardados = pruebas::archivos_de_base(aparte / "acceso.db");
      if (veces == 1) {
        EXPECT_EQ(guardados.contains("acceso.db") ? guardados.at("acceso.db") : "", danado.at("acceso.db")) << aparte;
      }
      dicho = dicho || (veces == 1 && guardados == danado);
    }
    EXPECT_TRUE(dicho);
    if (entero) break;
  }
}

}  // namespace
}  // namespace servidor::main
