/*
 * Reads single values for access decisions and station choice, treating an absent row as an
 * ordinary answer and not as a failure. The settings reader opens and closes its own connection,
 * while the station reader borrows the caller's.
 */
#include "nucleo/atender.h"

#include "nucleo/conexion.h"
#include "nucleo/filas.h"

namespace nucleo::atender {

namespace {

const char* sentencia(ColumnaGerencia columna) {
  switch (columna) {
    case ColumnaGerencia::PuedeModificar: return "SELECT gerencia_puede_modificar FROM configuracion_local WHERE id = 1";
    case ColumnaGerencia::VeCostos: break;
  }
  return "SELECT gerencia_ve_costos FROM configuracion_local WHERE id = 1";
}

}  // namespace

puro::Resultado<bool, ErrorNegocio> leer_config_local(const std::filesystem::path& ruta_base, ColumnaGerencia columna) {
  ConexionBd sesion = PROBAR(abrir_conexion(ruta_base));
  auto fila = leer_una_fila(sesion.conexion, sentencia(columna));
  // The close result is dropped here so that the caller gets the read's error, not a later one.
  if (!fila) {
    (void)cerrar_conexion(std::move(sesion), false);
    return puro::falla(std::move(fila).error());
  }
  // Tested in this order because the cell may be touched only once a row with an entry is known to
  // exist.
  const bool valor = *fila && !(*fila)->entradas.empty() && celda_verdadera((*fila)->entradas.front().second);
  PROBAR(cerrar_conexion(std::move(sesion), true));
  return valor;
}

puro::Resultado<std::optional<int64_t>, ErrorNegocio> fila_estacion_elegida(const Conexion& conexion,
                                                                          std::string_view resumen_token) {
  auto fila = PROBAR(leer_una_fila(conexion, "SELECT id_estacion_elegida FROM sesiones_usuario WHERE token = ?",
                                   {ValorSql::texto(std::string(resumen_token))}));
  if (!fila) return std::optional<int64_t>();
  // A NULL cell gives no integer pointer, which becomes none.
  const int64_t* id = fila->celda("id_estacion_elegida").si_entero();
  return id ? std::optional<int64_t>(*id) : std::optional<int64_t>();
}

}  // namespace nucleo::atender
