/*
 * Puts a reprint or a test page into the print queue and answers with a dictionary for the caller.
 * Each entry point in caja::cola first lets a caja::db function queue the job in a session of its
 * own, then wakes the workers, which find the job by reading the queue themselves. A reprint
 * answers at once, whereas a test page reads its row again and again until a worker has stored an
 * outcome or time runs out. The two paths share the lookup of the destination's printer and the
 * naming of the destination in error messages.
 */
#include "caja/cola/reimpresion.h"

#include <chrono>
#include <thread>
#include <utility>

#include "caja/cola/trabajos.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "caja/reloj.h"
#include "caja/rutas/valores.h"
#include "nucleo/registros.h"
#include "caja/valor_json.h"
#include "transversal/impresora/textos.h"

namespace caja::cola {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

// A null impresora is a valid argument and leads to the fixed names. The "caja" branch takes only
// a text cell, so a number there gives "Caja", while a station with the number 7 as its printer
// name is called "7".
std::string nombre_del_destino(const ImpresoraConfigurada* impresora, std::string_view destino) {
  if (destino == "caja") {
    const std::string* nombre = impresora ? py::fila_celda(*impresora, "nombre_impresora").si_texto() : nullptr;
    return nombre && !nombre->empty() ? *nombre : "Caja";
  }
  if (!impresora) return "Estación";
  const auto descripcion = descripcion_de_impresora(*impresora);
  const auto* nombre = transversal::impresora::nombre_de_impresora(&descripcion);
  if (nombre && transversal::impresora::es_verdadero(*nombre)) return transversal::impresora::valor_a_texto(*nombre);
  return "Estación";
}

Res<ValorRespuesta> reimprimir_trabajo(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                       int64_t id_trabajo) {
  const int64_t nuevo = PROBAR(db::encolar_reimpresion(ruta_bd, id_trabajo));
  // The job must be stored before this call, because the launch reads the queue to decide which
  // devices need a worker. In the opposite order the new job could stay unseen until something
  // else woke the workers.
  lanzar_trabajadores(ruta_bd, carpeta_de_trabajos);
  return ValorRespuesta::dict({{"id_trabajo", rutas::valor_entero(nuevo)},
                               {"reimpresion_de", rutas::valor_entero(id_trabajo)},
                               {"estado", ValorRespuesta::texto("pendiente")}});
}

Res<ValorRespuesta> imprimir_prueba(const std::filesystem::path& ruta_bd, const Carpeta& carpeta_de_trabajos,
                                    std::string_view destino) {
  using namespace std::chrono;
  const int64_t id = PROBAR(db::encolar_prueba(ruta_bd, destino));
  lanzar_trabajadores(ruta_bd, carpeta_de_trabajos);
  // The steady clock keeps the 15 seconds right even if the wall clock is set while waiting. The
  // time starts after the job is queued and covers the waiting behind other jobs of the same
  // printer.
  const auto limite = steady_clock::now() + seconds(15);
  auto fila = PROBAR(db::leer_trabajo_impresion(ruta_bd, id));
  for (;;) {
    // The row is checked after each read, since it can be deleted between two polls; without this
    // the cell lookups below would dereference an empty optional.
    if (!fila) return puro::falla(ErrorNegocio::Interno("el trabajo de prueba desapareció"));
    const std::string* estado = py::fila_celda(*fila, "estado").si_texto();
    if (!(estado && (*estado == "pendiente" || *estado == "enviando")) || steady_clock::now() >= limite) break;
    std::this_thread::sleep_for(milliseconds(50));
    // Each poll is a short session of its own, so none is held open during the sleep while the
    // worker stores its result.
    fila = PROBAR(db::leer_trabajo_impresion(ruta_bd, id));
  }
  const ValorSql& estado = py::fila_celda(*fila, "estado");
  const ValorSql& motivo = py::fila_celda(*fila, "motivo");
  const std::string* e = estado.si_texto();
  std::string mensaje;
  // After the loop these two states mean that the time ran out. The job is not cancelled and can
  // still print later, hence a message asking to wait rather than an error.
  if (e && (*e == "pendiente" || *e == "enviando")) {
    mensaje = "Todavía está en la fila de la impresora: esperá un momento y mirá si salió.";
  } else if (e && *e == "impresa") {
    mensaje = "Imprimió.";
  } else if (e && *e == "entregada") {
    mensaje = "Windows la recibió. Fijate en la impresora si salió la hoja: por USB no se puede saber más.";
  } else if (motivo.si_texto() && !motivo.si_texto()->empty()) {
    mensaje = *motivo.si_texto();
  } else {
    mensaje = "No se sabe si imprimió.";
  }
  return ValorRespuesta::dict({{"id_trabajo", rutas::valor_entero(id)},
                               {"estado", py::celda_a_valor_respuesta(estado)},
                               {"motivo", py::celda_a_valor_respuesta(motivo)},
                               {"mensaje", ValorRespuesta::texto(std::move(mensaje))}});
}

}  // namespace caja::cola

