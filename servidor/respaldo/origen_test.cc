/*
 * Checks which offered files a restore accepts as its source, and the exact Spanish text that
 * turns the others away. The first test runs a table of files through preparar_origen, with
 * revisar flattening each result to one string so that acceptances and refusals compare alike. The
 * second covers the page size rule and the entry point that goes by file extension. Each test
 * builds its own apoyo::Instalacion and derives its files from that installation's copy, and texts
 * are compared whole, so rewording a message breaks them.
 */
#include "servidor/respaldo/origen.h"

#include <gtest/gtest.h>

#include "acceso/paquete.h"
#include "servidor/respaldo/apoyo_pruebas.h"

namespace servidor::respaldo {
namespace {

namespace fs = std::filesystem;

// Starts with a space because it is appended straight after a refusal's full stop. Only some
// refusals carry it: those for an empty file or a plain database that does not fit end without it.
constexpr std::string_view kNada = " No se restauró nada: tu base quedó exactamente como estaba.";

// What the check made of the file: "ok {version} {con kelp|sin kelp}" or
// the refusal.
std::string revisar(const fs::path& archivo, const fs::path& temporal) {
  auto r = preparar_origen(archivo, temporal);
  if (!r) return r.error();
  return "ok " + std::to_string(r->version) + (r->ruta_kelp ? " con kelp" : " sin kelp");
}

TEST(PrepararOrigen, QueCopiaSeAceptaYQueSeRechaza) {
  apoyo::Instalacion i;
  const fs::path c = i.t() / "ofrecidos";
  fs::create_directories(c);
  const fs::path paquete = c / "copia.tar";
  ASSERT_TRUE(acceso::paquete::armar_paquete(i.copia() / "pos.db", paquete));
  // Kept in memory so that cortado.tar can be written as the first 1536 bytes of a good package.
  const std::string bytes_paquete = pruebas::leer_archivo(paquete);

  struct Caso {
    const char* nombre;
    std::function<void(const fs::path&)> hacer;
    std::string esperado;
  } casos[] = {
      {"vacio.db", [](const fs::path& p) { pruebas::escribir_archivo(p, ""); },
       "El archivo subido está vacío (0 bytes) — no es un backup válido"},
      {"texto.db", [](const fs::path& p) { pruebas::escribir_archivo(p, std::string(3000, 'x')); },
       "El archivo subido no es una base SQLite válida: file is not a database"},
      {"otro.db", [](const fs::path& p) { pruebas::ejecutar_en_base(p, "CREATE TABLE usuarios (id); CREATE TABLE x (y);"); },
       "El archivo subido es un SQLite válido pero NO es una base de Velmo-lab: le faltan las tablas "
       "['configuracion_local', 'schema_version', 'ventas']. Puede ser el .db de otro sistema — no se restaura."},
      {"sin_version.db",
       [&](const fs::path& p) {
         // A copy is edited, never i.copia() itself, which later cases still need intact. Deleting
         // the rows leaves the tables in place, so the file passes the missing-tables check and
         // reaches the one for an empty schema_version.
         fs::copy_file(i.copia() / "pos.db", p);
         pruebas::ejecutar_en_base(p, "DELETE FROM schema_version;");
       },
       "El archivo subido tiene las tablas de Velmo-lab pero `schema_version` está vacía — no parece una base "
       "inicializada por este sistema. No se restaura."},
      {"cortado.tar", [&](const fs::path& p) { pruebas::escribir_archivo(p, bytes_paquete.substr(0, 1536)); },
       "El archivo subido no es un respaldo de Velmora que se pueda usar: el archivo está cortado (no llegó "
       "entero)." + std::string(kNada)},
      {"kelp_ajeno.tar",
       [&](const fs::path& p) {
         const fs::path otro = i.t() / "otro";
         apoyo::par_de_bases(otro, "nuevo");
         // Must come before the package is built: armar_paquete is given only pos.db and packs the
         // kelp.db found beside it.
         pruebas::ejecutar_en_base(otro / "kelp.db", "CREATE TABLE intrusa (x);");
         // A failed ASSERT inside the lambda leaves only the lambda; the loop still goes on to
         // compare this case.
         ASSERT_TRUE(acceso::paquete::armar_paquete(otro / "pos.db", p));
       },
       "El kelp.db del respaldo no es la de este programa: tiene una tabla que no conoce (intrusa)." + std::string(kNada)},
      {"bueno.tar", [&](const fs::path& p) { fs::copy_file(paquete, p); }, "ok 115 con kelp"},
      // By content, whatever the name.
      {"base.tar", [&](const fs::path& p) { fs::copy_file(i.copia() / "pos.db", p); }, "ok 115 sin kelp"},
      {"vieja.db",
       [&](const fs::path& p) {
         fs::copy_file(i.copia() / "pos.db", p);
         // With row 115 gone the version read is 114, and an older copy is still accepted.
         pruebas::ejecutar_en_base(p, "DELETE FROM schema_version WHERE version = 115;");
       },
       "ok 114 sin kelp"},
  };
  for (const auto& caso : casos) {
    const fs::path archivo = c / caso.nombre;
    caso.hacer(archivo);
    // One folder for each case, so nothing unpacked for one can be found by the next.
    const fs::path temporal = i.t() / (std::string("tmp_") + caso.nombre);
    fs::create_directories(temporal);
    EXPECT_EQ(revisar(archivo, temporal), caso.esperado) << caso.nombre;
  }
  EXPECT_EQ(revisar(c / "no_esta.db", i.t().ruta()), "El archivo a restaurar no existe: '" + (c / "no_esta.db").string() + "'");
  // Nothing is left beside an offered copy (opened immutable, never locked).
  for (const auto& e : fs::directory_iterator(c)) {
    const std::string n = e.path().filename().string();
    EXPECT_FALSE(n.ends_with("-wal") || n.ends_with("-shm") || n.ends_with("-journal")) << n;
  }
}

TEST(PrepararOrigen, LasPaginasDeLaCopiaCaben) {
  apoyo::Instalacion i;
  // The page size rule applies only to a live database in WAL mode, where SQLite's online backup
  // cannot change the destination's page size.
  pruebas::ejecutar_en_base(i.pos(), "PRAGMA journal_mode = WAL;");
  const fs::path grande = i.t() / "grande.db";
  fs::copy_file(i.copia() / "pos.db", grande);
  // The order matters: SQLite does not change the page size of a database in WAL mode, and the new
  // size takes effect only when VACUUM rebuilds the file.
  pruebas::ejecutar_en_base(grande, "PRAGMA journal_mode = DELETE; PRAGMA page_size = 8192; VACUUM;");
  ASSERT_EQ(leer_cabecera_sqlite(grande)->tamano_pagina, 8192u);
  ASSERT_EQ(leer_cabecera_sqlite(i.pos())->tamano_pagina, 4096u);

  const std::string rechazo = "El archivo no se puede instalar en esta PC: su pos.db usa páginas de 8192 bytes y la "
                              "base de acá usa 4096." + std::string(kNada);
  auto r = comprobar_tamano_de_pagina({grande, std::nullopt, 115}, i.pos());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), rechazo);
  auto por_nombre = preparar_origen_por_extension(grande, i.t().ruta(), i.pos());
  ASSERT_FALSE(por_nombre);
  EXPECT_EQ(por_nombre.error().texto, rechazo);
  // A live database not in WAL mode, or an unreadable header, never refuses.
  pruebas::ejecutar_en_base(i.pos(), "PRAGMA journal_mode = DELETE;");
  // The same 8192 against 4096 that was refused above now passes, since only the live journal mode
  // changed.
  EXPECT_TRUE(comprobar_tamano_de_pagina({grande, std::nullopt, 115}, i.pos()));
  EXPECT_TRUE(comprobar_tamano_de_pagina({i.t() / "no_esta", std::nullopt, 115}, i.pos()));

