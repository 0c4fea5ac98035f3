/*
 * Builds real databases in temporary folders and checks both the result and what is left on disk.
 * Most refusals are provoked by editing the built-in contract as JSON through contrato, which
 * reads it back so that the builder gets the same type as in normal use. archivos then lists the
 * whole folder, so a forgotten temporary file or journal fails a test as surely as a missing
 * database. The last tests call citar_identificador and descartar_diarios directly.
 */
#include "base/nueva.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>

#include "base/apoyo_pruebas.h"
#include "pruebas/apoyo.h"

namespace base::nueva {
namespace {

namespace fs = std::filesystem;
using base::pruebas::Conexion;
using nlohmann::json;

std::set<std::string> archivos(const fs::path& carpeta) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(carpeta)) out.insert(e.path().filename().string());
  return out;
}

// The edited contract must still get through leer_contrato, so a change made here tests the checks
// of the builder and not those of the reader. If it does not, the test is marked as failed and
// goes on with an empty contract.
ContratoBaseNueva contrato(const std::function<void(json&)>& cambio) {
  json d = json::parse(CONTRATO);
  cambio(d);
  auto r = leer_contrato(d.dump());
  EXPECT_TRUE(r.ok()) << mostrar_error(r.error());
  return r.ok() ? std::move(r).valor() : ContratoBaseNueva{};
}

// Returns a reference into d, so that edits by the caller change the contract itself. A table
// without seed rows throws.
json& filas_de(json& d, const std::string& tabla) {
  for (json& t : d["filas"]) {
    if (t["tabla"] == tabla) return t;
  }
  throw std::runtime_error("sin filas de " + tabla);
}

// Same layout as SQLite's CURRENT_TIMESTAMP. Its fields run from year to second with fixed widths,
// so comparing the texts compares the times.
std::string ahora_utc() {
  char b[32];
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
  return b;
}

TEST(CrearDesdeContrato, DejaSoloLaBaseCompleta) {
  ::pruebas::CarpetaTemporal dir;
  const std::string antes = ahora_utc();
  auto r = crear_desde_contrato(dir / "pos.db");
  const std::string despues = ahora_utc();
  ASSERT_TRUE(r.ok()) << mostrar_error(r.error());
  // Listed before the database is opened below, since a connection in WAL mode may put -wal and
  // -shm files beside it.
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db"});

  Conexion c(dir / "pos.db");
  EXPECT_EQ(c.uno("SELECT count(*) || '|' || max(version) FROM schema_version"), "110|115");
  std::string versiones;
  for (int v = 1; v <= 115; ++v) {
    // These five numbers have no row, which is why 115 versions give a count of 110.
    if (v == 45 || v == 47 || v == 70 || v == 81 || v == 82) continue;
    versiones += (versiones.empty() ? "" : ",") + std::to_string(v);
  }
  EXPECT_EQ(c.uno("SELECT group_concat(version, ',' ORDER BY version) FROM schema_version"), versiones);
  // The seed rows must keep the rowids given in the contract, and in this table those equal the
  // version.
  EXPECT_EQ(c.uno("SELECT count(*) FROM schema_version WHERE version <> rowid"), "0");
  const struct {
    const char* pragma;
    const char* valor;
  } pragmas[] = {{"journal_mode", "wal"}, {"page_size", "4096"}, {"auto_vacuum", "0"},
                 {"encoding", "UTF-8"},   {"user_version", "0"},  {"application_id", "0"}};
  for (const auto& p : pragmas) EXPECT_EQ(c.uno(std::string("PRAGMA ") + p.pragma), p.valor) << p.pragma;
  // Each database records when it was made, in SQLite's own UTC time.
  EXPECT_EQ(c.uno("SELECT count(*) FROM schema_version WHERE fecha_aplicada GLOB "
                  "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]' "
                  "AND fecha_aplicada BETWEEN '" + antes + "' AND '" + despues + "'"),
            "110");
  EXPECT_EQ(c.uno("PRAGMA integrity_check"), "ok");
}

