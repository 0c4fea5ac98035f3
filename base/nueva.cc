#include "base/nueva.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <system_error>

#include "base/version.h"
#include "nucleo/conexion.h"
#include "plataforma/errores_so.h"
#include "puro/utf8.h"

namespace base::nueva {
namespace {

namespace fs = std::filesystem;
using puro::Nada;
using puro::ResultadoNada;

constexpr const char* kDiarios[] = {"-wal", "-shm", "-journal"};

puro::Falla<ErrorBase> no_se_pudo(std::string razon) {
  return puro::falla(ErrorBase{ErrorBase::NoSePudoCrear{std::move(razon)}});
}

// Paths that are not valid Unicode are shown and compared with replacement
// characters.
std::string mostrar_ruta(const fs::path& p) { return puro::utf8::reparar(p.native()); }

std::string texto_error_so(const std::error_code& ec) {
  return plataforma::errores_so::texto_de_errno(ec.value());
}

// Joins the raw names, because the / operator of path would start a new component: "pos.db" and
// "-wal" must give "pos.db-wal", not "pos.db/-wal".
fs::path con_sufijo(const fs::path& p, const char* sufijo) { return fs::path(p.native() + sufijo); }

// Runs each statement of `texto` in turn, stepping it once.
ResultadoNada<ErrorBase> lote(sqlite3* db, std::string_view texto) {
  const char* resto = texto.data();
  const char* fin = texto.data() + texto.size();
  while (resto < fin) {
    sqlite3_stmt* st = nullptr;
    const char* siguiente = nullptr;
    // SQLite compiles one statement and points siguiente at the text after it, where the next
    // round starts. The length is passed because a string_view need not end in a null byte.
    int rc = sqlite3_prepare_v2(db, resto, static_cast<int>(fin - resto), &st, &siguiente);
    if (rc != SQLITE_OK) return puro::falla(error_sqlite(db, rc));
    if (st == nullptr) break;  // only blanks or comments were left
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return puro::falla(error_sqlite(db, rc));
    resto = siguiente;
  }
  return Nada{};
}

puro::Resultado<std::string, ErrorBase> consultar_texto(sqlite3* db, const char* sql) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return puro::falla(error_sqlite(db, rc));
  rc = sqlite3_step(st);
  if (rc != SQLITE_ROW) {
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE) {
      return puro::falla(ErrorBase{ErrorBase::Sqlite{SQLITE_DONE, "la consulta no dio ninguna fila"}});
    }
    return puro::falla(error_sqlite(db, rc));
  }
  const unsigned char* t = sqlite3_column_text(st, 0);
  // Copied before the finalize, which frees the memory behind t. An SQL NULL becomes an empty
  // string.
  std::string valor = t ? reinterpret_cast<const char*>(t) : "";
  sqlite3_finalize(st);
  return valor;
}

bool solo_letras_ascii(std::string_view s) {
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

bool iguales_sin_mayusculas(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (baja(a[i]) != baja(b[i])) return false;
  }
  return true;
}

// Deletes the files that cut-off builds left beside the target, whatever
// their process id. Failures are ignored: a leftover only wastes room.
void borrar_restos(const fs::path& ruta) {
  const fs::path nombre = ruta.filename();
  // A path that ends in a slash has no file name; the prefix would be just ".nueva-" and could
  // match files of other targets.
  if (nombre.empty()) return;
  const std::string prefijo = puro::utf8::reparar(nombre.native()) + ".nueva-";
  const fs::path carpeta = ruta.parent_path().empty() ? fs::path(".") : ruta.parent_path();
  std::error_code ec;
  fs::directory_iterator it(carpeta, ec), fin;
  for (; !ec && it != fin; it.increment(ec)) {
    const std::string n = puro::utf8::reparar(it->path().filename().native());
    if (n.compare(0, prefijo.size(), prefijo) == 0) {
      std::error_code ignorado;
      // Has its own error code because the loop stops once ec is set, and one file that cannot be
      // deleted must not keep the rest from being tried.
      fs::remove(it->path(), ignorado);
    }
  }
}

