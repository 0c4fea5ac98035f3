// The per-row steps with a rule of their own by which the cash desk turns
// the rows of its queries into answer values, lookup tables and records: a
// default text, a column removed or added, a key taken from a named or
// positional column, a filter, an exact rescaling. Each maps a list element
// by element and keeps the order. The operations that run them belong to
// the boards, the cash shifts, the print queue, the reports and the period
// comparison; where a step needs one of their operations, it is handed in.
//
// The shaping steps never fail: a missing column reads as Null. Only the two
// exact-arithmetic steps can, at the first failing element.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/entero.h"
#include "puro/fraccion.h"
#include "puro/resultado.h"

namespace caja::formas {

using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// --- Defaults and columns ---------------------------------------------------

// For each table name in order: a copy of the first open session's card
// keyed by that name, else the free-table card for the name.
ValorRespuesta::Lista tarjetas_del_tablero(const std::vector<std::string>& mesas,
                                           const std::vector<std::pair<std::string, ValorRespuesta>>& abiertas,
                                           const std::function<ValorRespuesta(std::string_view mesa)>& tarjeta_libre);

// Rows per table: mesa "Sin mesa" where it is Null (also when missing).
ValorRespuesta::Lista filas_por_mesa(std::vector<FilaPy> filas);

// Rows per person: usuario "Sin persona asignada" where id_usuario is Null.
ValorRespuesta::Lista filas_por_persona(std::vector<FilaPy> filas);

// Pending cancellations: the row's title (taken first), then without its
// canal_del_titulo pairs and its first tipo and numero_cuenta, shaped as a
// cancelled line, with the pair etiqueta (the title) appended when that gives a dict.
ValorRespuesta::Lista cancelaciones_pendientes(std::vector<FilaPy> filas,
                                               const std::function<std::string(const FilaPy&)>& titulo_de_sesion,
                                               const std::function<ValorRespuesta(FilaPy)>& fila_cancelacion);

// Closing document rows: each session row with its title as an answer dict,
// paired with the integer of its monto cell.
std::vector<std::pair<ValorRespuesta, int64_t>> filas_del_cierre(
    std::vector<FilaPy> filas, const std::function<FilaPy(FilaPy)>& poner_titulo_a_sesion);

// Kitchen tickets: each order's head dict with the pair lineas (its lines)
// appended as its last pair.
ValorRespuesta::Lista comandas_con_lineas(std::vector<std::pair<ValorRespuesta, ValorRespuesta::Lista>> comandas);

// Printed tickets: each ticket's dict with the key lineas set to its lines,
// replacing the value of the first entry so named, else appended.
ValorRespuesta::Lista tickets_con_lineas(std::vector<std::pair<ValorRespuesta, ValorRespuesta::Lista>> tickets);

// --- Keys for lookup tables ------------------------------------------------

// (integer of id, copy of nombre); the integer of a cell is its value when
// Int, else 0.
std::vector<std::pair<int64_t, ValorSql>> ids_y_nombres(std::vector<FilaPy> filas);
// (integer of id, copy of nombre, str() of unidad_medida).
std::vector<std::tuple<int64_t, ValorSql, std::string>> ids_nombres_y_unidades(std::vector<FilaPy> filas);
// By position, a missing column reading as Null: (integer of column 1, copy
// of column 2, copy of column 3).
std::vector<std::tuple<int64_t, ValorSql, ValorSql>> tres_columnas(std::vector<FilaPy> filas);
// (integer of column 1, str() of column 2, copy of column 3).
std::vector<std::tuple<int64_t, std::string, ValorSql>> tres_columnas_con_texto(std::vector<FilaPy> filas);

// --- Filters and exact arithmetic --------------------------------------------

// The names not in `excluidos`, in their order.
std::vector<std::string> nombres_fuera_de(const std::vector<std::string>& nombres, const std::set<std::string>& excluidos);

// The two-cell rows whose pair of report texts (of the first and second
// cells) is not among `descartados`.
std::vector<FilaPy> sin_pares_descartados(std::vector<FilaPy> filas,
                                          const std::set<std::pair<std::string, std::string>>& descartados,
                                          const std::function<std::string(const ValorSql&)>& celda_a_texto);

// Each record's ratio as Python's true division; the first failure (a zero
// divisor, a quotient beyond a float) ends the whole list.
puro::Resultado<std::vector<double>, nucleo::ErrorNegocio> razones(
    const std::vector<std::pair<puro::Entero, puro::Entero>>& registros);

// Each (product, quantity) in base units: a product with an entry in
// `unidades` has its quantity multiplied by that unit's factor (an unknown
// unit name ends the whole list with its error); the others stay as they
// are.
puro::Resultado<std::vector<std::pair<int64_t, puro::fraccion::FraccionPy>>, nucleo::ErrorNegocio> cantidades_en_base(
    std::vector<std::pair<int64_t, puro::fraccion::FraccionPy>> registros, const std::map<int64_t, std::string>& unidades);

}  // namespace caja::formas
