// The checks of a copy offered for a restore, before anything is touched:
// a backup package (pos.db and kelp.db, unpacked) or a plain pos.db (also
// one of the earlier edition) becomes the copy to install; anything else is
// refused with a sentence that says what is wrong and that nothing was
// restored. Copies are opened immutable, so nothing is left beside them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "puro/resultado.h"

namespace servidor::respaldo {

// A copy prepared for a restore.
struct OrigenRestauracion {
  std::filesystem::path ruta_pos;                  // the pos.db to install
  std::optional<std::filesystem::path> ruta_kelp;  // only from a package
  std::int64_t version = 0;                        // schema version of ruta_pos, at least 1
};

// Of a refusal: its sentence.
template <class T>
using Revision = puro::Resultado<T, std::string>;

// Decides by content: a file that starts with the SQLite header is a plain
// copy, whatever its name; one that looks like a tar is unpacked into
// `carpeta_temporal` (which the caller deletes) and both its databases are
// checked.
Revision<OrigenRestauracion> preparar_origen(const std::filesystem::path& archivo,
                                             const std::filesystem::path& carpeta_temporal);

// Decides by name, for the copies chosen on the recovery screen: ".tar" is
// a package; anything else a plain pos.db, installed beside the live
// kelp.db, which is then checked as well. Then the page sizes.
Revision<OrigenRestauracion> preparar_origen_por_extension(const std::filesystem::path& archivo,
                                                           const std::filesystem::path& carpeta_temporal,
                                                           const std::filesystem::path& ruta_base);

// The schema version of a business database offered as a copy.
Revision<std::int64_t> validar_base_subida(const std::filesystem::path& ruta);

// A kelp.db to install; `copia`: one that nothing else uses (opened
// immutable), else the live one (a plain read-only open).
Revision<puro::Nada> validar_kelpdb_del_respaldo(const std::filesystem::path& ruta, bool copia = true);

// Refuses a copy whose pages differ in size from those of a live database
// in WAL mode, which the online backup cannot write into; unreadable headers
// never refuse.
Revision<puro::Nada> comprobar_tamano_de_pagina(const OrigenRestauracion& origen,
                                                const std::filesystem::path& ruta_base);

struct CabeceraSqlite {
  std::uint32_t tamano_pagina;  // 512 to 65536
  bool wal;
};
// None when the first 20 bytes cannot be read or do not start with the
// SQLite header.
std::optional<CabeceraSqlite> leer_cabecera_sqlite(const std::filesystem::path& ruta);

}  // namespace servidor::respaldo
