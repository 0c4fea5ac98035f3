/*
 * Compares the people recorded in acceso.db with main.usuarios and removes what no longer matches,
 * over one connection that reaches both databases. Devices are read first and unpaired one by one,
 * since each notice carries the device's name; recovery options and permissions go by one DELETE
 * per table, whose row count decides whether a notice is due. The notices gather in memory and are
 * written after the last cleanup, once adjacent repeats are folded.
 */
#include "acceso/respaldo.h"

#include <algorithm>

#include "acceso/instalacion.h"
#include "acceso/sentencias.h"
#include "acceso/sesiones.h"

namespace acceso::respaldo {

using nucleo::ValorSql;

namespace {

constexpr std::string_view kMotivo = "quien lo vinculó no está, o ya no es la misma persona, en la base de hoy";
constexpr std::string_view kAvisoRecuperacion =
    "Se borraron opciones de recuperación de una cuenta que no está, o que ya no es la misma persona, en la base de "
    "hoy (pasa al restaurar una copia). Esa cuenta tiene que volver a configurarlas en Administración › Seguridad "
    "del acceso.";

std::string aviso_aparato(std::string_view nombre) {
  return "Se desvinculó el aparato «" + std::string(nombre) +
         "»: lo había vinculado un usuario que no está, o que ya no es la misma persona, en la base de hoy (pasa al "
         "restaurar una copia). Si lo siguen usando, vinculalo de nuevo desde Administración.";
}

// Expects n above 0, as the caller checks: 1 gives "sacó" and "1 persona", 3 gives "sacaron" and
// "3 personas".
std::string aviso_personas(std::int64_t n) {
  const bool una = n == 1;
  return std::string("Se ") + (una ? "sacó" : "sacaron") + " de la lista de los aparatos " + std::to_string(n) + " " +
         (una ? "persona" : "personas") + " que no " + (una ? "está" : "están") + " en la base de hoy, o que " +
         (una ? "está dada" : "están dadas") + " de baja. Revisá las listas en Administración › Aparatos.";
}

}  // namespace

puro::Resultado<std::vector<std::string>, nucleo::ErrorSqlite> conciliar_tras_restaurar(nucleo::Conexion& c) {
  std::vector<std::string> avisos;

  // IS, unlike =, holds between two NULLs, so a user without a creation time still matches a row
  // that recorded none.
  const auto huerfanos = PROBAR(sentencias::filas(
      c,
      "SELECT id, nombre FROM acceso.aparatos WHERE activo = 1 AND NOT (vinculado_por IS NULL OR EXISTS (SELECT 1 "
      "FROM main.usuarios u WHERE u.id = vinculado_por AND u.fecha_creacion IS vinculado_por_alta))"));
  for (const auto& f : huerfanos) {
    PROBAR(sentencias::ejecutar(c,
                                "UPDATE acceso.aparatos SET activo = 0, desvinculado_el = CURRENT_TIMESTAMP, "
                                "motivo_baja = ?2 WHERE id = ?1 AND activo = 1",
                                {f.celda("id"), ValorSql::texto(std::string(kMotivo))}));
    const std::string* nombre = f.celda("nombre").si_texto();
    avisos.push_back(aviso_aparato(nombre ? *nombre : ""));
  }

  // A table name cannot be bound as a parameter; these come from this fixed list, not from data.
  for (std::string_view tabla : {"recuperacion_codigo", "recuperacion_codigo_pendiente", "recuperacion_preguntas"}) {
    const std::int64_t borradas = PROBAR(sentencias::ejecutar(
        c, "DELETE FROM acceso." + std::string(tabla) +
               " WHERE NOT EXISTS (SELECT 1 FROM main.usuarios u WHERE u.id = id_usuario AND u.fecha_creacion IS "
               "alta)"));
    // A pending code of someone gone was never in use: it goes silently.
    if (borradas > 0 && tabla != "recuperacion_codigo_pendiente") avisos.emplace_back(kAvisoRecuperacion);
  }

  // Stricter than the checks above: a retired user loses the permissions here but keeps pairings
  // and recovery options.
  const std::int64_t personas = PROBAR(sentencias::ejecutar(
      c,
      "DELETE FROM acceso.aparato_personas WHERE NOT EXISTS (SELECT 1 FROM main.usuarios u WHERE u.id = id_usuario "
      "AND u.fecha_creacion IS alta AND u.activo = 1)"));
  if (personas > 0) avisos.push_back(aviso_personas(personas));

  PROBAR(sesiones::limpiar_lugares(c));

  // The two recovery notices are always adjacent, as the pending table between them adds none, so
  // unique leaves one.
  avisos.erase(std::unique(avisos.begin(), avisos.end()), avisos.end());
  for (const auto& aviso : avisos) PROBAR(instalacion::anotar_aviso_no_leido(c, aviso));
  return avisos;
}

}  // namespace acceso::respaldo
