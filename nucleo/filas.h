// Rows and cells of the database as the domain sees them: a query's rows are
// FilaPy records, ordered (column name, cell) pairs looked up by name, with
// no fixed record type between SQL and JSON. Cells (ValorSql) also serve as
// bind values.
//
// Two ways of filling a row exist. The core domain's readers keep every
// column (a repeated name appears twice; a lookup finds the first) and
// refuse a TEXT value that is not UTF-8. The cash desk's query functions
// merge a repeated name into one entry (first position, last value) and
// repair bad UTF-8 with U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/error_sqlite.h"
#include "puro/resultado.h"

struct sqlite3_stmt;

namespace nucleo {

using Bytes = std::vector<std::uint8_t>;

// One SQL cell: NULL, INTEGER, REAL, TEXT or BLOB.
struct ValorSql {
  enum class Tipo { Null, Int, Real, Text, Blob };  // the order of `dato`

  std::variant<std::monostate, int64_t, double, std::string, Bytes> dato;

  static ValorSql nulo() { return {}; }
  static ValorSql entero(int64_t n) { return {n}; }
  static ValorSql real(double x) { return {x}; }
  static ValorSql texto(std::string s) { return {std::move(s)}; }
  static ValorSql blob(Bytes b) { return {std::move(b)}; }

  Tipo tipo() const { return static_cast<Tipo>(dato.index()); }
  const int64_t* si_entero() const { return std::get_if<int64_t>(&dato); }
  const double* si_real() const { return std::get_if<double>(&dato); }
  const std::string* si_texto() const { return std::get_if<std::string>(&dato); }
  const Bytes* si_blob() const { return std::get_if<Bytes>(&dato); }

  friend bool operator==(const ValorSql&, const ValorSql&) = default;
};

// One row: (column name, cell) pairs in column order.
struct FilaPy {
  std::vector<std::pair<std::string, ValorSql>> entradas;

  // The first cell whose name equals `nombre` byte for byte, or a shared
  // immutable Null cell when the row has none. Never fails.
  const ValorSql& celda(std::string_view nombre) const;

  // Replaces the cell of the first entry named `nombre` (keeping its
  // position), or appends the pair.
  void poner(std::string_view nombre, ValorSql valor);

  friend bool operator==(const FilaPy&, const FilaPy&) = default;
};

// Python's str() of a cell as the cash desk writes it: Null "None", Int its
// decimal digits, Real Python's repr, Text itself, Blob the byte values as
// a list ("[1, 255]", "[]").
std::string str_de_celda(const ValorSql& celda);

// The cell as the storage layer's debug form writes it, for internal
// errors: Null, Integer(5), Real(2.5), Text("x"), Blob([1, 255]).
std::string celda_en_depuracion(const ValorSql& celda);

// Python's truthiness of a cell: NULL false, a number not zero (NaN is
// true), a text or blob not empty.
bool celda_verdadera(const ValorSql& celda);

// "[1, 255]": the byte values in decimal, separated by ", ".
std::string lista_de_bytes(const Bytes& bytes);

// How a statement's rows become FilaPy records.
enum class FormaFila {
  Nucleo,  // every column appended; TEXT must be UTF-8
  Caja,    // repeated names merged by FilaPy::poner; bad UTF-8 repaired
};

// The result column names, in select order (the alias after AS, else the
// column or expression text).
std::vector<std::string> nombres_de_columnas(sqlite3_stmt* s);

// n question marks joined by commas, for an IN list: "?,?,?" for 3, ""
// for 0.
std::string marcadores_de_parametros(std::size_t n);

// Binds `valores` to positions 1, 2, ... Their number must equal the
// statement's number of parameters; otherwise nothing is bound.
puro::Resultado<puro::Nada, ErrorSqlite> vincular_parametros(sqlite3_stmt* s,
                                                             std::span<const ValorSql> valores);

// Binds one value to the parameter at `indice` (from 1).
puro::Resultado<puro::Nada, ErrorSqlite> vincular(sqlite3_stmt* s, int indice, const ValorSql& v);

// Steps the statement until it is done, or until `tope` rows were read,
// turning each row into a FilaPy keyed by `columnas`. The first failing step
// or cell ends the call; rows read before it are dropped.
puro::Resultado<std::vector<FilaPy>, ErrorSqlite> recorrer_filas(
    sqlite3_stmt* s, const std::vector<std::string>& columnas, FormaFila forma,
    std::size_t tope = SIZE_MAX);

// The core's reader over a prepared, bound statement: every row, every
// column, TEXT strictly UTF-8.
puro::Resultado<std::vector<FilaPy>, ErrorSqlite> recoger_filas(sqlite3_stmt* s,
                                                                const std::vector<std::string>& columnas);

// What one write did: the rows it changed and the connection's last
// inserted row id.
struct Ejecutada {
  int64_t cambiadas;
  int64_t ultimo_id;
};

// Steps a prepared, bound statement once and resets it. A statement that
// returns a row is refused (it is a query).
puro::Resultado<Ejecutada, ErrorSqlite> dar_un_paso(const Conexion& conexion, sqlite3_stmt* s);

// Prepares `sql` (through the connection's statement cache), binds the
// positional parameters (their number must equal the statement's) and steps
// once.
puro::Resultado<Ejecutada, ErrorSqlite> ejecutar_sentencia(const Conexion& conexion, std::string_view sql,
                                                           std::span<const ValorSql> parametros = {});
puro::Resultado<Ejecutada, ErrorSqlite> ejecutar_sentencia(const Conexion& conexion, std::string_view sql,
                                                           std::initializer_list<ValorSql> parametros);

// As ejecutar_sentencia and as leer_filas (the first `tope` rows), on a
// connection the caller may change.
puro::Resultado<Ejecutada, ErrorSqlite> ejecutar_cacheada(Conexion& conexion, std::string_view sql,
                                                          std::initializer_list<ValorSql> parametros);
puro::Resultado<std::vector<FilaPy>, ErrorSqlite> leer_cacheada(Conexion& conexion, std::string_view sql,
                                                                std::initializer_list<ValorSql> parametros,
                                                                std::size_t tope = SIZE_MAX);

// The core domain's one generic read: prepares `sql` (through the
// connection's statement cache, so a text read again on a pooled connection
// is not parsed again), binds the positional parameters and returns every
// row. Every
// failure (prepare, a second statement, parameter count, binding, stepping,
// a bad cell) is Interno with the SQLite layer's text.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> leer_filas(const Conexion& conexion, std::string_view sql,
                                                              std::span<const ValorSql> parametros = {});
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> leer_filas(const Conexion& conexion, std::string_view sql,
                                                              std::initializer_list<ValorSql> parametros);

// As leer_filas (every row is read), keeping only the first row.
puro::Resultado<std::optional<FilaPy>, ErrorNegocio> leer_una_fila(const Conexion& conexion,
                                                                   std::string_view sql,
                                                                   std::span<const ValorSql> parametros = {});
puro::Resultado<std::optional<FilaPy>, ErrorNegocio> leer_una_fila(const Conexion& conexion,
                                                                   std::string_view sql,
                                                                   std::initializer_list<ValorSql> parametros);

}  // namespace nucleo