// Every refusal leaves the folder as it found it.
TEST(CrearBaseNueva, RechazosQueNoDejanNada) {
  const struct {
    const char* que;
    std::function<void(json&)> cambio;
    const char* mensaje;  // whole message, or its start when it ends in "..."
  } casos[] = {
      {"contrato de la 114", [](json& d) { d["version"] = 114; },
       "No se pudo crear la base nueva (el contrato es de la versión 114 y este programa es de la "
       "115). No quedó ninguna base a medias. Qué hacer: revisá que la carpeta de datos exista, que "
       "se pueda escribir en ella y que haya lugar en el disco, y volvé a abrir el programa."},
      {"versiones sólo hasta la 114",
       [](json& d) {
         json& filas = filas_de(d, "schema_version")["filas"];
         // Drops the row of version 115. The contract still says 115, so the first check passes
         // and the refusal comes from reading the version back after the tables are filled.
         filas.erase(filas.size() - 1);
       },
       "No se pudo crear la base nueva (la base nueva quedó en la versión 114, y el contrato dice 115). ..."},
      {"sentencia con error de sintaxis", [](json& d) { d["esquema"][0]["sql"] = "CREATE TABLA x (a)"; },
       "No se pudo crear la base nueva (Error de SQLite: ..."},
      {"literal roto en una fila", [](json& d) { filas_de(d, "paises")["filas"][0]["valores"][1]["sql"] = "'Paraguay"; },
       "No se pudo crear la base nueva (Error de SQLite: ..."},
      {"encoding en minúsculas", [](json& d) { d["pragmas"]["encoding"] = "utf-8"; },
       "El contrato de la base nueva que trae el programa no se puede leer (pragmas): ..."},
      {"journal_mode con dígitos", [](json& d) { d["pragmas"]["journal_mode"] = "wa1"; },
       "El contrato de la base nueva que trae el programa no se puede leer (pragmas): ..."},
      {"modo de diario que SQLite no toma", [](json& d) { d["pragmas"]["journal_mode"] = "rapido"; },
       "No se pudo crear la base nueva (el modo del diario quedó en delete, no en rapido). ..."},
      {"tabla sin sql", [](json& d) { d["esquema"][0].erase("sql"); },
       "El contrato de la base nueva que trae el programa no se puede leer (categorias_productos sin sql): ..."},
      {"fila sin rowid", [](json& d) { filas_de(d, "etiquetas")["filas"][1].erase("rowid"); },
       "El contrato de la base nueva que trae el programa no se puede leer (fila sin rowid): ..."},
  };
  for (const auto& caso : casos) {
    ::pruebas::CarpetaTemporal dir;
    // Except for the wrong contract version, these cases fail after the temporary file has been
    // opened, so the empty folder checked below also proves the clean-up.
    auto r = crear_base_nueva(contrato(caso.cambio), dir / "pos.db");
    ASSERT_FALSE(r.ok()) << caso.que;
    const std::string m = mostrar_error(r.error());
    std::string esperado = caso.mensaje;
    if (esperado.ends_with("...")) {
      // Cuts the three dots and compares only the start, because the rest of the message is
      // SQLite's wording or general advice.
      esperado.resize(esperado.size() - 3);
      EXPECT_TRUE(m.starts_with(esperado)) << caso.que << ": " << m;
    } else {
      EXPECT_EQ(m, esperado) << caso.que;
    }
    EXPECT_TRUE(archivos(dir.ruta()).empty()) << caso.que;
  }
}

TEST(CrearBaseNueva, JournalModeSinDistinguirMayusculas) {
  ::pruebas::CarpetaTemporal dir;
  // SQLite answers "wal" in small letters, so an exact comparison in the builder would refuse this
  // contract.
  auto r = crear_base_nueva(contrato([](json& d) { d["pragmas"]["journal_mode"] = "WAL"; }), dir / "pos.db");
  ASSERT_TRUE(r.ok()) << mostrar_error(r.error());
  EXPECT_EQ(Conexion(dir / "pos.db").uno("PRAGMA journal_mode"), "wal");
}

