/*
 * Opens cash shifts and answers which one is open and who opened it. Opening turns the amount into
 * whole guaraníes and leaves the rest to the database layer; the reads each run in a session of
 * their own. The result of a read can therefore be outdated by the time the caller acts on it.
 */
#include "caja/contabilidad/turnos.h"

#include "caja/db/contabilidad.h"
#include "caja/errores.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/registros.h"
#include "puro/tiempo_texto.h"

namespace caja::contabilidad {

using nucleo::ConexionBd;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;

Res<int64_t> abrir_turno(const Ruta& ruta_bd, int64_t id_cuenta, double monto_apertura,
                         std::optional<int64_t> id_usuario, const std::optional<std::string>& rol) {
  // Converted before the database is touched: 150000.0 becomes 150000, while 1500.5 is refused for
  // its decimals.
  const int64_t monto =
      PROBAR(nucleo::cantidades_plata::a_guaranies(puro::numeros::NumeroPy(monto_apertura), "El monto de apertura"));
  return db::abrir_turno_caja(ruta_bd, id_cuenta, monto, id_usuario, rol);
}

Res<std::optional<FilaPy>> leer_turno_abierto(const Ruta& ruta_bd) {
  return nucleo::en_sesion(ruta_bd, [](ConexionBd& s) -> Res<std::optional<FilaPy>> {
    return py::consultar_una_fila(
        s.conexion,
        "SELECT t.id, t.id_cuenta, c.nombre AS cuenta, t.monto_apertura, t.fecha_apertura, t.id_usuario FROM "
        "turnos_caja t JOIN cuentas_financieras c ON c.id = t.id_cuenta WHERE t.estado = 'abierto' AND c.tipo = "
        "'efectivo' ORDER BY t.id LIMIT 1",
        {});
  });
}

Res<std::optional<FilaPy>> turno_abierto(const Ruta& ruta_bd) { return leer_turno_abierto(ruta_bd); }

// No filter on the account's type, unlike leer_turno_abierto: a shift open on a bank account
// counts here and is not returned there.
Res<int64_t> contar_turnos_abiertos(const Ruta& ruta_bd) {
  return nucleo::en_sesion(ruta_bd, [](ConexionBd& s) -> Res<int64_t> {
    const auto n =
        PROBAR(py::consultar_escalar(s.conexion, "SELECT COUNT(*) FROM turnos_caja WHERE estado = 'abierto'", {}));
    return n.si_entero() ? *n.si_entero() : 0;
  });
}

Res<std::optional<ValorRespuesta>> quien_abrio_el_turno(const Ruta& ruta_bd, int64_t id_turno,
                                                        std::optional<int64_t> id_usuario_actual) {
  const auto fila = PROBAR(db::apertura_del_turno(ruta_bd, id_turno));
  if (!fila) return std::optional<ValorRespuesta>();
  const auto abrio = py::fila_entero_opcional(*fila, "id_usuario");
  // Without a current user there is nobody to compare with, so the opener is told.
  if (!abrio || (id_usuario_actual && *id_usuario_actual == *abrio)) return std::optional<ValorRespuesta>();
  ValorRespuesta hora = ValorRespuesta::nulo();
  // A stored date that is missing or not text leaves the hour null, but text that does not parse
  // fails the whole call. "2026-03-04 21:07:59" gives "18:07".
  if (auto texto = py::fila_texto_opcional(*fila, "fecha_apertura")) {
    auto hhmm = puro::tiempo::texto_fecha_py(*texto, "%H:%M");
    if (!hhmm) return puro::falla(convertir_error_cantidad(std::move(hhmm).error()));
    hora = ValorRespuesta::texto(std::move(hhmm).valor());
  }
  return std::optional<ValorRespuesta>(ValorRespuesta::dict(
      {{"nombre", py::celda_a_valor_respuesta(py::fila_celda(*fila, "nombre"))}, {"hora", std::move(hora)}}));
}

}  // namespace caja::contabilidad
