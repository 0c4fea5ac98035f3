/*
 * Pins the exact user texts of mostrar_error and the way error_sqlite fills its result. A table
 * pairs hand-built errors with full messages, and two more tests cover a negative version and a
 * failure without a connection. The table's texts are compared whole, accents and punctuation
 * included, so a change of wording in the handlers has to be repeated here.
 */
#include "base/error_base.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace base {
namespace {

using E = ErrorBase;

// The eight alternatives need nine rows, because VersionDistinta has two texts: 114 found with 115
// expected gives the older one, 116 found gives the newer one.
TEST(ErrorBase, CadaCasoTieneSuMensaje) {
  const struct {
    ErrorBase error;
    const char* mensaje;
  } casos[] = {
      {{E::SinTablaVersion{"no such table: schema_version"}},
       "La base no tiene la tabla schema_version, así que no se sabe en qué versión está: no se "
       "atiende (no such table: schema_version)."},
      {{E::VersionDistinta{114, 115}},
       "La base está en la versión 114 del esquema y este programa trabaja sólo con la 115. Este "
       "programa no actualiza bases de versiones anteriores. No se tocó la base. Qué hacer: salí de "
       "Velmora desde su ícono, cambiale el nombre a la carpeta donde está la base (la ruta que "
       "sigue a «Base:»), por ejemplo de «data» a «data-anterior», y volvé a abrir Velmora: crea "
       "una base nueva, vacía. Tus datos anteriores quedan en esa carpeta, sin tocar."},
      {{E::VersionDistinta{116, 115}},
       "La base está en la versión 116 del esquema, más nueva que la 115 de este programa: la "
       "escribió una versión más nueva. No se tocó la base. Qué hacer: instalá la versión del "
       "programa que la creó (o una posterior)."},
      {{E::NoEsBase{"no es una base de SQLite"}},
       "El archivo no es una base de Velmora (no es una base de SQLite). No se tocó el archivo. "
       "Qué hacer: revisá que la carpeta de datos (o POS_DB) apunte a la base del local."},
      {{E::Danada{"database disk image is malformed"}},
       "La base está dañada: SQLite no la puede leer entera (database disk image is malformed). No se "
       "tocó el archivo. Qué hacer: restaurá una copia sana de tus datos; antes de reemplazarla, el POS "
       "guarda aparte la base dañada tal como está."},
      {{E::ContratoIlegible{"formato"}},
       "El contrato de la base nueva que trae el programa no se puede leer (formato): el programa "
       "está dañado. Qué hacer: reinstalalo."},
      {{E::NoSePudoCrear{"x"}},
       "No se pudo crear la base nueva (x). No quedó ninguna base a medias. Qué hacer: revisá que "
       "la carpeta de datos exista, que se pueda escribir en ella y que haya lugar en el disco, y "
       "volvé a abrir el programa."},
      {{E::CreadaNoCoincide{"y"}},
       "Se creó la base nueva, pero al leerla de nuevo no es la de este programa (y). Qué hacer: "
       "cerrá el programa y volvé a abrirlo."},
      {{E::Sqlite{SQLITE_NOTADB, "file is not a database"}}, "Error de SQLite: file is not a database"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run shows all the texts that differ.
  for (const auto& c : casos) EXPECT_EQ(mostrar_error(c.error), c.mensaje);
}

// The comparison is signed: a negative version is older, not newer.
TEST(ErrorBase, VersionNegativaEsAnterior) {
  const std::string m = mostrar_error({E::VersionDistinta{-1, 115}});
  // rfind with start position 0 can match only at the beginning, so a result of 0 means the
  // message starts with this text. The rest of it is left to the table test.
  EXPECT_EQ(m.rfind("La base está en la versión -1 del esquema y este programa trabaja sólo con la 115. "
                    "Este programa no actualiza",
                    0),
            0u)
      << m;
}

TEST(ErrorBase, SinMensajeDeLaConexionUsaElDelCodigo) {
  const ErrorBase e = error_sqlite(nullptr, SQLITE_NOTADB);
  // como returns null when another alternative is held; the fatal assertion keeps the next line
  // from dereferencing it.
  ASSERT_NE(e.como<E::Sqlite>(), nullptr);
  EXPECT_EQ(e.como<E::Sqlite>()->codigo, SQLITE_NOTADB);
  // The expected text is asked of the linked SQLite, so the test does not depend on its wording.
  EXPECT_EQ(mostrar_error(e), std::string("Error de SQLite: ") + sqlite3_errstr(SQLITE_NOTADB));
}

}  // namespace
}  // namespace base
