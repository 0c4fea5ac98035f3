#include "nucleo/conexion.h"

#include <sqlite3.h>

#include <climits>
#include <utility>
#include <vector>

#include "nucleo/funciones_sql.h"
#include "nucleo/reloj.h"
#include "puro/utf8.h"

namespace nucleo {

struct EstadoConexion {
  sqlite3* db = nullptr;
  // Most recently returned first; at most kCapacidadCache entries.
  std::vector<std::pair<std::string, sqlite3_stmt*>> cache;

  ~EstadoConexion() {
    for (auto& [sql, s] : cache) sqlite3_finalize(s);
    cache.clear();
    // close_v2 never leaves the handle half open, even if a statement was
    // leaked; its result says nothing the caller could act on.
    sqlite3_close_v2(db);
  }
};

namespace {

using puro::falla;
using puro::Nada;
using puro::Resultado;

// What SQLite skips between statements: blanks, both comment forms and ";".
// A tail holding anything else is a second statement.
bool solo_separadores(const char* p, const char* fin) {
  while (p < fin) {
    char c = *p;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ';') {
      ++p;
    } else if (c == '-' && p + 1 < fin && p[1] == '-') {
      while (p < fin && *p != '\n') ++p;
    } else if (c == '/' && p + 1 < fin && p[1] == '*') {
      p += 2;
      while (p < fin && !(*p == '*' && p + 1 < fin && p[1] == '/')) ++p;
      p = p < fin ? p + 2 : fin;
    } else {
      return false;
    }
  }
  return true;
}

Resultado<sqlite3_stmt*, ErrorSqlite> preparar_una(sqlite3* db, std::string_view sql, unsigned banderas) {
  if (db == nullptr) return falla(error_de_uso("la conexión está cerrada"));
  // A negative length would make SQLite read past the text looking for a NUL.
  if (sql.size() > static_cast<size_t>(INT_MAX)) return falla(error_de_uso("el texto SQL es demasiado largo"));
  sqlite3_stmt* s = nullptr;
  const char* cola = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), banderas, &s, &cola);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(s);
    return falla(leer_error_sqlite(db, rc));
  }
  if (s == nullptr) return falla(error_de_uso("el texto SQL no tiene ninguna sentencia"));
  if (cola != nullptr && !solo_separadores(cola, sql.data() + sql.size())) {
    sqlite3_finalize(s);
    return falla(error_de_uso("el texto SQL tiene más de una sentencia"));
  }
  return s;
}

constexpr int kBanderasApertura =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
static_assert(kBanderasApertura == 0x8046);

constexpr const char* kPragmas =
    "PRAGMA foreign_keys = ON; PRAGMA busy_timeout = 5000; PRAGMA synchronous = 2; "
    "PRAGMA recursive_triggers = 0; PRAGMA trusted_schema = 1;";

}  // namespace

Sentencia& Sentencia::operator=(Sentencia&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(s_);
    s_ = std::exchange(o.s_, nullptr);
  }
  return *this;
}

Sentencia::~Sentencia() { sqlite3_finalize(s_); }

SentenciaCacheada::SentenciaCacheada(SentenciaCacheada&& o) noexcept
    : estado_(std::exchange(o.estado_, nullptr)), sql_(std::move(o.sql_)), s_(std::exchange(o.s_, nullptr)) {}

SentenciaCacheada::~SentenciaCacheada() {
  if (s_ == nullptr) return;
  if (estado_ == nullptr || estado_->db == nullptr) {
    sqlite3_finalize(s_);
    return;
  }
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
  auto& cache = estado_->cache;
  // The same text lent twice at once comes back twice: keep the newer.
  for (auto it = cache.begin(); it != cache.end(); ++it) {
    if (it->first == sql_) {
      sqlite3_finalize(it->second);
      cache.erase(it);
      break;
    }
  }
  cache.insert(cache.begin(), {std::move(sql_), s_});
  if (cache.size() > Conexion::kCapacidadCache) {
    sqlite3_finalize(cache.back().second);
    cache.pop_back();
  }
}

Conexion::Conexion() = default;
Conexion::Conexion(sqlite3* db) : estado_(std::make_unique<EstadoConexion>()) { estado_->db = db; }
Conexion::Conexion(Conexion&&) noexcept = default;
Conexion& Conexion::operator=(Conexion&&) noexcept = default;
Conexion::~Conexion() = default;

sqlite3* Conexion::db() const { return estado_ ? estado_->db : nullptr; }

Resultado<Sentencia, ErrorSqlite> Conexion::preparar(std::string_view sql) const {
  sqlite3_stmt* s = PROBAR(preparar_una(db(), sql, 0));
  return Sentencia(s);
}

Resultado<SentenciaCacheada, ErrorSqlite> Conexion::preparar_cacheada(std::string_view sql) {
  if (estado_) {
    auto& cache = estado_->cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->first == sql) {
        sqlite3_stmt* s = it->second;
        std::string clave = std::move(it->first);
        cache.erase(it);
        return SentenciaCacheada(estado_.get(), std::move(clave), s);
      }
    }
  }
  sqlite3_stmt* s = PROBAR(preparar_una(db(), sql, SQLITE_PREPARE_PERSISTENT));
  return SentenciaCacheada(estado_.get(), std::string(sql), s);
}

Resultado<Nada, ErrorSqlite> Conexion::ejecutar_lote(std::string_view sql) const {
  sqlite3* d = db();
  if (d == nullptr) return falla(error_de_uso("la conexión está cerrada"));
  std::string texto(sql);  // sqlite3_exec wants a terminated text
  int rc = sqlite3_exec(d, texto.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return falla(leer_error_sqlite(d, rc));
  return Nada{};
}

std::size_t Conexion::en_cache() const { return estado_ ? estado_->cache.size() : 0; }

void Conexion::cerrar() { estado_.reset(); }

Resultado<ConexionBd, ErrorNegocio> abrir_conexion(const std::filesystem::path& ruta) {
  const std::string& nativa = ruta.native();
  if (nativa.find('\0') != std::string::npos || !puro::utf8::es_valido(nativa)) {
    return falla(ErrorNegocio::Interno("la ruta de la base no se puede pasar a SQLite: " + ruta.string()));
  }
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(nativa.c_str(), &db, kBanderasApertura, nombre_vfs_reloj());
  // From here on the handle is owned, so every early return closes it.
  ConexionBd sesion{ruta, Conexion(db), false};
  if (rc != SQLITE_OK) return falla(error_desde_sqlite(db, rc));
  PROBAR(sesion.conexion.ejecutar_lote(kPragmas));
  PROBAR(registrar_funciones_sql(db));
  return sesion;
}

Resultado<Conexion*, ErrorNegocio> iniciar_escritura(ConexionBd& sesion) {
  if (!sesion.en_escritura) {
    PROBAR(sesion.conexion.ejecutar_lote("BEGIN IMMEDIATE"));
    sesion.en_escritura = true;
  }
  return &sesion.conexion;
}

Resultado<Nada, ErrorNegocio> cerrar_conexion(ConexionBd sesion, bool exito) {
  Resultado<Nada, ErrorNegocio> r;
  if (sesion.en_escritura) {
    sesion.en_escritura = false;
    auto fin = sesion.conexion.ejecutar_lote(exito ? "COMMIT" : "ROLLBACK");
    if (!fin) r = falla(ErrorNegocio(std::move(fin).error()));
  }
  sesion.conexion.cerrar();
  return r;
}

}  // namespace nucleo
