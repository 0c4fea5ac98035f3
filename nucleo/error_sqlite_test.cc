#include "nucleo/error_sqlite.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace nucleo {
namespace {

// What a failure read while serving says of the data: damage to judge, or
// a failure of its own (a lock, a full disk, a write refused by a file
// read-only on disk: nothing for the whole check to look into).
TEST(ErrorSqlite, LoQueLlevaALaRevisionEntera) {
  const struct {
    int codigo;
    bool dano;
  } casos[] = {
      {SQLITE_CORRUPT, true},
      {SQLITE_CORRUPT_INDEX, true},
      {SQLITE_NOTADB, true},
      // A log cut under the index that serves it.
      {SQLITE_IOERR_SHORT_READ, true},
      // A log whose index a reader cannot build.
      {SQLITE_PROTOCOL, true},
      {SQLITE_IOERR, false},
      {SQLITE_IOERR_READ, false},
      {SQLITE_BUSY, false},
      {SQLITE_FULL, false},
      {SQLITE_READONLY, false},
      {SQLITE_CANTOPEN, false},
      {SQLITE_CONSTRAINT_UNIQUE, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(sqlite3_errstr(c.codigo) + std::string(" ") + std::to_string(c.codigo));
    (void)tomar_dano_visto();
    EXPECT_EQ(es_encuentro_con_dano(c.codigo), c.dano);
    (void)leer_error_sqlite(nullptr, c.codigo);
    EXPECT_EQ(hay_dano_visto(), c.dano);
    EXPECT_EQ(hay_dano_visto(), c.dano) << "looking leaves the note";
    EXPECT_EQ(tomar_dano_visto(), c.dano);
    EXPECT_FALSE(tomar_dano_visto()) << "taking it forgets it";
  }
}

}  // namespace
}  // namespace nucleo