namespace caja::db {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;

namespace {

constexpr std::string_view kTrabajo = "SELECT * FROM trabajos_impresion WHERE id = ?";

// Runs inside one session, so an error at a later step also undoes the settling of the old job's
// notice. The printer is checked before that notice is touched: a destination without a printer
// fails with the old job still open to a later reprint.
cola::Res<int64_t> reimpresion(nucleo::ConexionBd& s, int64_t id_trabajo) {
  const ValorSql id[] = {ValorSql::entero(id_trabajo)};
  const auto fila = PROBAR(py::consultar_una_fila(s.conexion, kTrabajo, id));
  if (!fila) return puro::falla(ErrorNegocio::Valor("El trabajo de impresión " + std::to_string(id_trabajo) +
                                                    " no existe"));
  const std::string destino = py::celda_a_str(py::fila_celda(*fila, "destino"));
  // The printer is looked up again from the destination, not taken from the old job's device. A
  // ticket that failed at an old address therefore goes to the address configured now.
  const auto impresora = PROBAR(cola::impresora_del_destino(s, destino));
  if (!impresora || !cola::impresora_configurada(&*impresora))
    return puro::falla(ErrorNegocio::Valor(cola::nombre_del_destino(impresora ? &*impresora : nullptr, destino) +
                                           " no tiene impresora configurada"));
  // This call both tests and settles the old job, and false means there was nothing to settle. A
  // second reprint of the same id gets false here, which is what keeps a ticket from being queued
  // twice.
  if (!PROBAR(cola::resolver_aviso(s, id_trabajo)))
    return puro::falla(ErrorNegocio::Valor("Ese ticket ya se reimprimió o no hace falta reimprimirlo"));

  cola::NuevoTrabajo t;
  t.tipo = py::celda_a_str(py::fila_celda(*fila, "tipo"));
  t.destino = destino;
  const std::string* datos = py::fila_celda(*fila, "datos").si_texto();
  // A document that is missing or does not parse becomes null instead of stopping the reprint.
  t.datos = datos ? leer_valor_json(*datos).value_or(ValorRespuesta::nulo()) : ValorRespuesta::nulo();
  if (const int64_t* n = py::fila_celda(*fila, "numero").si_entero()) t.numero = *n;
  t.id_pedido = py::fila_celda(*fila, "id_pedido");
  if (const std::string* f = py::fila_celda(*fila, "fecha_local").si_texto()) t.fecha_local = *f;
  // The shift is copied from the old job and not taken from the one open now. A job with id_turno
  // 4 gives a reprint in shift 4, and one with NULL gives a reprint without a shift even if a
  // shift is open.
  if (const int64_t* turno = py::fila_celda(*fila, "id_turno").si_entero()) t.turno = cola::TurnoDado{*turno};
  else t.turno = cola::TurnoNinguno{};
  t.reimpresion_de = id_trabajo;
  return cola::encolar_trabajo(s, *impresora, t);
}

// Separates a destination with no row from one whose row cannot print, so the message can tell an
// unknown station from a connection still to be saved. Unlike a reprint, the test page takes the
// current shift.
cola::Res<int64_t> prueba(nucleo::ConexionBd& s, std::string_view destino) {
  const auto impresora = PROBAR(cola::impresora_del_destino(s, destino));
  if (!impresora) return puro::falla(ErrorNegocio::Valor("Esa estación no existe"));
  if (!cola::impresora_configurada(&*impresora))
    return puro::falla(ErrorNegocio::Valor(cola::nombre_del_destino(&*impresora, destino) +
                                           " no tiene impresora configurada: guardá la conexión antes de probar"));
  const auto ahora = PROBAR(reloj::ahora_local());
  cola::NuevoTrabajo t;
  t.tipo = "prueba";
  t.destino = std::string(destino);
  t.datos = ValorRespuesta::dict({{"cuando", ValorRespuesta::texto(cola::dia_y_hora(ahora))}});
  t.turno = cola::TurnoActual{};
  return cola::encolar_trabajo(s, *impresora, t);
}

}  // namespace

cola::Res<int64_t> encolar_reimpresion(const std::filesystem::path& ruta_bd, int64_t id_trabajo) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) { return reimpresion(s, id_trabajo); });
}

cola::Res<int64_t> encolar_prueba(const std::filesystem::path& ruta_bd, std::string_view destino) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) { return prueba(s, destino); });
}

cola::Res<std::optional<FilaPy>> leer_trabajo_impresion(const std::filesystem::path& ruta_bd, int64_t id_trabajo) {
  return nucleo::en_sesion(ruta_bd, [&](nucleo::ConexionBd& s) {
    const ValorSql id[] = {ValorSql::entero(id_trabajo)};
    return py::consultar_una_fila(s.conexion, kTrabajo, id);
  });
}

}  // namespace caja::db
