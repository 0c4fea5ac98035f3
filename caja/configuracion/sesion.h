// The one way the settings operations use the database: a session of their
// own, closed with COMMIT when the work succeeded (the commit's failure is
// the answer) and with ROLLBACK when it failed (the work's error is the
// answer, whatever the rollback says).
#pragma once

#include "nucleo/registros.h"

namespace caja::configuracion {

// `trabajo(nucleo::ConexionBd&)` returns a puro::Resultado<T, ErrorNegocio>.
using nucleo::en_sesion;

}  // namespace caja::configuracion
