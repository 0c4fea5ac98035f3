// The readings behind the boards, the search and the shift closing: every
// open session with what it owes, each count a correlated subquery of one
// statement.
#pragma once

#include <string_view>
#include <vector>

#include "caja/db/sesiones.h"

namespace caja::db {

// The select-list column numero_cuenta of the session `s`: the lowest
// account number of its diners for an account without table, NULL for a
// table.
std::string_view sql_columna_numero_cuenta();

// The board rows of every open session (id_sesion, mesa, tipo, numero_cuenta,
// id_turno_caja, id_canal, canal, canal_del_titulo, numeros_cuenta,
// id_usuario, responsable, motivo_responsable, requiere_atencion,
// motivo_atencion, fecha_apertura, minutos_abierta, comensales, total and the
// five summary columns), accounts without table first, then by table number.
Res<std::vector<nucleo::FilaPy>> sesiones_abiertas_para_tablero(const Ruta& ruta_bd);
// The same rows on an open connection.
Res<std::vector<nucleo::FilaPy>> filas_de_tablero(const nucleo::Conexion& conexion);
// Its statement, for the benchmarks' raw runs.
const std::string& sql_filas_de_tablero();

// Closes empty sessions, then id_sesion, mesa, tipo, numero_cuenta,
// canal_del_titulo and the five summary columns of every open session, in
// the board's order.
Res<std::vector<nucleo::FilaPy>> sesiones_abiertas_para_cierre(const Ruta& ruta_bd);

// One row per diner of every open session (one with empty diner columns for
// a session without diners): id_sesion, mesa, tipo, id_comensal, etiqueta,
// numero_cuenta, canal_del_titulo.
Res<std::vector<nucleo::FilaPy>> sesiones_abiertas_con_comensales(const Ruta& ruta_bd);
Res<std::vector<nucleo::FilaPy>> filas_con_comensales(const nucleo::Conexion& conexion);

}  // namespace caja::db