TEST(CrearBaseNueva, NoCreaCarpetas) {
  ::pruebas::CarpetaTemporal dir;
  auto r = crear_desde_contrato(dir / "falta" / "pos.db");
  ASSERT_FALSE(r.ok());
  // texto is the bare reason; mostrar_error would put its fixed sentences around it.
  EXPECT_EQ(r.error().como<ErrorBase::NoSePudoCrear>()->texto,
            "no existe la carpeta " + (dir / "falta").string() +
                "; prepararla es del arranque de la casa, no de la base");
  EXPECT_TRUE(archivos(dir.ruta()).empty());
}

// Folder names that are not valid UTF-8 are shown with one replacement
// character per maximal invalid sequence.
TEST(CrearBaseNueva, RutasQueNoSonUnicodeSeMuestranConReemplazos) {
  // The replacement character U+FFFD in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // A sequence cut short counts once: f0 9f 98 is a good start of a four-byte character, so it
  // gives one replacement. Where the second byte can never follow the first, each byte counts by
  // itself: e0 80 gives two, the surrogate ed a0 80 three, and f4 90 80 80, above U+10FFFF, four.
  // Valid text such as "año" stays as it is.
  const struct {
    std::string nombre, mostrado;
  } casos[] = {
      {"a\xff" "b", "a" + r + "b"},
      {"\xe0\x80", r + r},
      {"\xf0\x9f\x98", r},
      {"\xed\xa0\x80", r + r + r},
      {"\xf4\x90\x80\x80", r + r + r + r},
      {"\xc0\xaf", r + r},
      {"a\xc3\xb1o", "a\xc3\xb1o"},
  };
  for (const auto& c : casos) {
    ::pruebas::CarpetaTemporal dir;
    // The folder is never created, so the call stops at the folder check and its message shows the
    // repaired name.
    auto res = crear_desde_contrato(dir / c.nombre / "pos.db");
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error().como<ErrorBase::NoSePudoCrear>()->texto,
              "no existe la carpeta " + dir.ruta().string() + "/" + c.mostrado +
                  "; prepararla es del arranque de la casa, no de la base");
  }
}

TEST(CrearBaseNueva, NoPisaUnaBaseQueApareceMientrasTanto) {
  ::pruebas::CarpetaTemporal dir;
  ::pruebas::escribir_archivo(dir / "pos.db", "de otro proceso");
  // The file is there from the start, but the builder looks at the target only after the temporary
  // database is finished, so this takes the same path as a file that appears during the build.
  auto r = crear_desde_contrato(dir / "pos.db");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().como<ErrorBase::NoSePudoCrear>()->texto,
            "otro proceso creó " + (dir / "pos.db").string() + " mientras tanto: no se pisa");
  EXPECT_EQ(::pruebas::leer_archivo(dir / "pos.db"), "de otro proceso");
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db"});
}

TEST(CrearBaseNueva, ReemplazaUnArchivoVacio) {
  ::pruebas::CarpetaTemporal dir;
  ::pruebas::escribir_archivo(dir / "pos.db", "");
  // An empty file holds nothing to lose and is treated like an absent one.
  ASSERT_TRUE(crear_desde_contrato(dir / "pos.db").ok());
  EXPECT_EQ(Conexion(dir / "pos.db").uno("SELECT max(version) FROM schema_version"), "115");
}

// Journals of some other database must not be replayed into the new one.
TEST(CrearBaseNueva, DescartaDiariosViejosDelDestino) {
  ::pruebas::CarpetaTemporal dir;
  for (const char* s : {"pos.db-wal", "pos.db-shm", "pos.db-journal"}) {
    ::pruebas::escribir_archivo(dir / s, std::string(100, 'x'));
  }
  ASSERT_TRUE(crear_desde_contrato(dir / "pos.db").ok());
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db"});
  EXPECT_EQ(Conexion(dir / "pos.db").uno("PRAGMA integrity_check"), "ok");
}

