// Cash shifts: the stretch of time the drawer is in use. At most one shift
// is open at a time in the whole database, whatever its account; the open
// shift is the lowest open one on a cash account. Opening one numbers the
// diners of the open tables in the same transaction.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"

namespace caja::contabilidad {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The new shift's id. "El monto de apertura ..." (the guaraníes errors),
// "Solo se arquean cuentas de efectivo" (no such account, or not cash; an
// inactive cash account opens), "Ya hay una caja abierta: pedile a la caja
// que lo cargue." (nothing numbered then).
Res<int64_t> abrir_turno(const Ruta& ruta_bd, int64_t id_cuenta, double monto_apertura,
                         std::optional<int64_t> id_usuario, const std::optional<std::string>& rol);

// id, id_cuenta, cuenta, monto_apertura, fecha_apertura, id_usuario of the
// open shift, or none.
Res<std::optional<nucleo::FilaPy>> leer_turno_abierto(const Ruta& ruta_bd);
Res<std::optional<nucleo::FilaPy>> turno_abierto(const Ruta& ruta_bd);

// Open shifts of every account.
Res<int64_t> contar_turnos_abiertos(const Ruta& ruta_bd);

// {"nombre", "hora" ("%H:%M" of the stored text)} of whoever opened the
// shift; none for an unknown shift, one opened without a user, or one the
// asking user opened.
Res<std::optional<nucleo::ValorRespuesta>> quien_abrio_el_turno(const Ruta& ruta_bd, int64_t id_turno,
                                                                 std::optional<int64_t> id_usuario_actual);

}  // namespace caja::contabilidad
