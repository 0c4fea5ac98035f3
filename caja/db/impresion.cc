/*
 * Moves print jobs through their states in trabajos_impresion and keeps printer addresses up to
 * date. A job goes from pendiente to enviando when claimed and then to its outcome; it may wait as
 * retenido, from where it is freed or fails. Each function opens its own session through
 * en_sesion, and writes go through escribir, whose count of changed rows tells whether the job was
 * still in the expected state. sanear_cola_al_arrancar settles what an earlier run left behind, so
 * it belongs before any worker starts claiming.
 */
#include "caja/db/impresion.h"

#include "caja/cola/trabajos.h"
#include "caja/configuracion/sesion.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "transversal/log.h"

namespace caja::db {

using nucleo::ConexionBd;
using nucleo::FilaPy;
using nucleo::ValorSql;

namespace {

using configuracion::en_sesion;

ValorSql texto(std::string_view t) { return ValorSql::texto(std::string(t)); }

// Runs one write and returns the rows it changed; valores must follow the order of the question
// marks. It asks for the write lock every time, and some functions call it repeatedly in one
// session, so iniciar_escritura has to accept a transaction that is already open.
Res<int64_t> escribir(ConexionBd& s, std::string_view sql, std::initializer_list<ValorSql> valores) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  const py::Ejecutada e = PROBAR(py::ejecutar_escritura(*c, sql, std::span(valores.begin(), valores.size())));
  return e.cambiadas;
}

}  // namespace

Res<std::optional<cola::ImpresoraConfigurada>> leer_impresora_del_destino(const Ruta& ruta_bd,
                                                                         std::string_view destino) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) { return cola::impresora_del_destino(s, destino); });
}

// Reads the oldest pending job, then tries to take it with an UPDATE that requires it to be still
// pending. If two workers read job 5, the first changes one row and gets it; the second changes
// none and goes round again.
Res<std::optional<FilaPy>> reclamar_trabajo(const Ruta& ruta_bd, std::string_view dispositivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::optional<FilaPy>> {
    const ValorSql clave[] = {texto(dispositivo)};
    for (;;) {
      auto fila = PROBAR(py::consultar_una_fila(
          s.conexion, "SELECT * FROM trabajos_impresion WHERE dispositivo = ? AND estado = 'pendiente' ORDER BY id LIMIT 1",
          clave));
      // Nothing waiting: the empty optional goes back, and on the first pass no write lock was
      // ever asked for.
      if (!fila) return fila;
      // Another writer may have moved it between the read and the write
      // lock; the next read then runs inside the lock.
      const int64_t cambiadas = PROBAR(escribir(s,
                                                "UPDATE trabajos_impresion SET estado = 'enviando', actualizado_en = "
                                                "CURRENT_TIMESTAMP WHERE id = ? AND estado = 'pendiente'",
                                                {py::fila_celda(*fila, "id")}));
      if (cambiadas == 1) return fila;
    }
  });
}

// intentos is added to the stored count, not put in its place: 2 stored and 3 given leave 5. The
// new state is written as given, so the caller must pass a valid one.
Res<int64_t> guardar_resultado_trabajo(const Ruta& ruta_bd, int64_t id, std::string_view estado,
                                       const std::optional<std::string>& motivo, int64_t intentos) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    return escribir(s,
                    "UPDATE trabajos_impresion SET estado = ?, motivo = ?, intentos = intentos + ?, actualizado_en = "
                    "CURRENT_TIMESTAMP WHERE id = ? AND estado = 'enviando'",
                    {texto(estado), motivo ? texto(*motivo) : ValorSql::nulo(), ValorSql::entero(intentos),
                     ValorSql::entero(id)});
  });
}

