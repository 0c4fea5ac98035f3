/*
 * Stores a user's latest undoable action with a single insert-or-replace statement, after opening
 * the write on the caller's session.
 */
#include "caja/mesas/ultima_accion.h"

#include <string>

#include "caja/py/sentencias.h"

namespace caja::mesas {

using nucleo::ValorSql;

puro::Resultado<puro::Nada, nucleo::ErrorNegocio> recordar_ultima_accion(nucleo::ConexionBd& sesion,
                                                                        std::optional<int64_t> id_usuario,
                                                                        std::string_view accion, int64_t id_hecho) {
  // Returns before the write begins, so a call without a user takes no lock.
  if (!id_usuario) return puro::Nada{};
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql p[] = {ValorSql::entero(*id_usuario), ValorSql::texto(std::string(accion)),
                        ValorSql::entero(id_hecho)};
  // The conflict clause needs a unique id_usuario. Action and id_hecho are replaced together, so
  // the pair always describes the same event.
  PROBAR(py::ejecutar_escritura(*c,
                                "INSERT INTO ultima_accion (id_usuario, accion, id_hecho) VALUES (?, ?, ?) ON "
                                "CONFLICT(id_usuario) DO UPDATE SET accion = excluded.accion, id_hecho = "
                                "excluded.id_hecho",
                                p));
  return puro::Nada{};
}

}  // namespace caja::mesas
