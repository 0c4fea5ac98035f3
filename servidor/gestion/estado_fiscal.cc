/*
 * Decides whether an installation shows any sign of invoicing and turns that into one of three
 * outcomes: a constant all-clear body, no answer, or an error. The two file checks come first and
 * can settle the matter without opening the database. Only when both files are absent is a
 * separate connection opened for two queries. A database failure is passed up as an error and is
 * never read as a clean installation.
 */
#include "servidor/gestion/estado_fiscal.h"

#include <sqlite3.h>

#include <system_error>

#include "acceso/sqlite_directo.h"
#include "caja/py/sentencias.h"
#include "nucleo/respuesta_error.h"
#include "servidor/main/estado.h"

namespace servidor::gestion {
namespace {

namespace fs = std::filesystem;
using nucleo::ValorRespuesta;

// Only the file system's "not found" lets the test go on: a file that is
// there, or one it cannot look at, is history.
bool no_esta(const fs::path& archivo) {
  // With an `error_code` the call reports failure through the returned type instead of throwing,
  // and a path that cannot be examined gets a type other than `not_found`.
  std::error_code ec;
  return fs::status(archivo, ec).type() == fs::file_type::not_found;
}

ValorRespuesta respuesta_limpia(ConsultaFiscal cual) {
  if (cual == ConsultaFiscal::SinConciliar) {
    return ValorRespuesta::dict({{"cantidad", ValorRespuesta::entero(0)},
                                 {"documentos", ValorRespuesta::lista({})},
                                 {"mensajes", ValorRespuesta::dict({})}});
  }
  return ValorRespuesta::dict({{"bloqueos", ValorRespuesta::lista({})},
                               {"codigo", ValorRespuesta::nulo()},
                               {"detalle_observado", ValorRespuesta::nulo()},
                               {"id_diario", ValorRespuesta::nulo()},
                               {"id_marcador", ValorRespuesta::nulo()},
                               {"pausado", ValorRespuesta::booleano(false)},
                               {"sin_conciliar", ValorRespuesta::entero(0)}});
}

}  // namespace

puro::Resultado<nucleo::Conexion, nucleo::ErrorNegocio> abrir_base_simple(const fs::path& ruta_bd) {
  // Without `SQLITE_OPEN_CREATE` a missing file is an error. `NOMUTEX` means the connection must
  // not be used by two threads at once.
  auto c = acceso::abrir_sqlite(ruta_bd.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!c) return puro::falla(nucleo::error_desde_sqlite(c.error()));
  return std::move(c).valor();
}

puro::Resultado<bool, nucleo::ErrorNegocio> instalacion_sin_historial_fiscal(const main::EstadoServidor& estado) {
  if (!no_esta(estado.ruta_base.parent_path() / "fiscal.db")) return false;
  // The test for a host folder has to stand before the dereference.
  if (!estado.casa_host || !no_esta(*estado.casa_host / "continuity.db")) return false;
  const nucleo::Conexion c = PROBAR(abrir_base_simple(estado.ruta_base));
  // A locked database is waited for up to 5 seconds instead of failing at once.
  sqlite3_busy_timeout(c.db(), 5000);
  const auto contribuyente =
      PROBAR(caja::py::consultar_una_fila(c, "SELECT 1 FROM configuracion_contribuyente WHERE id = 1", {}));
  if (contribuyente) return false;
  const nucleo::ValorSql mayor =
      PROBAR(caja::py::consultar_escalar(c, "SELECT MAX(numero_dte) FROM ventas WHERE numero_dte IS NOT NULL", {}));
  // `MAX` over no rows is NULL, which is falsy and so counts as clean. Sales numbered 0 and 1 give
  // 1, which is history.
  return !nucleo::celda_verdadera(mayor);
}

nucleo::RespuestaApi atender_estado_fiscal(const main::EstadoServidor& estado, ConsultaFiscal cual) {
  auto limpia = instalacion_sin_historial_fiscal(estado);
  if (!limpia) return nucleo::respuesta_error(limpia.error());
  if (!*limpia) return nucleo::RespuestaApi::sin_respuesta();
  return nucleo::RespuestaApi::json(200, respuesta_limpia(cual));
}

}  // namespace servidor::gestion
