// acceso.db, the access data of this PC (paired devices, where sessions were
// opened, recovery codes and questions, notices for the administrator, the
// installation mark), kept in the host folder apart from the business data:
// a pos.db copied to another PC or restored from a backup arrives without
// them. Every access operation runs on an access connection: pos.db as the
// main schema with acceso.db attached as "acceso", prepared on every opening.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

namespace acceso::instalacion {

template <class T>
using ResSqlite = puro::Resultado<T, nucleo::ErrorSqlite>;

inline constexpr int64_t kVersionAcceso = 1;

// `carpeta`/acceso.db.
std::filesystem::path ruta_acceso_db(const std::filesystem::path& carpeta);

// Opens the business database as every business session does
// (nucleo::abrir_conexion: foreign keys, busy timeout, statement cache, the
// clock) and attaches acceso.db (created when missing) as "acceso" in WAL
// mode; then makes sure its nine tables exist, that acceso_esquema holds a
// version (1 when empty; any other value stays) and that the installation
// row exists, its `mudanza` set when pos.db already had users at that
// moment. On a prepared file every step only reads. A failure closes the
// connection; a failure to open pos.db itself carries SQLITE_ERROR as its
// code and the business session's text. The connection is pooled under
// both paths (nucleo::conexion_de_reserva): the attachment and the steps
// above run when a new connection is opened, not when a pooled one is lent,
// so a file prepared once stays prepared until nucleo::vaciar_conexiones of
// either path.
ResSqlite<nucleo::ConexionBd> abrir_base_con_acceso(const std::filesystem::path& ruta_base,
                                                     const std::filesystem::path& ruta_acceso);

// A connection to an empty in-memory main schema with acceso.db attached as
// "acceso", nothing prepared: for work on the access tables alone, after
// start-up prepared the file. Busy timeout 5000 ms, no foreign keys.
// Pooled under acceso.db's path.
ResSqlite<nucleo::Conexion> abrir_con_acceso(const std::filesystem::path& ruta_acceso);

// Whether acceso.db was created beside a business database that already had
// users (a missing row reads as false).
ResSqlite<bool> leer_mudanza(nucleo::Conexion& c);
// Clears the mark; the rows changed.
ResSqlite<int64_t> borrar_mudanza(nucleo::Conexion& c);

// Notes a notice unless the same text was ever noted, read or not (0 or 1).
ResSqlite<int64_t> anotar_aviso_unico(nucleo::Conexion& c, std::string_view texto);
// Notes a notice unless the same text waits unread (0 or 1).
ResSqlite<int64_t> anotar_aviso_no_leido(nucleo::Conexion& c, std::string_view texto);

struct Aviso {
  int64_t id;
  std::string texto;
  friend bool operator==(const Aviso&, const Aviso&) = default;
};

// The unread notices in the order they were noted.
ResSqlite<std::vector<Aviso>> avisos_no_leidos(nucleo::Conexion& c);
// Marks one read; an unknown id changes nothing (0).
ResSqlite<int64_t> marcar_aviso_leido(nucleo::Conexion& c, int64_t id);

// "Los aparatos y la recuperación son de esta PC: ..." while the mark is set.
inline constexpr std::string_view kAvisoMudanza =
    "Los aparatos y la recuperación son de esta PC: volvé a vincular los aparatos y a configurar la recuperación.";

}  // namespace acceso::instalacion
