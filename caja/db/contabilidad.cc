/*
 * Runs the accounting operations on the database: financial accounts, cash shifts, expenses with
 * their categories, and the cost reports. Conditions that another connection could change are
 * tested inside the insert itself or after the write lock is taken, and a refusal returned from
 * the session's lambda undoes what was already written. Constraint failures and zero changed rows
 * are turned into messages for the user. Cash movements and report figures are left to the
 * contabilidad functions, which receive the session opened here.
 */
#include "caja/db/contabilidad.h"

#include <string>
#include <vector>

#include "caja/contabilidad/comun.h"
#include "caja/contabilidad/costos.h"
#include "caja/contabilidad/cuentas.h"
#include "caja/mesas/cuentas.h"
#include "caja/py/filas.h"
#include "caja/py/sentencias.h"
#include "nucleo/api.h"
#include "nucleo/registros.h"

namespace caja::db {

using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::ValorSql;

namespace {

// Shared by creating and editing an account, since both reach it through escribir_cuenta.
ErrorNegocio nombre_de_cuenta_repetido(std::string_view nombre) {
  return ErrorNegocio::Valor("Ya hay un método de cobro con el nombre «" + std::string(nombre) +
                             "». Poné otro nombre (por ejemplo «Efectivo caja 2»).");
}

// The write whose constraint failure is the repeated name.
Res<nucleo::Ejecutada> escribir_cuenta(ConexionBd& s, const std::string& sql, std::span<const ValorSql> valores,
                                       std::string_view nombre) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  // Run through nucleo to get the raw SQL error: es_restriccion needs it before
  // error_sql_a_negocio turns it into a business error. Whatever constraint fails is told as the
  // repeated name, so a value that could break another one has to be checked by the caller first.
  auto hecho = nucleo::ejecutar_sentencia(*c, sql, valores);
  if (hecho) return *hecho;
  if (nucleo::es_restriccion(hecho.error())) return puro::falla(nombre_de_cuenta_repetido(nombre));
  return puro::falla(py::error_sql_a_negocio(std::move(hecho).error()));
}

}  // namespace

// Column names cannot be bound as parameters, so they are joined into the SQL text, while the
// values travel only as parameters. `valores` must follow the order and count of `columnas`, and
// an empty list gives no valid statement.
Res<int64_t> insertar_cuenta(const Ruta& ruta_bd, std::span<const std::string_view> columnas,
                             std::span<const ValorSql> valores, std::string_view nombre) {
  std::string nombres;
  for (std::string_view c : columnas) nombres += (nombres.empty() ? "" : ", ") + std::string(c);
  const std::string sql = "INSERT INTO cuentas_financieras (" + nombres + ") VALUES (" +
                          py::marcadores_de_parametros(columnas.size()) + ")";
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    return PROBAR(escribir_cuenta(s, sql, valores, nombre)).ultimo_id;
  });
}

