// The statement functions every query and write of the cash desk goes
// through. Each takes the connection of an open session, prepares its SQL
// text as exactly one statement (the reads through the connection's
// statement cache, so that a pooled connection parses a text once), and
// never begins, commits or rolls back: a writer calls
// nucleo::iniciar_escritura first. A failure leaves the session's
// transaction as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "puro/resultado.h"

namespace caja::py {

using nucleo::Conexion;
using nucleo::ErrorNegocio;
using nucleo::ErrorSqlite;
using nucleo::FilaPy;
using nucleo::ValorSql;

// One write's changed rows and last row id; the positional form binds the
// parameters (their number must equal the statement's) and steps once, a
// statement that returns a row refused.
using nucleo::Ejecutada;
using nucleo::ejecutar_sentencia;

// As ejecutar_sentencia, binding each (":nombre", value) pair by name. A
// name the statement lacks is refused before anything runs; a parameter no
// pair names stays NULL; a name given twice keeps its last value.
puro::Resultado<Ejecutada, ErrorSqlite> ejecutar_con_nombres(
    const Conexion& c, std::string_view sql, std::span<const std::pair<std::string, ValorSql>> parametros);

// ejecutar_sentencia with its failure as ErrorNegocio::Interno.
puro::Resultado<Ejecutada, ErrorNegocio> ejecutar_escritura(const Conexion& c, std::string_view sql,
                                                            std::span<const ValorSql> parametros);

// The first row, or nothing. Rows merge repeated column names (first
// position, last value) and repair bad UTF-8.
puro::Resultado<std::optional<FilaPy>, ErrorNegocio> consultar_una_fila(const Conexion& c, std::string_view sql,
                                                                        std::span<const ValorSql> parametros);

// The same through the connection's statement cache, for a fixed text that
// the hottest operations run (every order reads its session).
puro::Resultado<std::optional<FilaPy>, ErrorNegocio> consultar_una_fila_cacheada(const Conexion& c,
                                                                                std::string_view sql,
                                                                                std::span<const ValorSql> parametros);

// Every row, in SQLite's order.
puro::Resultado<std::vector<FilaPy>, ErrorNegocio> consultar_todas_las_filas(
    const Conexion& c, std::string_view sql, std::span<const ValorSql> parametros);

// The first cell of the first row; Null without rows or columns.
puro::Resultado<ValorSql, ErrorNegocio> consultar_escalar(const Conexion& c, std::string_view sql,
                                                          std::span<const ValorSql> parametros);

// Interno holding the error's text.
ErrorNegocio error_sql_a_negocio(ErrorSqlite e);

}  // namespace caja::py
