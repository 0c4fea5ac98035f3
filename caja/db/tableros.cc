/*
 * Builds and runs the statements that list open sessions; the board and the closing share the
 * account number column and the order. The shared fragments assume the alias s for sesiones_mesa.
 * The board path takes its rows from py::consultar_recordadas and then overwrites minutos_abierta
 * through poner_minutos, since that column ages without any write. The closing path first closes
 * the empty sessions, so that they are not listed, and reads on the same connection.
 */
#include "caja/db/tableros.h"

#include <algorithm>
#include <string>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/pendientes.h"
#include "caja/py/recordadas.h"
#include "caja/py/sentencias.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::FilaPy;
using nucleo::ValorSql;

namespace {

// For a table the NOT condition leaves no rows and MIN gives NULL. For an account whose diners
// hold 9, 7 and NULL it gives 7, as MIN skips NULL.
constexpr std::string_view kNumeroCuenta =
    "(SELECT MIN(cn.numero_cuenta) FROM comensales cn  WHERE cn.id_sesion = s.id AND NOT s.tipo = 'mesa') AS "
    "numero_cuenta";
constexpr std::string_view kCanalDelTitulo =
    "(SELECT nombre FROM canales_venta WHERE id = s.id_canal) AS canal_del_titulo";
// The comparison s.tipo = 'mesa' is 0 or 1, which puts accounts without table first. The cast
// sorts tables by number, so '9' comes before '10', where text order would swap them; s.id settles
// ties.
constexpr std::string_view kOrden =
    " WHERE s.estado = 'abierta' ORDER BY s.tipo = 'mesa', CAST(s.mesa AS INTEGER), s.id";

}  // namespace

std::string_view sql_columna_numero_cuenta() { return kNumeroCuenta; }

const std::string& sql_filas_de_tablero() {
  // monto_linea is not a SQLite built-in, so the connection must have it registered before this
  // runs. Cancelled lines stay out of total, and COALESCE turns the NULL sum of a session without
  // lines into 0.
  static const std::string sql =
      "SELECT s.id AS id_sesion, s.mesa, s.tipo, " + std::string(kNumeroCuenta) +
      ", s.id_turno_caja, s.id_canal, cv.nombre AS canal, cv.nombre AS canal_del_titulo, (SELECT "
      "GROUP_CONCAT(cn.numero_cuenta ORDER BY cn.numero_cuenta) FROM comensales cn WHERE cn.id_sesion = s.id AND "
      "cn.numero_cuenta IS NOT NULL) AS numeros_cuenta, s.id_usuario, u.nombre AS responsable, (SELECT cr.motivo FROM "
      "cambios_responsable cr WHERE cr.id_sesion = s.id ORDER BY cr.id DESC LIMIT 1) AS motivo_responsable, "
      "EXISTS(SELECT 1 FROM llamados l WHERE l.id_sesion = s.id AND l.estado = 'pendiente') AS requiere_atencion, "
      "(SELECT l.tipo FROM llamados l WHERE l.id_sesion = s.id AND l.estado = 'pendiente' ORDER BY l.fecha_creacion "
      "DESC, l.id DESC LIMIT 1) AS motivo_atencion, s.fecha_apertura, CAST((julianday('now') - "
      "julianday(s.fecha_apertura)) * 24 * 60 AS INTEGER) AS minutos_abierta, (SELECT COUNT(*) FROM comensales cn "
      "WHERE cn.id_sesion = s.id) AS comensales, COALESCE((SELECT SUM(monto_linea(dp.cantidad_base, dp.vendido_por, "
      "dp.precio_cobrado)) FROM detalle_pedido dp JOIN pedidos pe ON pe.id = dp.id_pedido WHERE pe.id_sesion = s.id "
      "AND dp.estado_linea != 'cancelado'), 0) AS total, " +
      mesas::sql_resumen_pendientes("s.id") +
      " FROM sesiones_mesa s LEFT JOIN canales_venta cv ON cv.id = s.id_canal LEFT JOIN usuarios u ON u.id = "
      "s.id_usuario" + std::string(kOrden);
  return sql;
}

namespace {

const std::string& sql_cierre() {
  static const std::string sql = "SELECT s.id AS id_sesion, s.mesa, s.tipo, " + std::string(kNumeroCuenta) + ", " +
                                 std::string(kCanalDelTitulo) + ", " + mesas::sql_resumen_pendientes("s.id") +
                                 " FROM sesiones_mesa s" + std::string(kOrden);
  return sql;
}

}  // namespace