TEST(CrearBaseNueva, DiarioQueNoSePuedeDescartar) {
  ::pruebas::CarpetaTemporal dir;
  // A folder that is not empty cannot be deleted by fs::remove, which makes the discard fail
  // whatever the user's permissions.
  fs::create_directories(dir / "pos.db-wal" / "dentro");
  auto r = crear_desde_contrato(dir / "pos.db");
  ASSERT_FALSE(r.ok());
  const std::string& t = r.error().como<ErrorBase::NoSePudoCrear>()->texto;
  EXPECT_TRUE(t.starts_with("no se pudo descartar " + (dir / "pos.db-wal").string() + ", que es de otra base: ")) << t;
  // The discard comes before the rename, so there is no pos.db, and the temporary file is gone as
  // well.
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db-wal"});
}

TEST(CrearBaseNueva, BorraRestosDeConstruccionesCortadas) {
  ::pruebas::CarpetaTemporal dir;
  // Whatever starts with "pos.db.nueva-" goes: the process id is not checked, may be absent, and
  // may be followed by a journal suffix.
  const char* restos[] = {"pos.db.nueva-999", "pos.db.nueva-1-wal", "pos.db.nueva-"};
  // Near misses that must stay: no final hyphen, a hyphen in place of the dot, other letter case,
  // another database.
  const char* ajenos[] = {"pos.db.nueva", "pos.db-nueva-1", "POS.DB.nueva-1", "otra.db.nueva-1"};
  for (const char* n : restos) ::pruebas::escribir_archivo(dir / n, "x");
  for (const char* n : ajenos) ::pruebas::escribir_archivo(dir / n, "x");
  ASSERT_TRUE(crear_desde_contrato(dir / "pos.db").ok());
  std::set<std::string> quedan(std::begin(ajenos), std::end(ajenos));
  quedan.insert("pos.db");
  EXPECT_EQ(archivos(dir.ruta()), quedan);
}

TEST(CrearBaseNueva, RutaSinCarpetaUsaLaActual) {
  ::pruebas::CarpetaTemporal dir;
  const fs::path antes = fs::current_path();
  fs::current_path(dir.ruta());
  ::pruebas::escribir_archivo("pos.db.nueva-5", "x");
  auto r = crear_desde_contrato("pos.db");
  // Restored before the assertion, which leaves the test at once on failure and would keep later
  // tests in this folder. The current folder belongs to the whole process.
  fs::current_path(antes);
  ASSERT_TRUE(r.ok()) << mostrar_error(r.error());
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db"});
}

TEST(CrearBaseNueva, FilasDeTablaSinRowid) {
  ::pruebas::CarpetaTemporal dir;
  auto c = contrato([](json& d) {
    // The row carries no rowid, which is accepted only because sin_rowid is true; the INSERT then
    // names just the four columns.
    d["filas"].push_back({{"tabla", "resumen_dia_turno"},
                          {"sin_rowid", true},
                          {"columnas", {"dia", "id_turno", "cobros", "total_cent"}},
                          {"filas",
                           {{{"valores",
                              {{{"sql", "'2026-03-05'"}}, {{"sql", "7"}}, {{"sql", "2"}}, {{"sql", "1500"}}}}}}}});
  });
  ASSERT_TRUE(crear_base_nueva(c, dir / "pos.db").ok());
  EXPECT_EQ(Conexion(dir / "pos.db").uno("SELECT dia || '|' || id_turno || '|' || cobros || '|' || total_cent "
                                         "FROM resumen_dia_turno"),
            "2026-03-05|7|2|1500");
}

TEST(CitarIdentificador, DuplicaLasComillas) {
  EXPECT_EQ(citar_identificador("paises"), "\"paises\"");
  EXPECT_EQ(citar_identificador("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(citar_identificador(""), "\"\"");
}

TEST(DescartarDiarios, LosQueFaltanNoSonError) {
  ::pruebas::CarpetaTemporal dir;
  ::pruebas::escribir_archivo(dir / "pos.db-shm", "x");
  ::pruebas::escribir_archivo(dir / "pos.db", "se queda");
  // Only "-shm" exists, so the other two removals meet missing files. The database itself must
  // stay.
  ASSERT_TRUE(descartar_diarios(dir / "pos.db").ok());
  EXPECT_EQ(archivos(dir.ruta()), std::set<std::string>{"pos.db"});
}

}  // namespace
}  // namespace base::nueva
