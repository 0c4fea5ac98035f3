/*
 * Opens SQLite connections that carry the access tables under the schema name acceso, and runs the
 * reads and writes on the installation mark and the notices. abrir_base_con_acceso attaches the
 * file to the business database and prepares it, while abrir_con_acceso attaches it to an empty
 * in-memory database and creates no tables, so it depends on an earlier preparation of the same
 * file. The functions that take a connection accept one from either, because their SQL names just
 * the acceso schema.
 */
#include "acceso/instalacion.h"

#include <sqlite3.h>

#include <optional>

#include "acceso/sentencias.h"
#include "acceso/sqlite_directo.h"
#include "puro/utf8.h"

namespace acceso::instalacion {

using nucleo::Conexion;
using nucleo::ErrorSqlite;
using nucleo::ValorSql;
using sentencias::ejecutar;
using puro::falla;

std::filesystem::path ruta_acceso_db(const std::filesystem::path& carpeta) { return carpeta / "acceso.db"; }

namespace {

// IF NOT EXISTS lets the batch run on each new connection and leave present tables alone; equally,
// a column added here would not reach a table that already exists. The check id = 1 keeps
// instalacion to a single row, which the fixed WHERE id = 1 elsewhere relies on.
constexpr const char* kEsquema =
    "CREATE TABLE IF NOT EXISTS acceso.acceso_esquema (version INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS acceso.instalacion ("
    " id INTEGER PRIMARY KEY CHECK (id = 1),"
    " mudanza INTEGER NOT NULL,"
    " creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE IF NOT EXISTS acceso.recuperacion_codigo ("
    " id_usuario INTEGER PRIMARY KEY,"
    " hash BLOB NOT NULL,"
    " sal BLOB NOT NULL,"
    " creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " alta TEXT);"
    "CREATE TABLE IF NOT EXISTS acceso.recuperacion_codigo_pendiente ("
    " id_usuario INTEGER PRIMARY KEY,"
    " hash BLOB NOT NULL,"
    " sal BLOB NOT NULL,"
    " ultimos4 TEXT NOT NULL,"
    " creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " alta TEXT);"
    "CREATE TABLE IF NOT EXISTS acceso.recuperacion_preguntas ("
    " id_usuario INTEGER NOT NULL,"
    " n INTEGER NOT NULL CHECK (n BETWEEN 1 AND 3),"
    " pregunta TEXT NOT NULL,"
    " hash BLOB NOT NULL,"
    " sal BLOB NOT NULL,"
    " alta TEXT,"
    " PRIMARY KEY (id_usuario, n));"
    "CREATE TABLE IF NOT EXISTS acceso.aparatos ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " nombre TEXT NOT NULL,"
    " clave BLOB NOT NULL,"
    " contador INTEGER NOT NULL DEFAULT 0,"
    " ventana INTEGER NOT NULL DEFAULT 0,"
    " vinculado_por INTEGER,"
    " vinculado_por_alta TEXT,"
    " vinculado_el TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " ultimo_uso TEXT,"
    " activo INTEGER NOT NULL DEFAULT 1,"
    " desvinculado_el TEXT,"
    " motivo_baja TEXT,"
    " para_admin INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS acceso.aparato_personas ("
    " id_aparato INTEGER NOT NULL,"
    " id_usuario INTEGER NOT NULL,"
    " alta TEXT,"
    " PRIMARY KEY (id_aparato, id_usuario));"
    "CREATE TABLE IF NOT EXISTS acceso.sesion_lugar ("
    " token_sha TEXT PRIMARY KEY,"
    " id_aparato INTEGER,"
    " creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
    "CREATE TABLE IF NOT EXISTS acceso.avisos ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " texto TEXT NOT NULL,"
    " creado TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,"
    " leido INTEGER NOT NULL DEFAULT 0);";

ResSqlite<puro::Nada> adjuntar(Conexion& c, const std::filesystem::path& ruta_acceso) {
  // A path that is not UTF-8 reaches SQLite with replacement characters.
  const std::string ruta = puro::utf8::reparar(ruta_acceso.native());
  return ejecutar_con(c, "ATTACH DATABASE ?1 AS acceso", ruta);
}

// The first column of the first row as an integer; none for no row or NULL.
ResSqlite<std::optional<int64_t>> entero_opcional(Conexion& c, std::string_view sql) {
  auto s = PROBAR(c.preparar_cacheada(sql));
  const int rc = sqlite3_step(s.get());
  if (rc == SQLITE_DONE) return std::optional<int64_t>();
  if (rc != SQLITE_ROW) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  // MAX over an empty table still yields one row, holding NULL, so an empty acceso_esquema ends
  // here and not at SQLITE_DONE. Without this test the NULL would read as 0 and pass for a stored
  // version.
  if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) return std::optional<int64_t>();
  return std::optional<int64_t>(sqlite3_column_int64(s.get(), 0));
}

constexpr std::string_view kLeerMudanza = "SELECT mudanza FROM acceso.instalacion WHERE id = 1";