// A rename is durable only once its folder is synced; without it a power cut
// could bring back the folder without the new database (never half of it).
void sincronizar_carpeta(const fs::path& ruta) {
  const fs::path carpeta = ruta.parent_path().empty() ? fs::path(".") : ruta.parent_path();
  const int fd = ::open(carpeta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The state the failure path needs to undo.
struct Obra {
  // Not null while crear_base_nueva still has a handle to close; construir sets it back to null
  // after closing the database itself.
  sqlite3* db = nullptr;
  bool en_transaccion = false;
};

ResultadoNada<ErrorBase> sembrar(sqlite3* db, const TablaInicial& t) {
  // The rowid leads both lists, so seed rows keep the ids of the contract. Table t with column a,
  // rowid 3 and value 'x' gives INSERT INTO "t" (rowid, "a") VALUES (3, 'x'); a table without
  // rowid starts from an empty list.
  std::string columnas = t.sin_rowid ? "" : "rowid";
  for (const std::string& c : t.columnas) {
    if (!columnas.empty()) columnas += ", ";
    columnas += citar_identificador(c);
  }
  for (const FilaInicial& f : t.filas) {
    std::string valores;
    if (!t.sin_rowid) {
      if (!f.rowid) return puro::falla(ErrorBase{ErrorBase::ContratoIlegible{"fila sin rowid"}});
      valores = std::to_string(*f.rowid);
    }
    for (const std::string& v : f.valores) {
      if (!valores.empty()) valores += ", ";
      valores += v;
    }
    PROBAR(lote(db, "INSERT INTO " + citar_identificador(t.tabla) + " (" + columnas + ") VALUES (" +
                        valores + ");"));
  }
  return Nada{};
}

ResultadoNada<ErrorBase> poner_contadores(sqlite3* db, const ContratoBaseNueva& c) {
  // Filling AUTOINCREMENT tables has already made SQLite write rows here, so they are cleared
  // before those of the contract go in. This must therefore run after sembrar.
  PROBAR(lote(db, "DELETE FROM sqlite_sequence;"));
  for (const EntradaSecuencia& e : c.secuencia) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "INSERT INTO sqlite_sequence (rowid, name, seq) VALUES (?1, ?2, ?3)",
                                -1, &st, nullptr);
    if (rc != SQLITE_OK) return puro::falla(error_sqlite(db, rc));
    sqlite3_bind_int64(st, 1, e.rowid);
    sqlite3_bind_text(st, 2, e.name.data(), static_cast<int>(e.name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, e.seq);
    rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) return puro::falla(error_sqlite(db, rc));
  }
  return Nada{};
}

ResultadoNada<ErrorBase> construir(const ContratoBaseNueva& c, const fs::path& ruta,
                                   const fs::path& temporal, Obra& obra) {
  // c_str() ends at the first null byte, so SQLite would open a file with a cut-off name.
  if (temporal.native().find('\0') != std::string::npos) {
    return no_se_pudo("la ruta " + mostrar_ruta(temporal) + " tiene un byte nulo");
  }
  // SQLite usually hands back a handle even when opening fails. Writing it straight into obra lets
  // crear_base_nueva close it in that case too.
  const int rc = sqlite3_open_v2(temporal.c_str(), &obra.db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                                     SQLITE_OPEN_NOMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) return puro::falla(error_sqlite(obra.db, rc));
  sqlite3_busy_timeout(obra.db, 5000);
  sqlite3* db = obra.db;

  if ((c.encoding != "UTF-8" && c.encoding != "UTF-16le" && c.encoding != "UTF-16be") ||
      !solo_letras_ascii(c.journal_mode)) {
    return puro::falla(ErrorBase{ErrorBase::ContratoIlegible{"pragmas"}});
  }
  // These come before the first table and before the journal mode: the encoding is fixed once the
  // database has content, and the page size cannot change in WAL mode.
  PROBAR(lote(db, "PRAGMA page_size = " + std::to_string(c.page_size) +
                      "; PRAGMA auto_vacuum = " + std::to_string(c.auto_vacuum) +
                      "; PRAGMA encoding = '" + c.encoding + "';"));
  const std::string modo =
      PROBAR(consultar_texto(db, ("PRAGMA journal_mode = " + c.journal_mode).c_str()));
  if (!iguales_sin_mayusculas(modo, c.journal_mode)) {
    return no_se_pudo("el modo del diario quedó en " + modo + ", no en " + c.journal_mode);
  }

  PROBAR(lote(db, "BEGIN IMMEDIATE;"));
  obra.en_transaccion = true;
  for (const ObjetoEsquema& o : c.esquema) {
    // SQLite makes sqlite_sequence and the automatic indexes by itself.
    if (o.name.compare(0, 7, "sqlite_") == 0) continue;
    if (!o.sql) return puro::falla(ErrorBase{ErrorBase::ContratoIlegible{o.name + " sin sql"}});
    PROBAR(lote(db, *o.sql));
  }
  for (const TablaInicial& t : c.filas) PROBAR(sembrar(db, t));
  for (const ObjetoEsquema& o : c.esquema) {
    if (o.name == "sqlite_sequence") {
      PROBAR(poner_contadores(db, c));
      break;
    }
  }
  PROBAR(lote(db, "PRAGMA user_version = " + std::to_string(c.user_version) +
                      "; PRAGMA application_id = " + std::to_string(c.application_id) + ";"));
  // Read on the same connection before the commit, so it sees the new rows, and a mismatch still
  // rolls everything back.
  const std::int64_t leida = PROBAR(version::leer_version_esquema(db));
  if (leida != c.version) {
    return no_se_pudo("la base nueva quedó en la versión " + std::to_string(leida) +
                      ", y el contrato dice " + std::to_string(c.version));
  }
  obra.en_transaccion = false;
  PROBAR(lote(db, "COMMIT;"));

  // Closing the last connection folds the write-ahead log into the file.
  const int cierre = sqlite3_close(db);
  if (cierre != SQLITE_OK) return puro::falla(error_sqlite(db, cierre));
  obra.db = nullptr;
  std::error_code ec;
  // Only the main file is renamed, so pages still waiting in a log would be lost.
  if (fs::exists(con_sufijo(temporal, "-wal"), ec)) {
    return no_se_pudo("el WAL de la base nueva no se volcó al cerrarla");
  }

  const fs::file_status estado = fs::status(ruta, ec);
  if (fs::exists(estado)) {
    std::error_code ec_tam;
    const bool vacio = fs::is_regular_file(estado) && fs::file_size(ruta, ec_tam) == 0 && !ec_tam;
    if (!vacio) {
      return no_se_pudo("otro proceso creó " + mostrar_ruta(ruta) + " mientras tanto: no se pisa");
    }
  }
  // A connection to the empty file that was there must not serve the new one.
  nucleo::vaciar_conexiones(ruta);
  // Comes before the rename because SQLite pairs a journal with a database by name alone: an old
  // pos.db-wal would be taken for the log of the new pos.db.
  PROBAR(descartar_diarios(ruta));
  fs::rename(temporal, ruta, ec);
  if (ec) return no_se_pudo(texto_error_so(ec));
  sincronizar_carpeta(ruta);
  return Nada{};
}

}  // namespace

