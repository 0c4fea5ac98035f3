// The print queue at start-up and after a backup is put back: jobs that
// cannot go on as they are settled in one transaction, then the workers
// woken for the rest.
#pragma once

#include <filesystem>

#include "caja/cola/trabajadores.h"

namespace caja::cola {

// Failures are logged (logger "cola_impresion"); without the settling no
// worker is woken.
void recuperar_cola_al_arrancar(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos);

}  // namespace caja::cola
