// The kitchen's database operations: the rows of the kitchen board and of
// the ready dishes, the recent sold-out notices, and the three writes the
// stations and the waiters make (a line's state, a rush request, a dish
// delivered). Each opens its own connection; a write commits on success and
// rolls back everything it did on any failure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/db/sesiones.h"

namespace caja::db {

// One row per line the kitchen still owes (pendiente or en_preparacion, with
// quantity left after refunds and settlements without refund) and per line
// cancelled while waiting or cooking that the kitchen has not acknowledged
// and no sold-out notice names: id_detalle, id_sesion, mesa, tipo,
// numero_cuenta, canal_del_titulo, id_usuario, responsable, canal, comensal,
// producto, cantidad, notas, estado_linea, estado_previo_cancelacion,
// sugerencia_cocina_gasto, fecha_cancela, modo_preparacion, cantidad_base,
// vendido_por, estado_pago, av, re, cu, nr, fecha_pedido,
// minutos_transcurridos, apurado, id_estacion. Accounts without table
// first, then by mesa as text, session, order time and line; sessions of any
// state.
Res<std::vector<nucleo::FilaPy>> lineas_para_cocina(const Ruta& ruta_bd);
Res<std::vector<nucleo::FilaPy>> filas_para_cocina(const nucleo::Conexion& conexion);
const std::string& sql_lineas_para_cocina();  // for the benchmarks' raw runs

// Every ready dish still waiting for a waiter, oldest first: id_plato,
// id_detalle, fecha_creacion, minutos, id_sesion, mesa, tipo, numero_cuenta,
// canal_del_titulo, estado_sesion, id_usuario, responsable, producto,
// cantidad, notas, modo_preparacion, comensal.
Res<std::vector<nucleo::FilaPy>> platos_listos_pendientes(const Ruta& ruta_bd);
const std::string& sql_platos_listos_pendientes();

// The sold-out notices later than datetime('now', modificador) whose product
// is still inactive, newest first, as a List of {id, id_producto,
// nombre_plato, fecha}.
Res<nucleo::ValorRespuesta> avisos_agotado_vigentes(const Ruta& ruta_bd, std::string_view modificador);

// mesas::cocina::aplicar_estado_linea on a connection of its own, recording
// the user's last action.
Res<nucleo::ValorRespuesta> poner_estado_linea(const Ruta& ruta_bd, int64_t id_detalle, std::string_view estado,
                                               std::optional<int64_t> id_usuario,
                                               const std::optional<std::string>& rol);

// A waiter asks the kitchen to hurry a line: {id_detalle, apurado: true},
// also when the line is already rushed (one open request per line). "Línea
// {id} no existe"; a finished or cancelled line "Esa línea ya salió de
// cocina: no hay nada que apurar".
Res<nucleo::ValorRespuesta> apurar_linea(const Ruta& ruta_bd, int64_t id_detalle, std::optional<int64_t> id_usuario,
                                         const std::optional<std::string>& rol);

// A waiting dish taken to the table: {id_plato, id_detalle, estado:
// "entregado", id_usuario, entregado_por, fecha_resolucion}; records the
// user's last action and offers the session to self-closing. A dish not
// waiting is explained by mesas::cocina::motivo_plato_no_entregable.
Res<nucleo::ValorRespuesta> entregar_plato_listo(const Ruta& ruta_bd, int64_t id_plato,
                                                 std::optional<int64_t> id_usuario,
                                                 const std::optional<std::string>& rol);

}  // namespace caja::db