  // By name: a package named .db is read as a database.
  const fs::path paquete = i.t() / "paquete.db";
  // The first test accepts a database named .tar because preparar_origen looks at the content;
  // here the extension decides, so a good package is refused.
  ASSERT_TRUE(acceso::paquete::armar_paquete(i.copia() / "pos.db", paquete));
  por_nombre = preparar_origen_por_extension(paquete, i.t().ruta(), i.pos());
  ASSERT_FALSE(por_nombre);
  EXPECT_EQ(por_nombre.error().texto, "El archivo subido no es una base SQLite válida: file is not a database");
  // A plain copy goes with the live kelp.db, which must be fit for it.
  pruebas::ejecutar_en_base(i.datos() / "kelp.db", "CREATE TABLE intrusa (x);");
  // The live database left WAL mode above, so page size plays no part here. The refusal comes from
  // the table just added to the live kelp.db, although the text speaks of the backup's.
  por_nombre = preparar_origen_por_extension(i.copia() / "pos.db", i.t().ruta(), i.pos());
  ASSERT_FALSE(por_nombre);
  EXPECT_EQ(por_nombre.error().texto,
            "El kelp.db del respaldo no es la de este programa: tiene una tabla que no conoce (intrusa)." + std::string(kNada));
}

}  // namespace
}  // namespace servidor::respaldo
