/*
 * Runs SQL on a connection and turns SQLite's cells into ValorSql values and rows into FilaPy,
 * which keeps column order. The usual path is to prepare a cached statement, bind its parameters,
 * then either collect rows or take one step for a statement that returns none. Inner functions
 * report ErrorSqlite; leer_filas and leer_una_fila turn it into ErrorNegocio. Small helpers render
 * cells as text and apply Python's idea of truth to them.
 */
#include "nucleo/filas.h"

#include <sqlite3.h>

#include "puro/diagnostico.h"
#include "puro/pyrepr.h"
#include "puro/utf8.h"

namespace nucleo {

namespace {

using puro::falla;
using puro::Nada;
using puro::Resultado;

// celda returns a reference, so a missing column needs a null that outlives the call.
const ValorSql kNulo{};

// The storage type is asked first, because SQLite leaves it undefined once a cell has been
// converted. The pointers SQLite returns last only until the next step or conversion, so the bytes
// are copied into the value.
Resultado<ValorSql, ErrorSqlite> leer_celda(sqlite3_stmt* s, int i, FormaFila forma) {
  switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER: return ValorSql::entero(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT: return ValorSql::real(sqlite3_column_double(s, i));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
      // For a cell already known to be text, a null pointer means that memory ran out, not that
      // the cell is NULL.
      if (p == nullptr) return falla(leer_error_sqlite(sqlite3_db_handle(s), SQLITE_NOMEM));
      // The byte count is asked after sqlite3_column_text, when it refers to the UTF-8 form. Using
      // it, rather than stopping at a zero byte, keeps text with embedded zeros whole.
      std::string_view bytes(p, static_cast<size_t>(sqlite3_column_bytes(s, i)));
      // The two row forms part here: Caja repairs invalid UTF-8 and goes on, while Nucleo fails
      // the whole read.
      if (forma == FormaFila::Caja) return ValorSql::texto(puro::utf8::reparar(bytes));
      if (!puro::utf8::es_valido(bytes)) {
        return falla(error_de_uso("la columna " + std::to_string(i) + " no es texto UTF-8 válido"));
      }
      return ValorSql::texto(std::string(bytes));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, i));
      size_t n = static_cast<size_t>(sqlite3_column_bytes(s, i));
      // SQLite gives a null pointer for a blob of length zero, so here null is an empty value and
      // no error.
      if (p == nullptr) return ValorSql::blob({});
      return ValorSql::blob(Bytes(p, p + n));
    }
    default: return ValorSql::nulo();
  }
}

Resultado<std::vector<FilaPy>, ErrorSqlite> leer_con_parametros(const Conexion& conexion, std::string_view sql,
                                                              std::span<const ValorSql> parametros) {
  SentenciaCacheada s = PROBAR(conexion.preparar_cacheada(sql));
  std::vector<std::string> columnas = nombres_de_columnas(s.get());
  PROBAR(vincular_parametros(s.get(), parametros));
  return recoger_filas(s.get(), columnas);
}

}  // namespace

// The first entry of that name wins. An absent column and a NULL cell look the same to the caller,
// and the reference lasts only while the row is neither changed nor destroyed.
const ValorSql& FilaPy::celda(std::string_view nombre) const {
  for (const auto& [clave, valor] : entradas) {
    if (clave == nombre) return valor;
  }
  return kNulo;
}

// Replacing keeps the place of the first setting, as a Python dict does; a new name goes to the
// end.
void FilaPy::poner(std::string_view nombre, ValorSql valor) {
  for (auto& [clave, actual] : entradas) {
    if (clave == nombre) {
      actual = std::move(valor);
      return;
    }
  }
  entradas.emplace_back(std::string(nombre), std::move(valor));
}

bool celda_verdadera(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null: return false;
    case ValorSql::Tipo::Int: return *celda.si_entero() != 0;
    case ValorSql::Tipo::Real: return *celda.si_real() != 0.0;  // NaN compares unequal: true
    // Only emptiness counts, so the text "0" is true while the integer 0 is false.
    case ValorSql::Tipo::Text: return !celda.si_texto()->empty();
    case ValorSql::Tipo::Blob: return !celda.si_blob()->empty();
  }
  return false;
}

std::string celda_en_depuracion(const ValorSql& c) {
  switch (c.tipo()) {
    case ValorSql::Tipo::Null: return "Null";
    case ValorSql::Tipo::Int: return "Integer(" + std::to_string(*c.si_entero()) + ")";
    case ValorSql::Tipo::Real: return "Real(" + puro::pyrepr::repr_float(*c.si_real()) + ")";
    case ValorSql::Tipo::Text: return "Text(" + puro::diagnostico::citar(*c.si_texto()) + ")";
    case ValorSql::Tipo::Blob: break;
  }
  // Blob leaves the switch to end here, so the function has a return on its last line.
  return "Blob(" + lista_de_bytes(*c.si_blob()) + ")";
}