// Steps 2 to 6 of every opening, on the business connection.
ResSqlite<puro::Nada> preparar(Conexion& c, const std::filesystem::path& ruta_acceso) {
  // The attachment comes first because the later statements name the acceso schema. No transaction
  // spans the steps: if one fails, what the earlier ones wrote stays, and the next run continues
  // from there because each step checks what exists.
  PROBAR(adjuntar(c, ruta_acceso));
  PROBAR(c.ejecutar_lote("PRAGMA acceso.journal_mode = WAL;"));
  PROBAR(c.ejecutar_lote(kEsquema));
  // Version 1 is the only one: any other value is left as found.
  if (!PROBAR(entero_opcional(c, "SELECT MAX(version) FROM acceso.acceso_esquema")))
    PROBAR(ejecutar_con(c, "INSERT INTO acceso.acceso_esquema (version) VALUES (?1)", kVersionAcceso));
  // The mark is computed once, from the users present when the row is born.
  if (!PROBAR(entero_opcional(c, kLeerMudanza)))
    PROBAR(c.ejecutar_lote(
        "INSERT OR IGNORE INTO acceso.instalacion (id, mudanza) VALUES (1, EXISTS (SELECT 1 FROM main.usuarios))"));
  return puro::Nada{};
}


}  // namespace

ResSqlite<nucleo::ConexionBd> abrir_base_con_acceso(const std::filesystem::path& ruta_base,
                                                     const std::filesystem::path& ruta_acceso) {
  // Pooled under both files: the attachment and the preparation stay with
  // the connection, so they run once per connection, not once per request.
  const std::string adjunta = puro::utf8::reparar(ruta_acceso.native());
  // The key names the attached file as well as the main one; otherwise a connection with another
  // acceso.db attached could be lent for the same base.
  auto c = nucleo::conexion_de_reserva(
      {ruta_base.native(), nucleo::vfs_de_sesion(), adjunta}, nucleo::kAlReusarSesion, [&]() -> ResSqlite<Conexion> {
        auto nueva = nucleo::abrir_configurada(ruta_base);
        if (!nueva) return falla(ErrorSqlite{SQLITE_ERROR, std::move(nueva).error().texto});
        // A failure returns from the lambda and destroys the new connection with it, so a
        // half-prepared one does not reach the pool.
        PROBAR(preparar(*nueva, ruta_acceso));
        return std::move(nueva).valor();
      });
  if (!c) return falla(std::move(c).error());
  return nucleo::ConexionBd{ruta_base, std::move(c).valor(), false};
}

ResSqlite<Conexion> abrir_con_acceso(const std::filesystem::path& ruta_acceso) {
  const std::string adjunta = puro::utf8::reparar(ruta_acceso.native());
  // What a user may change on it, as a new one has it.
  static constexpr nucleo::Ajuste kAjustes[] = {{"PRAGMA foreign_keys", 0}, {"PRAGMA busy_timeout", 5000}};
  // The two 5000 values must stay equal to the sqlite3_busy_timeout below, or a reused connection
  // would wait a different time from a new one.
  static constexpr nucleo::AlReusar kAlReusar{kAjustes, "PRAGMA foreign_keys = OFF; PRAGMA busy_timeout = 5000;"};
  return nucleo::conexion_de_reserva({":memory:", {}, adjunta}, kAlReusar, [&]() -> ResSqlite<Conexion> {
    Conexion c = PROBAR(abrir_sqlite(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                                     SQLITE_OPEN_NOMUTEX));
    sqlite3_busy_timeout(c.db(), 5000);
    PROBAR(adjuntar(c, ruta_acceso));
    return c;
  });
}

ResSqlite<bool> leer_mudanza(Conexion& c) { return PROBAR(entero_opcional(c, kLeerMudanza)).value_or(0) != 0; }

// SQLite counts the rows matched, not those whose value differs, so clearing a mark that is
// already 0 still answers 1; 0 means there is no row.
ResSqlite<int64_t> borrar_mudanza(Conexion& c) {
  return ejecutar(c, "UPDATE acceso.instalacion SET mudanza = 0 WHERE id = 1");
}

ResSqlite<int64_t> anotar_aviso_unico(Conexion& c, std::string_view texto) {
  // Test and insert are one statement, so no other connection can add the same text between them.
  // ?1 appears twice but is bound once.
  return ejecutar(c,
                  "INSERT INTO acceso.avisos (texto) SELECT ?1 WHERE NOT EXISTS "
                  "(SELECT 1 FROM acceso.avisos WHERE texto = ?1)",
                  {ValorSql::texto(std::string(texto))});
}

ResSqlite<int64_t> anotar_aviso_no_leido(Conexion& c, std::string_view texto) {
  return ejecutar(c,
                  "INSERT INTO acceso.avisos (texto) SELECT ?1 WHERE NOT EXISTS "
                  "(SELECT 1 FROM acceso.avisos WHERE texto = ?1 AND leido = 0)",
                  {ValorSql::texto(std::string(texto))});
}

ResSqlite<std::vector<Aviso>> avisos_no_leidos(Conexion& c) {
  auto s = PROBAR(c.preparar_cacheada("SELECT id, texto FROM acceso.avisos WHERE leido = 0 ORDER BY id"));
  std::vector<Aviso> r;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    // The text is fetched before its length, so that sqlite3_column_bytes measures the UTF-8 form.
    // The pointer is good only until the next step, hence the copy into the vector.
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
    r.push_back({sqlite3_column_int64(s.get(), 0),
                 puro::utf8::reparar(std::string_view(t ? t : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 1))))});
  }
  // A loop that ended on an error discards the rows gathered so far, so a partial list is not
  // taken for the whole.
  if (rc != SQLITE_DONE) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  return r;
}

ResSqlite<int64_t> marcar_aviso_leido(Conexion& c, int64_t id) {
  return ejecutar(c, "UPDATE acceso.avisos SET leido = 1 WHERE id = ?1", {ValorSql::entero(id)});
}

}  // namespace acceso::instalacion