// Columns nombre and activo become "nombre = ?, activo = ?", followed by " WHERE id = ?": three
// markers for the two values plus the id. `columnas` must not be empty. `apaga` is the caller's
// word that the edit switches the account off; without it the cash check is skipped.
Res<nucleo::ValorRespuesta> guardar_cuenta_editada(const Ruta& ruta_bd, int64_t id_cuenta,
                                                  std::span<const std::string_view> columnas,
                                                  std::span<const ValorSql> valores, std::string_view nombre,
                                                  bool apaga) {
  std::string asignaciones;
  for (std::string_view c : columnas) asignaciones += (asignaciones.empty() ? "" : ", ") + std::string(c) + " = ?";
  std::vector<ValorSql> parametros(valores.begin(), valores.end());
  // The id goes last because its marker, in the WHERE, comes after those of the assignments.
  parametros.push_back(ValorSql::entero(id_cuenta));
  const ValorSql id[] = {ValorSql::entero(id_cuenta)};
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<nucleo::ValorRespuesta> {
    // An UPDATE that matches no row is not an error in SQLite, so the missing account is detected
    // here.
    if (!PROBAR(py::consultar_una_fila(s.conexion, "SELECT 1 FROM cuentas_financieras WHERE id = ?", id)))
      return puro::falla(ErrorNegocio::Valor("Cuenta " + std::to_string(id_cuenta) + " no existe"));
    PROBAR(escribir_cuenta(s, "UPDATE cuentas_financieras SET " + asignaciones + " WHERE id = ?", parametros, nombre));
    // After the update, under the write lock: two edits switching off the
    // last two cash accounts at once cannot both pass.
    if (apaga &&
        PROBAR(py::consultar_una_fila(s.conexion,
                                      "SELECT 1 FROM cuentas_financieras WHERE id = ? AND tipo = 'efectivo'", id)) &&
        !PROBAR(py::consultar_una_fila(
            s.conexion, "SELECT 1 FROM cuentas_financieras WHERE tipo = 'efectivo' AND activo = 1", {})))
      return puro::falla(ErrorNegocio::Valor(
          "Es la única cuenta de efectivo activa: sin ella no se puede abrir la caja. Activá o creá otra de "
          "efectivo antes de apagar ésta."));
    // Read again after the update so the answer carries the stored row, including the columns this
    // edit did not touch.
    auto fila = PROBAR(py::consultar_una_fila(s.conexion, "SELECT * FROM cuentas_financieras WHERE id = ?", id));
    if (!fila) return puro::falla(ErrorNegocio::Valor("Cuenta " + std::to_string(id_cuenta) + " no existe"));
    contabilidad::sumar_saldo_pendiente(*fila);
    return contabilidad::cuenta_a_respuesta(std::move(*fila));
  });
}

// Opens a shift only on a cash account and only while no other shift is open, whichever account
// that one belongs to. The shift and the numbering of pending accounts succeed or fail together.
Res<int64_t> abrir_turno_caja(const Ruta& ruta_bd, int64_t id_cuenta, int64_t monto_apertura,
                              std::optional<int64_t> id_usuario, const std::optional<std::string>& rol) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    const ValorSql id[] = {ValorSql::entero(id_cuenta)};
    const auto cuenta = PROBAR(py::consultar_una_fila(s.conexion, "SELECT tipo FROM cuentas_financieras WHERE id = ?", id));
    // A missing account leaves the pointer null and gets the same refusal as an account that is
    // not cash.
    const std::string* tipo = cuenta ? py::fila_celda(*cuenta, "tipo").si_texto() : nullptr;
    if (!tipo || *tipo != "efectivo") return puro::falla(ErrorNegocio::Valor("Solo se arquean cuentas de efectivo"));
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_cuenta), py::entero_o_nulo(id_usuario), py::texto_o_nulo(rol),
                          ValorSql::entero(monto_apertura)};
    // The test for an open shift is part of the insert, so two tills opening at once cannot both
    // pass: the second one inserts no row.
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO turnos_caja (id_cuenta, id_usuario, rol_abre, monto_apertura) SELECT ?, ?, ?, ? WHERE NOT "
        "EXISTS (SELECT 1 FROM turnos_caja WHERE estado = 'abierto')",
        p));
    // The changed rows first: after an insert of nothing the last row id is
    // an older statement's.
    if (hecho.cambiadas == 0)
      return puro::falla(ErrorNegocio::Valor("Ya hay una caja abierta: pedile a la caja que lo cargue."));
    // `hecho` already holds the shift's id, so statements run by the numbering cannot change what
    // is returned.
    PROBAR(mesas::numerar_cuentas_sin_numero(s));
    return hecho.ultimo_id;
  });
}

Res<std::optional<nucleo::FilaPy>> apertura_del_turno(const Ruta& ruta_bd, int64_t id_turno) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::optional<nucleo::FilaPy>> {
    const ValorSql id[] = {ValorSql::entero(id_turno)};
    // The LEFT JOIN keeps a shift opened without a user: the row comes back with a null nombre
    // instead of being taken for a missing shift.
    return py::consultar_una_fila(s.conexion,
                                  "SELECT t.id_usuario, t.fecha_apertura, u.nombre FROM turnos_caja t LEFT JOIN "
                                  "usuarios u ON u.id = t.id_usuario WHERE t.id = ?",
                                  id);
  });
}