// Text comes back bare, without the quotes that celda_en_depuracion adds: the text None and a NULL
// cell give the same result.
std::string str_de_celda(const ValorSql& celda) {
  switch (celda.tipo()) {
    case ValorSql::Tipo::Null: return "None";
    case ValorSql::Tipo::Int: return std::to_string(*celda.si_entero());
    case ValorSql::Tipo::Real: return puro::pyrepr::repr_float(*celda.si_real());
    case ValorSql::Tipo::Text: return *celda.si_texto();
    case ValorSql::Tipo::Blob: return lista_de_bytes(*celda.si_blob());
  }
  return "None";
}

std::string lista_de_bytes(const Bytes& bytes) {
  std::string r = "[";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) r += ", ";
    r += std::to_string(bytes[i]);
  }
  r += ']';
  return r;
}

// For n = 3 the result is "?,?,?", of 2 * 3 - 1 = 5 characters. Zero returns early, since 2 * n -
// 1 would wrap around to a huge unsigned size.
std::string marcadores_de_parametros(std::size_t n) {
  std::string r;
  if (n == 0) return r;
  r.reserve(2 * n - 1);
  r += '?';
  for (std::size_t i = 1; i < n; ++i) r += ",?";
  return r;
}

std::vector<std::string> nombres_de_columnas(sqlite3_stmt* s) {
  int n = sqlite3_column_count(s);
  std::vector<std::string> r;
  r.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const char* nombre = sqlite3_column_name(s, i);
    // SQLite returns null when memory runs out, and a std::string must not be built from a null
    // pointer.
    r.emplace_back(nombre != nullptr ? nombre : "");
  }
  return r;
}