Res<int64_t> retener_pendientes(const Ruta& ruta_bd, std::string_view dispositivo,
                                const std::vector<std::string>& problemas, std::string_view motivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    const ValorSql clave[] = {texto(dispositivo)};
    // This read happens before the write lock, so a job in the list may be claimed meanwhile. The
    // guard in the UPDATE below then skips it, and it is not counted.
    const auto filas = PROBAR(py::consultar_todas_las_filas(
        s.conexion,
        "SELECT id, tipo FROM trabajos_impresion WHERE dispositivo = ? AND estado = 'pendiente' AND tipo != 'prueba' "
        "ORDER BY id",
        clave));
    int64_t retenidos = 0;
    for (const FilaPy& f : filas) {
      // The text is built job by job because its wording depends on the type; a null type counts
      // as an empty one.
      const auto tipo = py::fila_texto_opcional(f, "tipo");
      const std::string m =
          problemas.empty() ? std::string(motivo) : cola::motivo_de_retencion(tipo.value_or(""), problemas);
      retenidos += PROBAR(escribir(s,
                                   "UPDATE trabajos_impresion SET estado = 'retenido', motivo = ?, actualizado_en = "
                                   "CURRENT_TIMESTAMP WHERE id = ? AND estado = 'pendiente'",
                                   {texto(m), py::fila_celda(f, "id")}));
    }
    return retenidos;
  });
}

// One UPDATE is enough here, as no text differs from row to row. The age of a job still runs from
// creado_en, so freeing and holding it again does not restart its ten minutes.
Res<int64_t> liberar_retenidos(const Ruta& ruta_bd, std::string_view dispositivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    return escribir(s,
                    "UPDATE trabajos_impresion SET estado = 'pendiente', actualizado_en = CURRENT_TIMESTAMP WHERE "
                    "dispositivo = ? AND estado = 'retenido'",
                    {texto(dispositivo)});
  });
}

Res<std::vector<FilaPy>> vencer_retenidos(const Ruta& ruta_bd, std::string_view dispositivo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::vector<FilaPy>> {
    const ValorSql clave[] = {texto(dispositivo)};
    auto filas = PROBAR(py::consultar_todas_las_filas(
        s.conexion,
        "SELECT id, tipo, destino, creado_en, motivo FROM trabajos_impresion WHERE dispositivo = ? AND estado = "
        "'retenido' ORDER BY id",
        clave));
    // Read once, so that all the rows are judged against the same moment.
    const int64_t ahora = cola::ahora_en_segundos();
    std::vector<FilaPy> quedan;
    std::vector<std::string> vencidos;
    for (FilaPy& f : filas) {
      // A date that cannot be read ends the whole call with an error, and the expiries already
      // written in this pass are rolled back with it.
      const int64_t creado = PROBAR(cola::segundos_de_creado_en(py::celda_a_str(py::fila_celda(f, "creado_en"))));
      // An age of 599 seconds stays and 600 fails. A creation time ahead of the clock gives a
      // negative age and stays too.
      if (ahora - creado <= 599) {
        quedan.push_back(std::move(f));
        continue;
      }
      const std::string motivo = py::celda_a_str(py::fila_celda(f, "motivo"));
      // Cuts the hint after the dash, which promises the job will still come out: "tapa abierta —
      // sale sola al cerrar la tapa" becomes "tapa abierta". A reason without a dash is kept
      // whole.
      const size_t raya = motivo.find(" — ");
      const std::string razon = raya == std::string::npos ? motivo : motivo.substr(0, raya);
      const int64_t cambiadas = PROBAR(escribir(
          s,
          "UPDATE trabajos_impresion SET estado = 'fallo', motivo = ?, actualizado_en = CURRENT_TIMESTAMP WHERE id = ? "
          "AND estado = 'retenido'",
          {texto("La impresora no volvió en 10 minutos (" + razon + "): no se imprimió"), py::fila_celda(f, "id")}));
      // A job that another writer moved in the meantime changes no row; it is neither logged nor
      // returned as held.
      if (cambiadas)
        vencidos.push_back("IMPRESORA " + std::string(dispositivo) + ": el trabajo " +
                           std::to_string(py::fila_entero(f, "id")) + " venció retenido");
    }
    // Logged only once the transaction is sure to be committed below.
    for (const auto& v : vencidos) transversal::log_advertencia("cola_impresion", v);
    return quedan;
  });
}

// Held jobs count too, so a device whose whole queue is held still appears. The rows come in no
// set order.
Res<std::vector<FilaPy>> dispositivos_con_trabajo(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    return py::consultar_todas_las_filas(
        s.conexion, "SELECT DISTINCT dispositivo FROM trabajos_impresion WHERE estado IN ('pendiente', 'retenido')", {});
  });
}