std::string citar_identificador(std::string_view nombre) {
  std::string out = "\"";
  for (char c : nombre) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

ResultadoNada<ErrorBase> descartar_diarios(const fs::path& ruta) {
  for (const char* sufijo : kDiarios) {
    const fs::path diario = con_sufijo(ruta, sufijo);
    std::error_code ec;
    fs::remove(diario, ec);
    if (ec) {
      return no_se_pudo("no se pudo descartar " + mostrar_ruta(diario) +
                        ", que es de otra base: " + texto_error_so(ec));
    }
  }
  return Nada{};
}

ResultadoNada<ErrorBase> crear_base_nueva(const ContratoBaseNueva& contrato, const fs::path& ruta) {
  if (contrato.version != version::VERSION_ESQUEMA) {
    return no_se_pudo("el contrato es de la versión " + std::to_string(contrato.version) +
                      " y este programa es de la " + std::to_string(version::VERSION_ESQUEMA));
  }
  const fs::path carpeta = ruta.parent_path();
  std::error_code ec;
  if (!carpeta.empty() && !fs::is_directory(carpeta, ec)) {
    return no_se_pudo("no existe la carpeta " + mostrar_ruta(carpeta) +
                      "; prepararla es del arranque de la casa, no de la base");
  }
  const fs::path temporal(ruta.native() + ".nueva-" + std::to_string(::getpid()));
  // Must run before construir, whose open takes an existing file as it is: a leftover under a
  // reused process id would already hold tables.
  borrar_restos(ruta);

  Obra obra;
  auto r = construir(contrato, ruta, temporal, obra);
  if (r.ok()) return Nada{};

  // Roll back, close, then delete: the files go only after SQLite has let go of them.
  if (obra.en_transaccion) sqlite3_exec(obra.db, "ROLLBACK;", nullptr, nullptr, nullptr);
  if (obra.db != nullptr) sqlite3_close_v2(obra.db);
  std::error_code ignorado;
  fs::remove(temporal, ignorado);
  for (const char* sufijo : kDiarios) fs::remove(con_sufijo(temporal, sufijo), ignorado);

  ErrorBase& e = r.error();
  // These two pass unchanged, so a reason is not wrapped twice. An Sqlite error, for one, becomes
  // a NoSePudoCrear holding its message.
  if (e.como<ErrorBase::ContratoIlegible>() || e.como<ErrorBase::NoSePudoCrear>()) {
    return puro::falla(std::move(e));
  }
  return no_se_pudo(mostrar_error(e));
}

ResultadoNada<ErrorBase> crear_desde_contrato(const fs::path& ruta) {
  const ContratoBaseNueva contrato = PROBAR(leer_contrato(CONTRATO));
  return crear_base_nueva(contrato, ruta);
}

}  // namespace base::nueva