// Indices start at 1, as SQLite counts them. SQLITE_TRANSIENT makes SQLite copy text and blobs at
// once, so the value may be destroyed before the statement runs.
Resultado<Nada, ErrorSqlite> vincular(sqlite3_stmt* s, int indice, const ValorSql& v) {
  int rc = SQLITE_OK;
  switch (v.tipo()) {
    case ValorSql::Tipo::Null: rc = sqlite3_bind_null(s, indice); break;
    case ValorSql::Tipo::Int: rc = sqlite3_bind_int64(s, indice, *v.si_entero()); break;
    case ValorSql::Tipo::Real: rc = sqlite3_bind_double(s, indice, *v.si_real()); break;
    case ValorSql::Tipo::Text: {
      const std::string& t = *v.si_texto();
      rc = sqlite3_bind_text64(s, indice, t.data(), t.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case ValorSql::Tipo::Blob: {
      const Bytes& b = *v.si_blob();
      rc = sqlite3_bind_blob64(s, indice, b.data(), b.size(), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) return falla(leer_error_sqlite(sqlite3_db_handle(s), rc));
  return Nada{};
}

// SQLite reads an unbound parameter as NULL, so a list that is too short would run with wrong data
// instead of failing. The count is the highest parameter index, so a repeated ?1 asks for one
// value.
Resultado<Nada, ErrorSqlite> vincular_parametros(sqlite3_stmt* s, std::span<const ValorSql> valores) {
  const size_t pide = static_cast<size_t>(sqlite3_bind_parameter_count(s));
  if (valores.size() != pide) {
    return falla(error_de_uso("la sentencia pide " + std::to_string(pide) + " parámetros y recibió " +
                              std::to_string(valores.size())));
  }
  for (size_t i = 0; i < valores.size(); ++i) PROBAR(vincular(s, static_cast<int>(i + 1), valores[i]));
  return Nada{};
}

// Steps the statement until it is done or tope rows are held. At the limit it stops without
// another step, so a tope of 0 runs nothing. An error on a later row discards those already read.
Resultado<std::vector<FilaPy>, ErrorSqlite> recorrer_filas(sqlite3_stmt* s, const std::vector<std::string>& columnas,
                                                         FormaFila forma, std::size_t tope) {
  std::vector<FilaPy> filas;
  const int n = static_cast<int>(columnas.size());
  // Merging looks every name up in the row built so far; with no name
  // repeated it only appends, so the lookups are skipped (they grow with
  // the square of the columns, on every row).
  bool repetidas = false;
  // For columns id, nombre, id holding 1, x, 2, Caja gives id = 2, nombre = x. Nucleo keeps all
  // three entries, and celda("id") then finds the 1.
  if (forma == FormaFila::Caja)
    for (size_t i = 0; i < columnas.size() && !repetidas; ++i)
      for (size_t j = 0; j < i && !repetidas; ++j) repetidas = columnas[i] == columnas[j];
  while (filas.size() < tope) {
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return falla(leer_error_sqlite(sqlite3_db_handle(s), rc));
    FilaPy fila;
    fila.entradas.reserve(columnas.size());
    for (int i = 0; i < n; ++i) {
      ValorSql celda = PROBAR(leer_celda(s, i, forma));
      if (repetidas) {
        fila.poner(columnas[static_cast<size_t>(i)], std::move(celda));
      } else {
        fila.entradas.emplace_back(columnas[static_cast<size_t>(i)], std::move(celda));
      }
    }
    filas.push_back(std::move(fila));
  }
  return filas;
}

Resultado<std::vector<FilaPy>, ErrorSqlite> recoger_filas(sqlite3_stmt* s, const std::vector<std::string>& columnas) {
  return recorrer_filas(s, columnas, FormaFila::Nucleo);
}

// Meant for statements without rows: a first row is reported as misuse, though by then the step
// has already run. The counters belong to the connection, so they are read before anything else
// runs on it. A statement that is no INSERT, UPDATE or DELETE leaves the change count of an
// earlier one.
Resultado<Ejecutada, ErrorSqlite> dar_un_paso(const Conexion& conexion, sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) return falla(error_de_uso("la sentencia devolvió filas: es una consulta"));
  if (rc != SQLITE_DONE) return falla(leer_error_sqlite(conexion.db(), rc));
  rc = sqlite3_reset(s);
  if (rc != SQLITE_OK) return falla(leer_error_sqlite(conexion.db(), rc));
  return Ejecutada{sqlite3_changes64(conexion.db()), sqlite3_last_insert_rowid(conexion.db())};
}

Resultado<Ejecutada, ErrorSqlite> ejecutar_sentencia(const Conexion& conexion, std::string_view sql,
                                                   std::span<const ValorSql> parametros) {
  SentenciaCacheada s = PROBAR(conexion.preparar_cacheada(sql));
  PROBAR(vincular_parametros(s.get(), parametros));
  return dar_un_paso(conexion, s.get());
}

Resultado<Ejecutada, ErrorSqlite> ejecutar_sentencia(const Conexion& conexion, std::string_view sql,
                                                   std::initializer_list<ValorSql> parametros) {
  // The list's array lives until the caller's full expression ends, so the span stays valid
  // throughout the call.
  return ejecutar_sentencia(conexion, sql, std::span<const ValorSql>(parametros.begin(), parametros.size()));
}

Resultado<Ejecutada, ErrorSqlite> ejecutar_cacheada(Conexion& conexion, std::string_view sql,
                                                  std::initializer_list<ValorSql> parametros) {
  SentenciaCacheada s = PROBAR(conexion.preparar_cacheada(sql));
  PROBAR(vincular_parametros(s.get(), std::span<const ValorSql>(parametros.begin(), parametros.size())));
  return dar_un_paso(conexion, s.get());
}

Resultado<std::vector<FilaPy>, ErrorSqlite> leer_cacheada(Conexion& conexion, std::string_view sql,
                                                        std::initializer_list<ValorSql> parametros, std::size_t tope) {
  SentenciaCacheada s = PROBAR(conexion.preparar_cacheada(sql));
  PROBAR(vincular_parametros(s.get(), std::span<const ValorSql>(parametros.begin(), parametros.size())));
  // The limit acts while stepping, so rows past tope are never read, unlike a full read that is
  // trimmed afterwards.
  return recorrer_filas(s.get(), nombres_de_columnas(s.get()), FormaFila::Nucleo, tope);
}

Resultado<std::vector<FilaPy>, ErrorNegocio> leer_filas(const Conexion& conexion, std::string_view sql,
                                                      std::span<const ValorSql> parametros) {
  // PROBAR turns an ErrorSqlite into ErrorNegocio::Interno here, keeping its text but dropping the
  // result code. Callers that need the code must use the functions that return ErrorSqlite.
  return PROBAR(leer_con_parametros(conexion, sql, parametros));
}

Resultado<std::vector<FilaPy>, ErrorNegocio> leer_filas(const Conexion& conexion, std::string_view sql,
                                                      std::initializer_list<ValorSql> parametros) {
  return leer_filas(conexion, sql, std::span<const ValorSql>(parametros.begin(), parametros.size()));
}

// All the rows are read before the first is kept, so a bad cell in a later row fails the call, and
// a query with many matches pays for each. No row is a success with an empty optional, distinct
// from an error.
Resultado<std::optional<FilaPy>, ErrorNegocio> leer_una_fila(const Conexion& conexion, std::string_view sql,
                                                           std::span<const ValorSql> parametros) {
  std::vector<FilaPy> filas = PROBAR(leer_con_parametros(conexion, sql, parametros));
  if (filas.empty()) return std::optional<FilaPy>();
  return std::optional<FilaPy>(std::move(filas.front()));
}

Resultado<std::optional<FilaPy>, ErrorNegocio> leer_una_fila(const Conexion& conexion, std::string_view sql,
                                                           std::initializer_list<ValorSql> parametros) {
  return leer_una_fila(conexion, sql, std::span<const ValorSql>(parametros.begin(), parametros.size()));
}

}  // namespace nucleo
