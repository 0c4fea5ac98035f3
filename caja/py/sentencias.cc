/*
 * Runs the cash desk's SQL on a connection the caller owns. The multi-row and single-row reads
 * share one path: take a statement from the connection's cache, bind, then walk the rows up to a
 * limit. Writes prepare a statement or go through ejecutar_sentencia, and step it once. PROBAR
 * returns early on a failure, so a later step runs only when the earlier ones succeeded.
 */
#include "caja/py/sentencias.h"

#include <sqlite3.h>

namespace caja::py {

namespace {

using nucleo::Sentencia;
using puro::falla;
using puro::Resultado;

// Binding comes first because a statement must have its values before it is stepped. The column
// names are read once and shared by the rows; tope caps how many rows are collected.
Resultado<std::vector<FilaPy>, ErrorNegocio> leer(sqlite3_stmt* s, std::span<const ValorSql> parametros, size_t tope) {
  PROBAR(nucleo::vincular_parametros(s, parametros));
  std::vector<std::string> columnas = nucleo::nombres_de_columnas(s);
  return PROBAR(nucleo::recorrer_filas(s, columnas, nucleo::FormaFila::Caja, tope));
}

Resultado<std::vector<FilaPy>, ErrorNegocio> consultar(const Conexion& c, std::string_view sql,
                                                     std::span<const ValorSql> parametros, size_t tope) {
  nucleo::SentenciaCacheada s = PROBAR(c.preparar_cacheada(sql));
  return leer(s.get(), parametros, tope);
}

}  // namespace

Resultado<Ejecutada, ErrorSqlite> ejecutar_con_nombres(const Conexion& c, std::string_view sql,
                                                     std::span<const std::pair<std::string, ValorSql>> parametros) {
  Sentencia s = PROBAR(c.preparar(sql));
  for (const auto& [nombre, valor] : parametros) {
    // SQLite numbers parameters from 1 and answers 0 for an unknown name. The name must carry its
    // prefix, as in ":n".
    int i = sqlite3_bind_parameter_index(s.get(), nombre.c_str());
    if (i == 0) return falla(nucleo::error_de_uso("la sentencia no tiene el parámetro " + nombre));
    PROBAR(nucleo::vincular(s.get(), i, valor));
  }
  return nucleo::dar_un_paso(c, s.get());
}

Resultado<Ejecutada, ErrorNegocio> ejecutar_escritura(const Conexion& c, std::string_view sql,
                                                    std::span<const ValorSql> parametros) {
  // Unwrapping and returning again lets the ErrorSqlite turn into the ErrorNegocio of this
  // signature.
  return PROBAR(ejecutar_sentencia(c, sql, parametros));
}

Resultado<std::optional<FilaPy>, ErrorNegocio> consultar_una_fila(const Conexion& c, std::string_view sql,
                                                                std::span<const ValorSql> parametros) {
  // A limit of 1 stops the walk after the first row, however many would match.
  std::vector<FilaPy> filas = PROBAR(consultar(c, sql, parametros, 1));
  if (filas.empty()) return std::optional<FilaPy>();
  return std::optional<FilaPy>(std::move(filas.front()));
}

Resultado<std::optional<FilaPy>, ErrorNegocio> consultar_una_fila_cacheada(const Conexion& c, std::string_view sql,
                                                                         std::span<const ValorSql> parametros) {
  nucleo::SentenciaCacheada s = PROBAR(c.preparar_cacheada(sql));
  std::vector<FilaPy> filas = PROBAR(leer(s.get(), parametros, 1));
  if (filas.empty()) return std::optional<FilaPy>();
  return std::optional<FilaPy>(std::move(filas.front()));
}

Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_todas_las_filas(const Conexion& c, std::string_view sql,
                                                                     std::span<const ValorSql> parametros) {
  return consultar(c, sql, parametros, SIZE_MAX);
}

Resultado<ValorSql, ErrorNegocio> consultar_escalar(const Conexion& c, std::string_view sql,
                                                  std::span<const ValorSql> parametros) {
  std::optional<FilaPy> fila = PROBAR(consultar_una_fila(c, sql, parametros));
  // A missing row and a stored NULL give the same result, so a caller that must tell them apart
  // needs consultar_una_fila.
  if (!fila || fila->entradas.empty()) return ValorSql::nulo();
  return std::move(fila->entradas.front().second);
}

ErrorNegocio error_sql_a_negocio(ErrorSqlite e) { return ErrorNegocio(std::move(e)); }

}  // namespace caja::py
