/*
 * Checks the reading of versions and schemas, from the plain text parsers up to whole
 * installations laid out in a temporary folder. Shell scripts named velmo-rs play the installed
 * programs, so the tests that run them need /bin/sh. The tables of cases print their input on
 * failure.
 */
#include "servidor/recuperacion/versiones.h"

#include <gtest/gtest.h>

#include "pruebas/apoyo.h"

namespace servidor::recuperacion {
namespace {

TEST(Versiones, PartirVersion) {
  using V = std::vector<std::uint64_t>;
  struct Caso {
    const char* texto;
    std::optional<V> numeros;
  };
  // The two values around 2^64 - 1 fix the overflow limit. "1.02" shows that leading zeros are
  // lost, so different texts can give equal numbers.
  const Caso casos[] = {
      {"1", V{1}},
      {"1.4.2", V{1, 4, 2}},
      {"1.02", V{1, 2}},
      {"18446744073709551615", V{18446744073709551615u}},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"1..2", std::nullopt},
      {"1.", std::nullopt},
      {".1", std::nullopt},
      {"1.2 ", std::nullopt},
      {"v1.2", std::nullopt},
      {"1.-2", std::nullopt},
      {"\xD9\xA1", std::nullopt},  // an Arabic-Indic digit is not ASCII
  };
  for (const auto& c : casos) EXPECT_EQ(partir_version(c.texto), c.numeros) << c.texto;
}

}  // namespace
}  // namespace servidor::recuperacion

namespace servidor::recuperacion {
namespace {

TEST(Versiones, LaVersionActivaSaleDeLaCarpetaDelPrograma) {
  pruebas::CarpetaTemporal t;
  namespace fs = std::filesystem;
  // Besides the good name, each folder breaks one rule: an empty group, a capital V, no version at
  // all.
  for (const char* c : {"v1.4.2", "v1..2", "V2.0", "programa"}) fs::create_directories(t / "inst" / c);
  // A valid name, but its parent has no activa folder.
  fs::create_directories(t / "sin_activa" / "v3.0");
  fs::create_directories(t / "inst" / "activa");
  // Says 9.9 on purpose: the expected 1.4.2 can then only come from the folder's name.
  pruebas::escribir_archivo(t / "inst" / "activa" / "version_activa.txt", "9.9");
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1.4.2"), "1.4.2");
  // Joining "" adds a final separator, which must not hide the folder's name.
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1.4.2" / ""), "1.4.2");
  EXPECT_EQ(leer_version_activa(t / "inst" / "v1..2"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "inst" / "V2.0"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "inst" / "programa"), std::nullopt);
  EXPECT_EQ(leer_version_activa(t / "sin_activa" / "v3.0"), std::nullopt);
}

}  // namespace
}  // namespace servidor::recuperacion

