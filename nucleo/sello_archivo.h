// What a file has committed, for a reading kept between sessions and shared
// by every connection of a pool (see nucleo/conexion.h for the pools).
//
// Each pool keeps one connection of its own for this, which never writes
// nor holds a transaction open, and whose PRAGMA data_version moves with
// every commit made to the file since its last look, by any connection of
// this process or of another (SQLite tells so of any other connection). So
// two stamps with the same `archivo` and `vigia`:
// - equal: nothing was committed to the file between the two calls;
// - one with a greater `version`: that one was taken later, after a commit
//   the other may not have seen.
// Stamps of another `vigia` compare in neither way (the watching connection
// was opened again: after a rest of the pool, or an emptying).
#pragma once

#include <cstdint>
#include <optional>

#include "nucleo/conexion.h"

namespace nucleo {

struct SelloArchivo {
  std::uint64_t archivo = 0;  // the pool, never reused within the process
  std::uint64_t vigia = 0;    // its watching connection, never reused
  std::int64_t version = 0;
  friend bool operator==(const SelloArchivo&, const SelloArchivo&) = default;
};

// Whether a reading made after `antes` was taken (on a connection in no
// transaction) holds at least what was committed when `ahora` was taken.
inline bool vale_para(const SelloArchivo& antes, const SelloArchivo& ahora) {
  return antes.archivo == ahora.archivo && antes.vigia == ahora.vigia && antes.version >= ahora.version;
}

// The stamp of the main file of `c` now, costing about one short read; a
// reading made on `c` after this call sees at least what it stamps. None
// when it cannot vouch for what `c` reads: `c` is of no pool or holds a
// transaction open (what it reads may then be uncommitted, or older than
// the file), the file has no name (in memory), was moved or replaced under
// `c` or under the watching connection, or could not be read.
// REQUIRES: `c` is lent to the calling thread (not idle in its pool).
std::optional<SelloArchivo> sello_del_archivo(const Conexion& c);

}  // namespace nucleo
