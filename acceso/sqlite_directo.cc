/*
 * Opens SQLite connections with the flags it is given and runs single statements on them, handing
 * back SQLite's failures as ErrorSqlite values. The immutable opener only builds a URI and leaves
 * the opening to the general one. Both forms of ejecutar_con prepare and bind, then share one
 * function that runs the statement to its end.
 */
#include "acceso/sqlite_directo.h"

#include <sqlite3.h>

#include <cctype>

namespace acceso {

using nucleo::Conexion;
using nucleo::ErrorSqlite;
using puro::falla;

puro::Resultado<Conexion, ErrorSqlite> abrir_sqlite(const std::string& nombre, int banderas, const char* vfs) {
  // SQLite reads the name up to its first NUL byte, so a name with one inside would open another,
  // shorter path.
  if (nombre.find('\0') != std::string::npos)
    return falla(nucleo::error_de_uso("la ruta de la base no se puede pasar a SQLite: " + nombre));
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(nombre.c_str(), &db, banderas, vfs);
  Conexion c(db);  // owned from here, also when the open failed
  // The message is read from the handle while `c` still owns it; SQLite normally provides a handle
  // even when opening fails.
  if (rc != SQLITE_OK) return falla(nucleo::leer_error_sqlite(db, rc));
  return c;
}

puro::Resultado<Conexion, ErrorSqlite> abrir_copia_inmutable(const std::filesystem::path& ruta) {
  // The URI of the absolute path, every byte outside the unreserved set and
  // "/" written as %HH.
  std::error_code ec;
  std::filesystem::path absoluta = std::filesystem::absolute(ruta, ec);
  if (ec) absoluta = ruta;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // The bytes are taken as unsigned, since a negative value would break both isalnum and the index
  // into kHex. A space (0x20) becomes %20, and "?" becomes %3F, so it cannot begin the query part.
  for (unsigned char c : absoluta.string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0xF]);
    }
  }
  // Without SQLITE_OPEN_URI the whole text could be taken as a plain file name. NOMUTEX means that
  // two threads must not use the connection at once.
  return abrir_sqlite(uri + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
}

puro::Resultado<int64_t, ErrorSqlite> consultar_entero(const Conexion& c, std::string_view sql) {
  nucleo::Sentencia s = PROBAR(c.preparar(sql));
  const int rc = sqlite3_step(s.get());
  // Only one step is made, so later rows are never looked at.
  if (rc == SQLITE_ROW) return static_cast<int64_t>(sqlite3_column_int64(s.get(), 0));
  if (rc == SQLITE_DONE) return int64_t{0};
  return falla(nucleo::leer_error_sqlite(c.db(), rc));
}

namespace {

// Takes the result of the bind so that both callers check it here, before the first step.
puro::Resultado<puro::Nada, ErrorSqlite> terminar(const Conexion& c, nucleo::Sentencia& s, int rc_vinculo) {
  if (rc_vinculo != SQLITE_OK) return falla(nucleo::leer_error_sqlite(c.db(), rc_vinculo));
  int rc;
  // Rows are dropped, but stepping goes on to SQLITE_DONE so that an error after the first row is
  // still reported.
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) return falla(nucleo::leer_error_sqlite(c.db(), rc));
  return puro::Nada{};
}

}  // namespace

puro::Resultado<puro::Nada, ErrorSqlite> ejecutar_con(const Conexion& c, std::string_view sql, int64_t parametro) {
  nucleo::Sentencia s = PROBAR(c.preparar(sql));
  return terminar(c, s, sqlite3_bind_int64(s.get(), 1, parametro));
}

puro::Resultado<puro::Nada, ErrorSqlite> ejecutar_con(const Conexion& c, std::string_view sql,
                                                      const std::string& parametro) {
  nucleo::Sentencia s = PROBAR(c.preparar(sql));
  // The length is passed explicitly, so a NUL inside the text does not cut it, and
  // SQLITE_TRANSIENT makes SQLite take its own copy.
  return terminar(c, s,
                  sqlite3_bind_text(s.get(), 1, parametro.data(), static_cast<int>(parametro.size()),
                                    SQLITE_TRANSIENT));
}

}  // namespace acceso
