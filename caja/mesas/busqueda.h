// The search box of the waiters and the cash desk: a table number ("Mesa
// 5", "5", "007"), an account number ("#5") or part of a diner's label. It
// answers diners of open accounts, open tables and, for a number, the free
// table of the restaurant that nobody opened yet.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "caja/mesas/sesiones.h"

namespace caja::mesas {

// Each hit {id_sesion, mesa, tipo, etiqueta, id_comensal, comensal,
// numero_cuenta}, row by row, the free table last. Reads only.
Res<std::vector<nucleo::ValorRespuesta>> buscar_mesas_y_cuentas(const std::filesystem::path& ruta_bd,
                                                                const std::string& q);

}  // namespace caja::mesas