namespace servidor::recuperacion {
namespace {

namespace fs = std::filesystem;

// Writes a script whose output is set by `cuerpo`. It can be called again on the same folder, as
// the next test does to replace a script.
void programa_que_imprime(const fs::path& carpeta, std::string_view cuerpo) {
  fs::create_directories(carpeta);
  pruebas::escribir_archivo(carpeta / "velmo-rs", "#!/bin/sh\n" + std::string(cuerpo) + "\n");
  // Without the execute permission the script could not be started, and every schema would come
  // out as none.
  fs::permissions(carpeta / "velmo-rs", fs::perms::owner_all);
}

TEST(Versiones, LasAnterioresVanDeLaMasNuevaALaMasViejaConSuEsquema) {
  pruebas::CarpetaTemporal t;
  const fs::path inst = t / "Velmora";
  // The active version's folder stays empty: only older versions need a program inside.
  fs::create_directories(inst / "v1.4.2");
  programa_que_imprime(inst / "v1.3.9", "echo 114");
  // The spaces, the carriage return and the second line must all be dropped to leave 115.
  programa_que_imprime(inst / "v1.4", "printf ' 115 \\r\\nresto'");
  // Newer than 1.4.2 by number although it sorts before it as text, so it must not be listed.
  programa_que_imprime(inst / "v1.4.10", "echo 200");
  programa_que_imprime(inst / "v2.0", "echo 300");
  programa_que_imprime(inst / "vieja", "echo 1");
  // Older, but with no program inside, so it is left out.
  fs::create_directories(inst / "v1.2");

  // Older versions are already there, yet without version_activa.txt the layout is not recognised.
  auto sin_activa = versiones_anteriores(inst / "v1.4.2", true);
  ASSERT_FALSE(sin_activa);
  EXPECT_EQ(sin_activa.error(), "No hay una versión anterior del POS instalada en esta computadora.");

  fs::create_directories(inst / "activa");
  pruebas::escribir_archivo(inst / "activa" / "version_activa.txt", "1.4.2");
  EXPECT_EQ(ruta_version_activa(inst / "v1.4.2"), inst / "activa" / "version_activa.txt");
  auto versiones = versiones_anteriores(inst / "v1.4.2", true);
  ASSERT_TRUE(versiones);
  ASSERT_EQ(versiones->size(), 2u);
  EXPECT_EQ((*versiones)[0].texto, "1.4");
  EXPECT_EQ((*versiones)[0].esquema, 115);
  EXPECT_EQ((*versiones)[1].texto, "1.3.9");
  EXPECT_EQ((*versiones)[1].esquema, 114);

  // Without the database's version nothing is run.
  programa_que_imprime(inst / "v1.4", "touch " + (t / "corrio").string() + "; echo 115");
  auto sin_version = versiones_anteriores(inst / "v1.4.2", false);
  ASSERT_FALSE(sin_version);
  EXPECT_EQ(sin_version.error(),
            "No se pudo comprobar que la versión 1.4 del POS entienda tu base tal como está hoy, así que no se "
            "ofrece volver a ella.");
  // The replaced script would create this file if started, so its absence proves that the refusal
  // came first.
  EXPECT_FALSE(fs::exists(t / "corrio"));
}

TEST(Versiones, EsquemaDeUnPrograma) {
  pruebas::CarpetaTemporal t;
  struct Caso {
    const char* cuerpo;
    std::optional<std::int64_t> esquema;
  };
  // A number followed by exit code 1 is refused, as are twenty nines, which overflow 64 bits. With
  // exec the shell itself becomes the sleep, so the limit acts on the very process that was
  // started.
  const Caso casos[] = {
      {"echo 115", 115},
      {"echo ' 115 '", 115},
      {"echo v115", std::nullopt},
      {"echo 115; exit 1", std::nullopt},
      {"echo", std::nullopt},
      {"echo 99999999999999999999", std::nullopt},
      {"exec sleep 30", std::nullopt},
  };
  int n = 0;
  for (const auto& c : casos) {
    const fs::path carpeta = t / ("v" + std::to_string(++n));
    programa_que_imprime(carpeta, c.cuerpo);
    // 300 ms is far below the 30 s sleep but has to be enough for the other scripts to finish.
    EXPECT_EQ(esquema_de_version(carpeta, std::chrono::milliseconds(300)), c.esquema) << c.cuerpo;
  }
  fs::create_directories(t / "vacia");
  EXPECT_EQ(esquema_de_version(t / "vacia"), std::nullopt);
}

TEST(Versiones, EsquemaDeLaListaDeMigracionesDeLaEdicionAnterior) {
  // Mixes both line endings, and hides an open bracket in a comment that must neither count as an
  // entry nor change the depth.
  const std::string lista =
      "import x\r\nMIGRACIONES = [\n    (51, 'agrega x', migrar_51),\n    (52, 'y', migrar_52),  # (99\n]\n";
  struct Caso {
    std::string fuente;
    std::optional<std::int64_t> esquema;
  };
  // A top-level append voids the answer while an indented one does not. In the quoted cases the
  // brackets are text; what refuses the first two lists is the space in "( 53" and the entry [60],
  // which have no number to read.
  const Caso casos[] = {
      {lista, 52},
      {lista + "MIGRACIONES.append((53, 'z', f))\n", std::nullopt},
      {lista + "def f():\n    MIGRACIONES.append((53, 'z', f))\n", 52},
      {lista + "NUEVAS_MIGRACIONES = 1\nMIGRACIONESx = 2\n", 52},
      {lista + "x = \xC3\xB1MIGRACIONES\n", 52},  // "ñ" continues the identifier
      {"MIGRACIONES = [\n (51, 'a)(', f), ( 53, 'z', f)\n]\n", std::nullopt},
      {"MIGRACIONES = [\n (51, 'a\\'(7', f), [60]\n]\n", std::nullopt},
      {"MIGRACIONES = [\n (51, \"(9\", f), (7, g(8))\n]\n", 51},
      {"MIGRACIONES = [\n]\n", std::nullopt},
      {"MIGRACIONES = [\n (51, f)\n", std::nullopt},
      {"MIGRACIONES = [\n (99999999999999999999, f)\n]\n", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(esquema_de_db_admin(c.fuente), c.esquema) << c.fuente;

  pruebas::CarpetaTemporal t;
  fs::create_directories(t / "v1.0");
  pruebas::escribir_archivo(t / "v1.0" / "db_admin.py", lista);
  programa_que_imprime(t / "v1.0", "echo 7");  // only db_admin.py is consulted
  EXPECT_EQ(esquema_de_version(t / "v1.0"), 52);
  // The bad byte sits in a comment and still voids the source; the script that prints 7 is not
  // used instead.
  pruebas::escribir_archivo(t / "v1.0" / "db_admin.py", lista + "# \xFF\n");
  EXPECT_EQ(esquema_de_version(t / "v1.0"), std::nullopt);
}

}  // namespace
}  // namespace servidor::recuperacion
