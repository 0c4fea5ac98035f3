/*
 * Runs the emptying of the data folder and its start-up completion against real temporary folders,
 * then compares the returned lists with what is left on disk. Failures are staged by an
 * ArchivosConFallas put in place with UsarArchivos: it answers a chosen operation on a chosen path
 * with a given error, and it keeps a journal of the calls. The name and error-text helpers are
 * checked first, because the later expectations build their messages from them. The last test goes
 * through the three outcomes of finishing an interrupted deletion.
 */
#include "servidor/datos/vaciado.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"
#include "servidor/datos/apoyo_pruebas.h"

namespace servidor::datos {
namespace {

namespace fs = std::filesystem;
using plataforma::archivos::ArchivosConFallas;
using plataforma::archivos::ErrorSo;
using plataforma::archivos::Operacion;
using plataforma::archivos::UsarArchivos;
using apoyo::entradas;
using Lista = std::vector<std::string>;

// Writes each file with its own name as content, so a later read shows whether a file that was
// renamed and renamed back is under its own name again.
void llenar(const fs::path& carpeta, const Lista& archivos) {
  for (const auto& n : archivos) pruebas::escribir_archivo(carpeta / n, n);
}

TEST(ArchivosDeDatos, SoloLosOchoYSusApartados) {
  for (const char* n : {"pos.db", "pos.db-wal", "pos.db-shm", "pos.db-journal", "kelp.db", "kelp.db-wal",
                        "kelp.db-shm", "kelp.db-journal"}) {
    EXPECT_TRUE(es_archivo_de_datos(n)) << n;
    EXPECT_FALSE(es_archivo_apartado(n)) << n;
    EXPECT_TRUE(es_archivo_apartado(std::string(n) + ".eliminando")) << n;
    EXPECT_TRUE(es_archivo_de_datos(std::string(n) + ".eliminando")) << n;
  }
  // Near misses: the comparison is case-sensitive and takes off one suffix only, so
  // "pos.db.eliminando.eliminando" leaves "pos.db.eliminando", which is not one of the eight
  // names.
  for (const char* n : {"POS.db", "pos.db.eliminando.eliminando", "acceso.db", "pos.log", ".eliminando",
                        "pos.db-wal2", "kelp.db.eliminand"}) {
    EXPECT_FALSE(es_archivo_de_datos(n)) << n;
    EXPECT_FALSE(es_archivo_apartado(n)) << n;
  }
}

TEST(TextoDeError, SinElCodigoDelSistema) {
  EXPECT_EQ(texto_de_error(ErrorSo::de_codigo(5)), "Acceso denegado.");
  // Only an ending with digits in it is cut; with "x" or "-5" in place of the number the text
  // comes back whole.
  EXPECT_EQ(texto_de_error(ErrorSo::sin_codigo("roto (os error x)")), "roto (os error x)");
  EXPECT_EQ(texto_de_error(ErrorSo::sin_codigo("roto (os error -5)")), "roto (os error -5)");
  EXPECT_EQ(texto_de_error(ErrorSo::sin_codigo("nada")), "nada");
}

TEST(VaciarCarpeta, TodoSeBorraEnOrdenDeBytes) {
  pruebas::CarpetaTemporal t;
  llenar(t.ruta(), {"pos.db", "pos.db-wal", "kelp.db", "pos.log"});
  fs::create_directories(t / "backups" / "viejos");
  llenar(t / "backups" / "viejos", {"a.tar"});
  fs::create_symlink(t / "backups", t / "atajo");
  const auto r = vaciar_carpeta_de_datos(t.ruta());
  EXPECT_EQ(r.carpeta, t.ruta().string());
  // Entries come back under their original names, though the databases were deleted under their
  // set-aside ones. The link "atajo" sorts before "backups", so it goes while its target still
  // exists.
  EXPECT_EQ(r.borrados, (Lista{"atajo", "backups", "kelp.db", "pos.db", "pos.db-wal", "pos.log"}));
  EXPECT_EQ(r.no_borrados, Lista{});
  EXPECT_EQ(entradas(t.ruta()), Lista{});
}

TEST(VaciarCarpeta, UnaCarpetaQueNoEstaOQueNoSeLee) {
  pruebas::CarpetaTemporal t;
  auto r = vaciar_carpeta_de_datos(t / "no-esta");
  EXPECT_EQ(r.borrados, Lista{});
  EXPECT_EQ(r.no_borrados, Lista{});
  // Not an empty success: the folder is there and nothing was deleted.
  llenar(t.ruta(), {"pos.db"});
  ArchivosConFallas a;
  a.fallar(Operacion::Listar, t.ruta().string(), ErrorSo::de_codigo(5));
  UsarArchivos usar(a);
  r = vaciar_carpeta_de_datos(t.ruta());
  EXPECT_EQ(r.borrados, Lista{});
  EXPECT_EQ(r.no_borrados, Lista{t.ruta().string() + ": Acceso denegado."});
  EXPECT_EQ(entradas(t.ruta()), Lista{"pos.db"});
}

TEST(VaciarCarpeta, LasDosBasesVanJuntas) {
  pruebas::CarpetaTemporal t;
  llenar(t.ruta(), {"kelp.db", "pos.db", "pos.db-wal", "pos.db-shm", "pos.log", "z.txt"});
  ArchivosConFallas a;
  // In sorted order kelp.db, pos.db and pos.db-shm are renamed before pos.db-wal fails, and those
  // three are then renamed back. The reason given for them names pos.db, which is "pos.db-wal" cut
  // at its hyphen. Files that are not databases are deleted all the same.
  a.fallar(Operacion::Renombrar, (t / "pos.db-wal").string(), ErrorSo::de_codigo(32));
  UsarArchivos usar(a);
  const auto r = vaciar_carpeta_de_datos(t.ruta());
  const std::string juntas = ": no se borró porque pos.db no se pudo borrar: las dos bases van juntas";
  EXPECT_EQ(r.borrados, (Lista{"pos.log", "z.txt"}));
  EXPECT_EQ(r.no_borrados,
            (Lista{"kelp.db" + juntas, "pos.db" + juntas, "pos.db-shm" + juntas,
                   "pos.db-wal: " + texto_de_error(ErrorSo::de_codigo(32))}));
  EXPECT_EQ(entradas(t.ruta()), (Lista{"kelp.db", "pos.db", "pos.db-shm", "pos.db-wal"}));
  for (const char* n : {"kelp.db", "pos.db"}) EXPECT_EQ(pruebas::leer_archivo(t / n), n) << "back in its place";
}

TEST(VaciarCarpeta, UnaBaseQueNoVuelveQuedaApartadaYNoSeDaPorGuardada) {
  pruebas::CarpetaTemporal t;
  llenar(t.ruta(), {"kelp.db", "pos.db", "pos.db-wal"});
  ArchivosConFallas a;
  a.fallar(Operacion::Renombrar, (t / "pos.db-wal").string(), ErrorSo::de_codigo(32));
  // This failure hits the way back: the rename whose source is the set-aside name. pos.db returns
  // to its place, kelp.db cannot.
  a.fallar(Operacion::Renombrar, (t / "kelp.db.eliminando").string(), ErrorSo::de_codigo(5));
  UsarArchivos usar(a);
  const auto r = vaciar_carpeta_de_datos(t.ruta());
  EXPECT_EQ(r.no_borrados[0], "kelp.db: no volvió a su lugar (Acceso denegado.); queda como kelp.db.eliminando y se "
                              "borra al volver a abrir Velmora");
  EXPECT_EQ(entradas(t.ruta()), (Lista{"kelp.db.eliminando", "pos.db", "pos.db-wal"}));
  EXPECT_TRUE(hay_borrado_interrumpido(t.ruta()));
}

TEST(VaciarCarpeta, UnApartadoViejoSeReemplazaYSuBorradoFalla) {
  pruebas::CarpetaTemporal t;
  // Renaming pos.db replaces the old set-aside file, so both listed names now lead to one path.
  // Deleting it for pos.db succeeds; the second deletion, for "pos.db.eliminando", finds nothing
  // and reports ENOENT.
  llenar(t.ruta(), {"pos.db", "pos.db.eliminando"});
  const auto r = vaciar_carpeta_de_datos(t.ruta());
  EXPECT_EQ(r.borrados, Lista{"pos.db"});
  ASSERT_EQ(r.no_borrados.size(), 1u);
  EXPECT_EQ(r.no_borrados[0], "pos.db.eliminando: " + texto_de_error(ErrorSo::de_errno(ENOENT)));
  EXPECT_EQ(entradas(t.ruta()), Lista{});
}

TEST(VaciarCarpeta, NadaSeBorraAntesDeApartarLasBases) {
  pruebas::CarpetaTemporal t;
  llenar(t.ruta(), {"kelp.db", "pos.db", "a.txt"});
  ArchivosConFallas a;
  {
    UsarArchivos usar(a);
    vaciar_carpeta_de_datos(t.ruta());
  }
  const std::string c = t.ruta().string() + "/";
  // a.txt sorts before both databases, yet its deletion comes after the two renames.
  EXPECT_EQ(a.diario(), (Lista{"listar " + t.ruta().string(), "renombrar " + c + "kelp.db",
                               "renombrar " + c + "pos.db", "borrar_arbol " + c + "a.txt",
                               "borrar " + c + "kelp.db.eliminando", "borrar " + c + "pos.db.eliminando"}));
}

TEST(BorradoInterrumpido, SeTerminaOQuedaDichoPorQueNo) {
  pruebas::CarpetaTemporal t;
  EXPECT_TRUE(std::holds_alternative<NadaPendiente>(terminar_borrado_interrumpido(t.ruta())));
  llenar(t.ruta(), {"pos.db"});
  EXPECT_TRUE(std::holds_alternative<NadaPendiente>(terminar_borrado_interrumpido(t.ruta())));
  // A database under its normal name is no sign of an interrupted deletion, so the start-up step
  // must leave it alone.
  EXPECT_EQ(entradas(t.ruta()), Lista{"pos.db"});

  // A power cut after the renames: every entry goes at the next start.
  llenar(t.ruta(), {"kelp.db.eliminando", "pos.log"});
  auto r = terminar_borrado_interrumpido(t.ruta());
  ASSERT_TRUE(std::holds_alternative<BorradoTerminado>(r));
  EXPECT_EQ(std::get<BorradoTerminado>(r).no_borrados, Lista{});
  EXPECT_EQ(entradas(t.ruta()), Lista{});

  // pos.db is set aside and deleted normally; only the older kelp.db.eliminando resists. Its
  // presence afterwards is what makes the result BorradoNoTerminado.
  llenar(t.ruta(), {"kelp.db.eliminando", "pos.db"});
  ArchivosConFallas a;
  a.fallar(Operacion::Borrar, (t / "kelp.db.eliminando").string(), ErrorSo::de_codigo(32));
  UsarArchivos usar(a);
  r = terminar_borrado_interrumpido(t.ruta());
  ASSERT_TRUE(std::holds_alternative<BorradoNoTerminado>(r));
  EXPECT_EQ(std::get<BorradoNoTerminado>(r).mensaje,
            "Un «Eliminar» de los datos se había cortado a medias y no se pudo terminar: kelp.db.eliminando: " +
                texto_de_error(ErrorSo::de_codigo(32)) +
                ". Cerrá el programa que tenga abierta la base y volvé a abrir Velmora.");
  EXPECT_EQ(entradas(t.ruta()), Lista{"kelp.db.eliminando"});
}

}  // namespace
}  // namespace servidor::datos
