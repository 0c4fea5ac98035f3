#include "nucleo/ingredientes.h"

#include <sqlite3.h>

#include "nucleo/filas.h"

namespace nucleo::ingredientes {

puro::Resultado<bool, ErrorNegocio> borrar_o_archivar(ConexionBd& conexion, std::string_view sql_borrar,
                                                      std::string_view sql_archivar, int64_t id) {
  const Conexion& c = *PROBAR(iniciar_escritura(conexion));
  auto borrado = ejecutar_sentencia(c, sql_borrar, {ValorSql::entero(id)});
  if (borrado) return true;
  // Told by the primary code: SQLite reports a foreign key, a CHECK or a
  // trigger's RAISE(ABORT) alike, and each means the row must stay.
  if ((borrado.error().codigo & 0xff) != SQLITE_CONSTRAINT) return puro::falla(ErrorNegocio(std::move(borrado).error()));
  PROBAR(ejecutar_sentencia(c, sql_archivar, {ValorSql::entero(id)}));
  return false;
}

}  // namespace nucleo::ingredientes
