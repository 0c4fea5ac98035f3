// The kitchen and the bar: the board of what they still owe, grouped by
// account; the one way a line moves through its kitchen states
// ('pendiente', 'en_preparacion', 'terminado'; 'cancelado' belongs to the
// cash desk), with the ready dish a finished line becomes; the dishes the
// waiters still have to take; and the service mode, which decides whether
// a ready dish waits for a waiter ('mesa') or counts as delivered at once
// ('mostrador'). Operations taking a ConexionBd work inside the caller's
// transaction and never commit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "caja/actor.h"
#include "caja/mesas/sesiones.h"

namespace caja::mesas::cocina {

// The board: one object per account in the rows' order (id_sesion, mesa,
// tipo, numero_cuenta, id_usuario, responsable, mia, etiqueta, canal,
// lineas), each line with what is still to serve net of undeliverable
// notices and refunds. `mia` only with a user.
Res<nucleo::ValorRespuesta> comandas_de_cocina(const std::filesystem::path& ruta_bd, std::optional<int64_t> id_usuario);

// For a cancelled line: the kitchen's own answer when it gave one, else
// whether it was already being cooked (and goes to the kitchen at all: a
// row without va_a_cocina counts as going).
bool sugerir_gasto_insumo(const nucleo::FilaPy& fila);

// The dishes waiting for a waiter, oldest first, each with its account's
// title (etiqueta) and `mia`.
Res<nucleo::ValorRespuesta> platos_listos_para_entregar(const std::filesystem::path& ruta_bd,
                                                        std::optional<int64_t> id_usuario);

// The sold-out notices of the last `segundos` whose product is still
// inactive, newest first.
Res<nucleo::ValorRespuesta> avisos_agotado_recientes(const std::filesystem::path& ruta_bd, int64_t segundos);

// A station's request: the state must be the text "pendiente",
// "en_preparacion", "terminado" or "cancelado" (else "Estado inválido.
// Permitidos: ..."), then db::poner_estado_linea.
Res<nucleo::ValorRespuesta> cambiar_estado_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                                 const puro::ValorPy& estado, std::optional<int64_t> id_usuario,
                                                 const std::optional<std::string>& rol);

// Moves the line to `estado` under a guard on the state it read; a line
// newly finished makes its ready dish (born delivered in counter service,
// where the account may then close by itself) and, when asked, becomes the
// user's last action; finishing closes the line's rush requests; leaving
// 'terminado' undoes the dishes born delivered. {id_detalle, estado}.
// Order creation calls it with 'terminado' and no last action.
Res<nucleo::ValorRespuesta> aplicar_estado_linea(nucleo::ConexionBd& sesion, int64_t id_detalle,
                                                 std::string_view estado, std::optional<int64_t> id_usuario,
                                                 const std::optional<std::string>& rol, bool registrar_ultima_accion);

// Why the line (its estado_linea and estado_pago) may not take `estado`:
// cancelling is not a kitchen step, a cancelled line is final, a paid line
// may only be finished. None when it may.
std::optional<std::string> rechazo_de_estado(const nucleo::FilaPy& fila_linea, std::string_view estado);

// "La línea cambió mientras tanto (ahora está '{estado_linea}'). ..."
std::string mensaje_linea_cambio(const nucleo::FilaPy& fila_linea);

// Closes the line's open rush request. Takes the write lock.
Res<puro::Nada> cerrar_apuros_de_linea(nucleo::ConexionBd& sesion, int64_t id_detalle);

// "mostrador" only when the settings hold exactly that text, else "mesa".
Res<std::string> modalidad_atencion(const nucleo::Conexion& conexion);

// Stores the mode; in counter service every waiting dish is delivered by
// the acting user and each account it touched is offered to self-closing.
// The ids of the dishes delivered. REQUIRES: modalidad is "mesa" or
// "mostrador" (the settings update checked it).
Res<std::vector<int64_t>> cambiar_modalidad_atencion(nucleo::ConexionBd& sesion, std::string_view modalidad,
                                                     std::optional<int64_t> id_usuario,
                                                     const std::optional<std::string>& rol);

// cambiar_modalidad_atencion in the form the settings update takes
// (configuracion::CambioDeModalidad), which has no use for the list.
Res<puro::Nada> cambio_de_modalidad(nucleo::ConexionBd& sesion, std::string_view modalidad, const Actor& actor);

// Why a dish can no longer be delivered: "Ese plato listo ({id}) no existe",
// "Ese plato ya lo entregó {nombre}" ("otro mozo" without a name), "Ese
// plato listo ya no está pendiente".
Res<std::string> motivo_plato_no_entregable(const nucleo::Conexion& conexion, int64_t id_plato);

}  // namespace caja::mesas::cocina