Res<contabilidad::MovimientoRegistrado> registrar_movimiento_en_turno(const Ruta& ruta_bd, std::string_view tipo,
                                                                      const contabilidad::PedidoMovimiento& pedido) {
  // The movement is written in the session opened here, so a failure at any step of it rolls back
  // the whole movement.
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) { return contabilidad::registrar_movimiento_caja(s, tipo, pedido); });
}

Res<int64_t> insertar_gasto(const Ruta& ruta_bd, int64_t monto, const std::string& descripcion, bool recurrente,
                            std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                            int64_t id_categoria, int64_t id_cuenta_origen, const std::string& nota) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(monto),        ValorSql::texto(descripcion),
                          ValorSql::entero(recurrente),   py::entero_o_nulo(id_usuario),
                          py::texto_o_nulo(rol),          ValorSql::entero(id_categoria),
                          ValorSql::entero(id_cuenta_origen)};
    // The FROM pairs the one category and the one account with those ids, giving one row when both
    // exist and none when either is missing. The two ids are bound last because their markers are
    // in the WHERE, although their columns come first.
    const auto hecho = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO gastos (id_categoria, id_cuenta_origen, monto, descripcion, recurrente, id_usuario, rol) SELECT "
        "cg.id, c.id, ?, ?, ?, ?, ? FROM categorias_gastos cg, cuentas_financieras c WHERE cg.id = ? AND c.id = ?",
        p));
    if (hecho.cambiadas == 0) {
      // Finds which of the two was missing: if the category passes, it was the account. When both
      // are missing, the category is the one reported.
      PROBAR(contabilidad::exigir_categoria(*c, id_categoria));
      return puro::falla(ErrorNegocio::Valor("La cuenta no existe"));
    }
    // The sign is reversed because money leaves the account: an expense of 50000 moves it by
    // -50000. The movement carries the new expense's id, so it has to follow the insert, and if it
    // fails the expense is rolled back too.
    PROBAR(nucleo::api::mover_cuenta(s, id_cuenta_origen, -monto, "gasto", hecho.ultimo_id, nota));
    return hecho.ultimo_id;
  });
}

Res<int64_t> insertar_categoria_gasto(const Ruta& ruta_bd, const std::string& nombre, const std::string& tipo,
                                      const std::string& descripcion) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // The raw error is kept, as in escribir_cuenta, to tell a constraint failure from the rest;
    // there is no prior SELECT for the name, which would leave a gap between check and insert.
    auto hecho = nucleo::ejecutar_sentencia(*c, "INSERT INTO categorias_gastos (nombre, tipo, descripcion) VALUES (?, ?, ?)",
                                            {ValorSql::texto(nombre), ValorSql::texto(tipo), ValorSql::texto(descripcion)});
    if (hecho) return hecho->ultimo_id;
    if (nucleo::es_restriccion(hecho.error()))
      return puro::falla(ErrorNegocio::Valor("Ya existe una categoría de gasto llamada «" + nombre + "»"));
    return puro::falla(py::error_sql_a_negocio(std::move(hecho).error()));
  });
}

Res<nucleo::ValorRespuesta> costo_real(const Ruta& ruta_bd, const puro::tiempo::RangoUtc& periodo) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<nucleo::ValorRespuesta> {
    // The final true asks for losses to be included. Only the `respuesta` part of the result is
    // handed on.
    return PROBAR(contabilidad::costos::calcular_costo_real(s, periodo.desde, periodo.hasta, true)).respuesta;
  });
}

Res<nucleo::ValorRespuesta> estado_de_resultados(const Ruta& ruta_bd, const puro::tiempo::RangoUtc& periodo,
                                                int64_t dias) {
  return nucleo::en_sesion(ruta_bd, [&](ConexionBd& s) {
    // `dias` is passed on as received, not derived from the range, so the caller must keep the two
    // consistent.
    return contabilidad::costos::calcular_estado_de_resultados(periodo, dias, s);
  });
}

}  // namespace caja::db
