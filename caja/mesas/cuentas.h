// Account numbers: every diner of an open session carries a small number by
// which the cash desk and the waiters find an account. Numbers are handed
// out only while a cash shift is open on a cash account, the lowest free one
// first, and are unique among the diners of open sessions; the number of a
// closed session is not cleared, it just stops counting as used.
//
// Everything here works inside the caller's connection and transaction and
// never commits. The write lock is taken before the numbers in use are read,
// so two diners numbered at once by two requests never get the same number.
#pragma once

#include <cstdint>
#include <optional>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace caja::mesas {

// The oldest open shift on an 'efectivo' account, or none.
puro::Resultado<std::optional<int64_t>, nucleo::ErrorNegocio> turno_efectivo_abierto(const nucleo::Conexion& conexion);

// Gives the diner the lowest number from 1 up that no diner of an open
// session holds, with the open shift; without an open shift the diner keeps
// no number (no failure).
puro::Resultado<puro::Nada, nucleo::ErrorNegocio> dar_numero_de_cuenta(nucleo::ConexionBd& sesion, int64_t id_comensal);

// Numbers every numberless diner of an open session, in ascending diner id,
// when a cash shift opens; how many got a number (0 without an open shift).
puro::Resultado<int64_t, nucleo::ErrorNegocio> numerar_cuentas_sin_numero(nucleo::ConexionBd& sesion);

// For a session an undo reopened: its diners without a number, or whose
// number a diner of another open session now holds, lose it and get the
// lowest free one (or none without an open shift); the others keep theirs.
// How many got a new number.
puro::Resultado<int64_t, nucleo::ErrorNegocio> renumerar_cuentas_reabiertas(nucleo::ConexionBd& sesion,
                                                                           int64_t id_sesion);

}  // namespace caja::mesas
