// The one way the settings operations use the database: a session of their
// own, closed with COMMIT when the work succeeded (the commit's failure is
// the answer) and with ROLLBACK when it failed (the work's error is the
// answer, whatever the rollback says).
#pragma once

#include <filesystem>
#include <type_traits>
#include <utility>

#include "nucleo/conexion.h"
#include "nucleo/error_negocio.h"
#include "puro/resultado.h"

namespace caja::configuracion {

// `trabajo(nucleo::ConexionBd&)` returns a puro::Resultado<T, ErrorNegocio>.
template <class Trabajo>
auto en_sesion(const std::filesystem::path& ruta_bd, Trabajo&& trabajo)
    -> std::invoke_result_t<Trabajo, nucleo::ConexionBd&> {
  nucleo::ConexionBd sesion = PROBAR(nucleo::abrir_conexion(ruta_bd));
  auto r = std::forward<Trabajo>(trabajo)(sesion);
  const bool exito = r.ok();
  auto cierre = nucleo::cerrar_conexion(std::move(sesion), exito);
  if (exito && !cierre) return puro::falla(std::move(cierre).error());
  return r;
}

}  // namespace caja::configuracion
