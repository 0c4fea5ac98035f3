// Connections that the backup and kelp.db code open by themselves, outside
// the business session: SQLite's own file system and clock, the open flags
// each caller chooses, and nothing run on them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

namespace acceso {

// REQUIRES: `banderas` holds SQLITE_OPEN_READONLY or SQLITE_OPEN_READWRITE.
// `vfs`: the file-system layer by its name, null for the process's default.
puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> abrir_sqlite(const std::string& nombre, int banderas,
                                                                    const char* vfs = nullptr);

// A database file that nothing else uses (an upload, an unpacked or staged
// copy), read-only and immutable: SQLite takes no lock and makes no -wal,
// -shm or journal beside it, and reads a copy in WAL mode from its main
// file alone.
puro::Resultado<nucleo::Conexion, nucleo::ErrorSqlite> abrir_copia_inmutable(const std::filesystem::path& ruta);

// The first column of the first row of a statement without parameters, as
// an integer (0 for NULL or no row).
puro::Resultado<int64_t, nucleo::ErrorSqlite> consultar_entero(const nucleo::Conexion& c, std::string_view sql);

// Runs a statement with one integer or text parameter.
puro::Resultado<puro::Nada, nucleo::ErrorSqlite> ejecutar_con(const nucleo::Conexion& c, std::string_view sql,
                                                               int64_t parametro);
puro::Resultado<puro::Nada, nucleo::ErrorSqlite> ejecutar_con(const nucleo::Conexion& c, std::string_view sql,
                                                               const std::string& parametro);

}  // namespace acceso
