// Financial accounts: where money is held and where a charge lands (the
// drawer, a bank, a card terminal, a gateway). This module creates, edits
// and lists them; balances move only through the account movements, never
// here after creation. Balances are integer hundredths, answered as
// Centesimos with the pending balance folded into the current one.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/error_negocio.h"
#include "nucleo/filas.h"
#include "nucleo/valor_respuesta.h"
#include "puro/resultado.h"
#include "puro/valor_py.h"

namespace caja {

// The only fields an edit may carry, and the only column names an UPDATE of
// an account is ever built from.
inline constexpr std::array<std::string_view, 5> CAMPOS_CUENTA = {
    "nombre", "comision_porcentaje", "dias_liquidacion", "activo", "configuracion_confirmada"};

// Whether a body key is not one of CAMPOS_CUENTA.
bool campo_de_cuenta_ajeno(std::string_view clave);

}  // namespace caja

namespace caja::contabilidad {

using Ruta = std::filesystem::path;
template <class T>
using Res = puro::Resultado<T, nucleo::ErrorNegocio>;

// The value to store for one field of CAMPOS_CUENTA, or its Valor message
// ("El método de cobro necesita un nombre", "comision_porcentaje debe estar
// entre 0 y 1 (ej. 0.22 = 22%)", "`activo` tiene que ser verdadero o falso
// (recibido 1.0)"...). A name outside the list is Interno.
Res<nucleo::ValorSql> validar_campo_cuenta(std::string_view campo, const puro::ValorPy& valor);

// 'banco' -> 'transferencia'; 'tarjeta' is refused (a card must say debit
// or credit); any other tipo is its own means of payment.
Res<std::string> metodo_pago_por_tipo(std::string_view tipo);

// A new active, reviewed account; its id. Checks nombre, tipo, commission,
// days, the initial balance (hundredths, negative allowed) and metodo_pago
// in that order; a repeated name is Valor "Ya hay un método de cobro con el
// nombre «{nombre}». ...".
Res<int64_t> crear_cuenta(const Ruta& ruta_bd, const puro::ValorPy& nombre, const puro::ValorPy& tipo,
                          const puro::ValorPy& comision_porcentaje, const puro::ValorPy& dias_liquidacion,
                          const puro::ValorPy& saldo_inicial, const puro::ValorPy& metodo_pago);

// Edits the fields of the body (a JSON object of CAMPOS_CUENTA keys); the
// edited account. A body that is not an object, or that names id_cuenta,
// is Interno with Python's TypeError text, as the earlier keyword call
// answered it.
Res<nucleo::ValorRespuesta> actualizar_cuenta(const Ruta& ruta_bd, int64_t id_cuenta, const puro::ValorPy& cuerpo);

// The accounts ordered by tipo and nombre, active ones only unless asked.
Res<nucleo::ValorRespuesta> listar_cuentas(const Ruta& ruta_bd, bool incluir_inactivas);

// The listing's rows; `filtro` is "" or "WHERE activo = 1 " (any other
// text is refused as Interno: it would become SQL).
Res<std::vector<nucleo::FilaPy>> consultar_cuentas(const Ruta& ruta_bd, std::string_view filtro);

// saldo_actual += saldo_pendiente, saldo_pendiente = 0 and saldo_total =
// the sum (when the row has it), only when both are integers and the sum
// fits 64 bits.
void sumar_saldo_pendiente(nucleo::FilaPy& fila);

// The row as a Dict in column order, the balances as Centesimos.
nucleo::ValorRespuesta cuenta_a_respuesta(nucleo::FilaPy fila);

}  // namespace caja::contabilidad
