// The boards of the cash desk and the waiters' phones: one card per open
// session and per free table of the restaurant, read with one query and
// built in memory; and what each open account still owes, which keeps a
// cash shift from closing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "caja/mesas/sesiones.h"
#include "puro/entero.h"

namespace caja::mesas {

struct ResumenPendientes {
  puro::i128 falta_cobrar = 0;
  puro::i128 renglones_sin_cobrar = 0;
  puro::i128 falta_entregar = 0;
  puro::i128 falta_atender = 0;
  bool pidio_cuenta = false;
};

// From a row holding the five summary columns.
Res<ResumenPendientes> resumen_pendientes(const nucleo::FilaPy& fila);

// The summary of any session, inside the caller's connection; none when it
// does not exist.
Res<std::optional<ResumenPendientes>> resumen_pendientes_de_sesion(const nucleo::Conexion& conexion,
                                                                   int64_t id_sesion);

// The card of a table nobody opened: exactly 17 keys, total the float 0.0.
nucleo::ValorRespuesta tarjeta_mesa_libre(const std::string& mesa);

// Closes empty sessions, then the (board row, card) of every open session in
// the rows' order; `mia` is set for the user's own sessions.
Res<std::vector<std::pair<nucleo::FilaPy, nucleo::ValorRespuesta>>> tarjetas_sesiones_abiertas(
    const std::filesystem::path& ruta_bd, bool con_usuario, int64_t id_usuario);

// The table texts by the value of their digits ("2" before "10").
std::vector<std::string> ordenar_mesas(const std::set<std::string>& mesas);

// Every table of mesas_del_local in order (its open card or its free card),
// then every other open session in the rows' order.
Res<std::vector<nucleo::ValorRespuesta>> tablero_cajero(const std::filesystem::path& ruta_bd);

// {mis_mesas, a_tomar, otras_mesas, sin_zona}: the waiter's zone (his
// assigned tables, usuarios.mesas_asignadas, read on the board's own
// connection; none without a user) and his own sessions, the sessions nobody
// holds, the rest.
Res<nucleo::ValorRespuesta> tablero_mozo(const std::filesystem::path& ruta_bd, bool con_usuario,
                                         int64_t id_usuario);

// The open accounts with lines to charge, dishes to deliver or calls to
// attend: {id_sesion, etiqueta, falta_cobrar, renglones_sin_cobrar,
// falta_entregar, falta_atender} each, as one List.
Res<nucleo::ValorRespuesta> cuentas_abiertas_para_cierre(const std::filesystem::path& ruta_bd);

}  // namespace caja::mesas