namespace {

// The minutes since each opening, as the board's own column works them out,
// for all the rows in one statement: the openings go in as a JSON list.
// An opening that a JSON list cannot carry as it is (a real, a blob, a text
// that would need escaping) is worked out apart, the same way.
Res<puro::Nada> poner_minutos(const nucleo::Conexion& conexion, std::vector<FilaPy>& filas) {
  // The column is called value because json_each names it so; the statement for the rows set apart
  // uses the same alias to share this expression. The cast drops the fraction: an opening 90
  // seconds ago gives 1.
  constexpr std::string_view kMinutos = "CAST((julianday('now') - julianday(value)) * 24 * 60 AS INTEGER)";
  std::string lista = "[";
  std::vector<FilaPy*> en_lista, aparte;
  for (FilaPy& f : filas) {
    const ValorSql& apertura = f.celda("fecha_apertura");
    std::string celda;
    // A NULL opening travels as a JSON null and comes back as NULL minutes, keeping its place in
    // the list.
    if (apertura.tipo() == ValorSql::Tipo::Null) {
      celda = "null";
    } else if (const int64_t* n = apertura.si_entero()) {
      celda = std::to_string(*n);
    } else if (const std::string* t = apertura.si_texto();
               t && std::all_of(t->begin(), t->end(), [](char c) { return c >= 0x20 && c < 0x7f && c != '"' && c != '\\'; })) {
      celda = '"' + *t + '"';
    }
    // Even an empty text yields two quotes, so an empty celda can only mean that the opening does
    // not fit the list.
    if (celda.empty()) {
      aparte.push_back(&f);
      continue;
    }
    // The comma depends on en_lista being empty, so the row is added to it only afterwards.
    lista += (en_lista.empty() ? "" : ",") + celda;
    en_lista.push_back(&f);
  }
  lista += "]";
  if (!en_lista.empty()) {
    // The key of json_each is the position in the array; ordering by it is what pairs result i
    // with en_lista[i].
    static const std::string sql = "SELECT " + std::string(kMinutos) + " FROM json_each(?) ORDER BY key";
    const ValorSql p[] = {ValorSql::texto(std::move(lista))};
    std::vector<FilaPy> minutos = PROBAR(py::consultar_todas_las_filas(conexion, sql, p));
    if (minutos.size() != en_lista.size())
      return puro::falla(nucleo::ErrorNegocio::Interno("los minutos del tablero no son uno por sesión"));
    for (std::size_t i = 0; i < en_lista.size(); ++i) en_lista[i]->poner("minutos_abierta", minutos[i].entradas.at(0).second);
  }
  for (FilaPy* f : aparte) {
    static const std::string sql = "SELECT " + std::string(kMinutos) + " FROM (SELECT ? AS value)";
    const ValorSql apertura[] = {f->celda("fecha_apertura")};
    f->poner("minutos_abierta", PROBAR(py::consultar_escalar(conexion, sql, apertura)));
  }
  return puro::Nada{};
}

}  // namespace

Res<std::vector<FilaPy>> filas_de_tablero(const nucleo::Conexion& conexion) {
  // Polled every few seconds by every phone: the rows come from memory when
  // nothing was committed since they were read, and only the minutes since
  // each opening, which the clock moves, are worked out on every poll.
  std::vector<FilaPy> filas = PROBAR(py::consultar_recordadas(conexion, sql_filas_de_tablero()));
  PROBAR(poner_minutos(conexion, filas));
  return filas;
}

Res<std::vector<FilaPy>> sesiones_abiertas_para_tablero(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) { return filas_de_tablero(s.conexion); });
}

Res<std::vector<FilaPy>> sesiones_abiertas_para_cierre(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) -> Res<std::vector<FilaPy>> {
    PROBAR(mesas::cerrar_mesas_vacias(s));
    return py::consultar_todas_las_filas(s.conexion, sql_cierre(), {});
  });
}

// Ordering by session and then diner keeps the rows of one session together. numero_cuenta here is
// the diner's own, not the lowest of the account.
Res<std::vector<FilaPy>> filas_con_comensales(const nucleo::Conexion& conexion) {
  return py::consultar_todas_las_filas(
      conexion,
      "SELECT s.id AS id_sesion, s.mesa, s.tipo, c.id AS id_comensal, c.etiqueta, c.numero_cuenta, (SELECT nombre "
      "FROM canales_venta WHERE id = s.id_canal) AS canal_del_titulo FROM sesiones_mesa s LEFT JOIN comensales c ON "
      "c.id_sesion = s.id WHERE s.estado = 'abierta' ORDER BY s.id, c.id",
      {});
}

Res<std::vector<FilaPy>> sesiones_abiertas_con_comensales(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) { return filas_con_comensales(s.conexion); });
}

}  // namespace caja::db
