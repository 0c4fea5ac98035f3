/*
 * Checks the motive of a waiter call before it is registered, and puts into words why a call can
 * no longer be attended. Sessions and guests are left to db::registrar_llamado.
 */
#include "caja/mesas/llamados.h"

#include "caja/db/llamados.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ErrorNegocio;
using nucleo::ValorSql;

Res<nucleo::ValorRespuesta> llamar_mozo(const std::filesystem::path& ruta_bd, int64_t id_sesion,
                                        const puro::ValorPy& motivo, std::optional<int64_t> id_comensal) {
  const std::string* tipo = motivo.como_str();
  // The null check comes first because tipo is dereferenced after it. The comparison is exact, so
  // "Cobro" is refused.
  if (!tipo || (*tipo != "pedido_nuevo" && *tipo != "cobro" && *tipo != "consulta"))
    return puro::falla(ErrorNegocio::Valor("Motivo inválido. Permitidos: pedido_nuevo, cobro, consulta"));
  return db::registrar_llamado(ruta_bd, id_sesion, id_comensal, *tipo);
}

Res<std::string> explicar_llamado_cerrado(const nucleo::Conexion& conexion, int64_t id_llamado) {
  const ValorSql p[] = {ValorSql::entero(id_llamado)};
  // The LEFT JOIN keeps a call that has no resolving user; an inner join would make it look
  // nonexistent.
  const auto fila = PROBAR(py::consultar_una_fila(conexion,
                                                  "SELECT l.estado, u.nombre AS atendido_por FROM llamados l LEFT "
                                                  "JOIN usuarios u ON u.id = l.id_usuario_resuelve WHERE l.id = ?",
                                                  p));
  if (!fila) return "Ese llamado (" + std::to_string(id_llamado) + ") no existe";
  const ValorSql& estado = fila->celda("estado");
  if (estado == ValorSql::texto("vencido"))
    return std::string("Ese llamado se cerró solo: hacía rato que en esa mesa no quedaba nada pendiente");
  if (estado == ValorSql::texto("atendido"))
    return "Ese llamado ya lo atendió " + texto_o_por_defecto(fila->celda("atendido_por"), "otro mozo");
  // Reached by any other state, a pending one included, so ask only about calls already known to
  // be closed.
  return std::string("Ese llamado ya no está pendiente");
}

}  // namespace caja::mesas