// Only printers with no MAC are filled, so one already learned is never overwritten. Matching no
// row is not an error.
Res<puro::Nada> guardar_mac_impresora(const Ruta& ruta_bd, std::string_view mac, std::string_view ip) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<puro::Nada> {
    PROBAR(escribir(s,
                    "UPDATE estaciones SET impresora_mac = ? WHERE ip = ? AND impresora_tipo = 'red' AND impresora_mac "
                    "IS NULL",
                    {texto(mac), texto(ip)}));
    PROBAR(escribir(s,
                    "UPDATE configuracion_local SET impresora_caja_mac = ? WHERE id = 1 AND impresora_caja_ip = ? AND "
                    "impresora_caja_tipo = 'red' AND impresora_caja_mac IS NULL",
                    {texto(mac), texto(ip)}));
    return puro::Nada{};
  });
}

Res<int64_t> seguir_impresora_por_mac(const Ruta& ruta_bd, std::string_view ip_nueva, std::string_view ip_vieja,
                                      std::string_view mac, uint16_t puerto) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    // Both the old address and the MAC must match, so another printer sharing that address, or one
    // whose MAC is not known, stays where it is.
    PROBAR(escribir(s, "UPDATE estaciones SET ip = ? WHERE ip = ? AND impresora_mac = ?",
                    {texto(ip_nueva), texto(ip_vieja), texto(mac)}));
    PROBAR(escribir(s,
                    "UPDATE configuracion_local SET impresora_caja_ip = ? WHERE id = 1 AND impresora_caja_ip = ? AND "
                    "impresora_caja_mac = ?",
                    {texto(ip_nueva), texto(ip_vieja), texto(mac)}));
    // Builds the device key, "red:" plus address and port. Jobs under another port of the old
    // address do not move, nor do held jobs or those being sent.
    const std::string p = ":" + std::to_string(puerto);
    return escribir(s, "UPDATE trabajos_impresion SET dispositivo = ? WHERE dispositivo = ? AND estado = 'pendiente'",
                    {texto("red:" + std::string(ip_nueva) + p), texto("red:" + std::string(ip_vieja) + p)});
  });
}

Res<ColaSaneada> sanear_cola_al_arrancar(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ColaSaneada> {
    const std::string hoy = PROBAR(cola::hoy_texto());
    const std::optional<int64_t> actual = PROBAR(cola::turno_actual(s));
    // turno_actual can return a shift that is already closed, so whether one is open has to be
    // asked separately.
    const auto abierto = PROBAR(py::consultar_una_fila(
        s.conexion, "SELECT 1 FROM turnos_caja WHERE estado = 'abierto' LIMIT 1", {}));
    ColaSaneada r;
    // IS NOT compares nulls as values: with no current shift the parameter is NULL and every job
    // with a shift matches. With shift 7 current and open, a job of shift 6 fails and one of 7
    // stays; with no shift open, both fail.
    r.de_turno_cerrado = PROBAR(escribir(
        s,
        "UPDATE trabajos_impresion SET estado = 'fallo', motivo = 'quedó sin imprimir de un turno de caja ya "
        "cerrado', actualizado_en = CURRENT_TIMESTAMP WHERE estado IN ('pendiente', 'retenido') AND id_turno IS NOT "
        "NULL AND (id_turno IS NOT ? OR ? = 0)",
        {actual ? ValorSql::entero(*actual) : ValorSql::nulo(), ValorSql::entero(abierto ? 1 : 0)}));
    // The row cannot tell whether the paper came out before the stop, so the job is neither
    // requeued nor called failed.
    r.interrumpidos = PROBAR(escribir(s,
                                      "UPDATE trabajos_impresion SET estado = 'desconocido', motivo = 'el programa se "
                                      "cerró mientras imprimía', actualizado_en = CURRENT_TIMESTAMP WHERE estado = "
                                      "'enviando'",
                                      {}));
    // Text comparison follows date order because both dates are written year-month-day. Held jobs
    // are left out; vencer_retenidos expires those by age.
    r.de_otro_dia = PROBAR(escribir(s,
                                    "UPDATE trabajos_impresion SET estado = 'fallo', motivo = 'quedó sin imprimir de "
                                    "otro día', actualizado_en = CURRENT_TIMESTAMP WHERE estado = 'pendiente' AND "
                                    "id_turno IS NULL AND fecha_local < ?",
                                    {texto(hoy)}));
    return r;
  });
}

}  // namespace caja::db
