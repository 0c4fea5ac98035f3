// The one way an account's balance moves: the amount in guaraníes is added
// to the running balance in hundredths and one ledger row says why. It
// works inside the caller's connection and write transaction and never
// commits, so the movement lands or vanishes with the caller's operation.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/numeros.h"
#include "puro/resultado.h"

namespace nucleo::inventario {

// Refusals: Valor "Cuenta {id} no existe"; the hundredths errors of
// "El monto del movimiento de la cuenta" (more than two decimals, not
// finite, too large); Valor "El saldo de la cuenta se sale de lo que el
// sistema puede representar: ..." when the new balance leaves the signed
// 64-bit range. Nothing is written by any of these. An empty nota is stored
// as NULL; tipo is stored again as tipo_referencia.
puro::Resultado<puro::Nada, ErrorNegocio> mover_saldo_cuenta(ConexionBd& sesion, int64_t id_cuenta,
                                                            const puro::numeros::NumeroSimple& monto,
                                                            std::string_view tipo, std::optional<int64_t> id_referencia,
                                                            std::string_view nota);

}  // namespace nucleo::inventario
