#include "nucleo/error_sqlite.h"

#include <sqlite3.h>

#include <utility>

#include "nucleo/disco_lleno.h"
#include "nucleo/notas_del_hilo.h"
#include "nucleo/solo_lectura.h"

namespace nucleo {

namespace {

// The mark of a suspect connection, kept as SQLite client data of the
// connection: any non-null value marks it.
constexpr const char* kSospechosa = "velmora.sospechosa";
char g_marca;

}  // namespace

bool deja_sospechosa(int codigo) {
  switch (codigo & 0xFF) {
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_FULL:
    case SQLITE_NOTADB:
    case SQLITE_MISUSE:
      return true;
    default:
      return false;
  }
}

bool es_codigo_de_dano(int codigo) {
  return (codigo & 0xFF) == SQLITE_CORRUPT || (codigo & 0xFF) == SQLITE_NOTADB;
}

bool es_lectura_corta(int codigo) { return codigo == SQLITE_IOERR_SHORT_READ; }

bool es_encuentro_con_dano(int codigo) {
  return es_codigo_de_dano(codigo) || es_lectura_corta(codigo) || (codigo & 0xFF) == SQLITE_PROTOCOL;
}

bool conexion_sospechosa(sqlite3* db) { return db != nullptr && sqlite3_get_clientdata(db, kSospechosa) != nullptr; }

ErrorSqlite leer_error_sqlite(sqlite3* db, int codigo) {
  int extendido = codigo;
  const char* texto = nullptr;
  // The connection's message describes `codigo` only while its own last
  // code is the same failure; otherwise it is a stale text.
  if (db != nullptr && (sqlite3_extended_errcode(db) & 0xFF) == (codigo & 0xFF)) {
    extendido = sqlite3_extended_errcode(db);
    texto = sqlite3_errmsg(db);
  }
  if (texto == nullptr || *texto == '\0') texto = sqlite3_errstr(codigo);
  if (db != nullptr && deja_sospechosa(extendido)) sqlite3_set_clientdata(db, kSospechosa, &g_marca, nullptr);
  if (es_disco_lleno(db, extendido)) anotar_disco_lleno();
  if (es_encuentro_con_dano(extendido)) {
    notas_del_hilo().dano_visto = true;
    // What is damaged may be the log, whose index still points at frames
    // that no longer hold what was written (or that the log no longer
    // has): this connection, which may be its file's last when it closes (a
    // suspect one is never pooled), must not fold it into the file before
    // the damage is judged.
    if (db != nullptr) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  } else if ((extendido & 0xFF) == SQLITE_READONLY && escritura_protegida(db)) {
    // Not a file read-only on disk: the one found damaged, which nothing of
    // this process writes any more, so this write's request answers as
    // the verdict on it does.
    notas_del_hilo().dano_visto = true;
  }
  return ErrorSqlite{extendido, texto != nullptr ? texto : "unknown error"};
}

bool tomar_dano_visto() { return std::exchange(notas_del_hilo().dano_visto, false); }

bool hay_dano_visto() { return notas_del_hilo().dano_visto; }

void anotar_dano_visto() { notas_del_hilo().dano_visto = true; }

ErrorSqlite error_de_uso(std::string texto) { return ErrorSqlite{SQLITE_MISUSE, std::move(texto)}; }

bool es_restriccion(const ErrorSqlite& e) { return (e.codigo & 0xff) == SQLITE_CONSTRAINT; }

}  // namespace nucleo
