// Line discounts at the cash desk: one unpaid, live order line gets a lower
// price, another lower price, or its list price back. Every change is
// logged in descuentos_linea with who made it, the amount and the motive;
// a price below the line's cost needs confirmation while the local asks for
// that warning. This side checks the request; caja::db::descontar_linea and
// caja::db::quitar_descuento_de_linea write.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "caja/db/descuentos.h"
#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// The new price must be a finite number, not negative, in whole guaraníes
// ("Falta precio_final" for null); then a user is required ("Se requiere un
// usuario identificado para aplicar un descuento"; an id 0 is none) and,
// when the local requires it, a motive that is not blank ("Falta el motivo
// del descuento"). A false motive is stored as NULL, any other as sent.
Res<db::Descuento> aplicar_descuento(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                     const puro::ValorPy& precio_final, std::optional<int64_t> id_usuario,
                                     const puro::ValorPy& motivo, bool confirmar_bajo_costo);

// The line back to its list price, logged 'eliminar'. "Se requiere un
// usuario identificado para eliminar un descuento".
Res<nucleo::ValorRespuesta> eliminar_descuento(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                               std::optional<int64_t> id_usuario, const puro::ValorPy& motivo);

// The line (every column, and its order's id_sesion) when it may be
// discounted: "Línea de pedido {id} no existe", the open session's
// refusals of leer_sesion, "No se puede aplicar un descuento sobre una
// línea ya cobrada", "La línea está cancelada".
Res<nucleo::FilaPy> linea_para_descuento(const nucleo::Conexion& conexion, int64_t id_detalle);

// precio_lista when the row has it and it is not NULL, else precio_cobrado.
nucleo::ValorSql precio_lista_de_linea(const nucleo::FilaPy& fila);

// Why a guarded price update changed nothing: the line's refusal that now
// applies, else "Otro descuento cambió el precio de esta línea mientras
// tanto. Actualizá la cuenta y volvé a intentar."
nucleo::ErrorNegocio verificar_precio_sin_cambios(const nucleo::Conexion& conexion, int64_t id_detalle);

}  // namespace caja::mesas
