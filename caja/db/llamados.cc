/*
 * Registers a guest's call, marks it attended and lists the calls still waiting, with each
 * operation running inside one en_sesion callback on the given database. The two writers put the
 * state they depend on into the WHERE of the statement itself, so the count of changed rows tells
 * whether the write took place. When nothing changed, they answer with a business error that
 * explains why. The list is a plain read that never asks for the write lock and shapes its rows
 * for the response.
 */
#include "caja/db/llamados.h"

#include <sqlite3.h>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/llamados.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/titulos.h"
#include "caja/mesas/ultima_accion.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

Res<ValorRespuesta> registrar_llamado(const Ruta& ruta_bd, int64_t id_sesion, std::optional<int64_t> id_comensal,
                                      const std::string& tipo) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const ValorSql ps[] = {ValorSql::entero(id_sesion)};
    // This look at the session is made before the write begins and exists to give precise
    // messages: a missing session and one in another state answer differently. It doesn't
    // guarantee that the session is still open at the INSERT, which therefore tests it again.
    const auto sesion = PROBAR(py::consultar_una_fila(s.conexion, "SELECT estado FROM sesiones_mesa WHERE id = ?", ps));
    if (!sesion) return puro::falla(ErrorNegocio::Valor("Sesión " + std::to_string(id_sesion) + " no existe"));
    if (sesion->celda("estado") != ValorSql::texto("abierta"))
      return puro::falla(ErrorNegocio::Valor("La sesión está " + py::celda_a_str(sesion->celda("estado"))));
    // A call without a diner belongs to the session as a whole. With one, the diner must be of
    // this very session, and a diner of another table is refused just like an unknown id.
    if (id_comensal) {
      const ValorSql pc[] = {ValorSql::entero(*id_comensal), ValorSql::entero(id_sesion)};
      if (!PROBAR(py::consultar_una_fila(s.conexion, "SELECT 1 FROM comensales WHERE id = ? AND id_sesion = ?", pc)))
        return puro::falla(ErrorNegocio::Valor("Ese comensal no es de esta sesión"));
    }
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_sesion), entero_o_nulo(id_comensal), ValorSql::texto(tipo),
                          ValorSql::entero(id_sesion)};
    // The SELECT yields its single row only while the session is open, so a session closed since
    // the first check gives a successful statement with zero changed rows, not an error. That is
    // why id_sesion is bound twice, first as a value and last for the EXISTS.
    auto insertado = py::ejecutar_sentencia(*c,
                                            "INSERT INTO llamados (id_sesion, id_comensal, tipo) SELECT ?, ?, ? WHERE "
                                            "EXISTS (SELECT 1 FROM sesiones_mesa WHERE id = ? AND estado = 'abierta')",
                                            p);
    ValorSql id_llamado;
    bool nuevo = true;
    if (!insertado) {
      // SQLite's extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is
      // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Without the mask an extended code would
      // not match, and a second tap would be answered as a database error.
      if ((insertado.error().codigo & 0xff) != SQLITE_CONSTRAINT)
        return puro::falla(ErrorNegocio(std::move(insertado).error()));
      // The same diner (or, without diner, the same session) already waits
      // for this kind: the guest's second tap answers the first call.
      nuevo = false;
      // The two cases need separate queries because in SQL a comparison with = NULL is never true.
      // The IS NULL also keeps a session-wide call from being answered with the id of one diner's
      // call.
      if (id_comensal) {
        const ValorSql q[] = {ValorSql::entero(*id_comensal), ValorSql::texto(tipo)};
        id_llamado = PROBAR(py::consultar_escalar(
            *c, "SELECT id FROM llamados WHERE id_comensal = ? AND tipo = ? AND estado = 'pendiente'", q));
      } else {
        const ValorSql q[] = {ValorSql::entero(id_sesion), ValorSql::texto(tipo)};
        id_llamado = PROBAR(py::consultar_escalar(*c,
                                                  "SELECT id FROM llamados WHERE id_sesion = ? AND id_comensal IS "
                                                  "NULL AND tipo = ? AND estado = 'pendiente'",
                                                  q));
      }
    } else if (insertado->cambiadas == 0) {
      return puro::falla(ErrorNegocio::Valor("La sesión está cerrada"));
    } else {
      // The last id belongs to this call only when a row was inserted, so it is read in this
      // branch alone.
      id_llamado = ValorSql::entero(insertado->ultimo_id);
    }
    return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(id_sesion)},
                                 {"id_llamado", py::celda_a_valor_respuesta(id_llamado)},
                                 {"id_comensal", py::celda_a_valor_respuesta(entero_o_nulo(id_comensal))},
                                 {"requiere_atencion", ValorRespuesta::booleano(true)},
                                 {"motivo", ValorRespuesta::texto(tipo)},
                                 {"nuevo", ValorRespuesta::booleano(nuevo)}});
  });
}

Res<ValorRespuesta> atender_llamado(const Ruta& ruta_bd, int64_t id_llamado, std::optional<int64_t> id_usuario,
                                    const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {entero_o_nulo(id_usuario), texto_o_nulo(rol), ValorSql::entero(id_llamado)};
    const auto e = PROBAR(py::ejecutar_escritura(*c,
                                                 "UPDATE llamados SET estado = 'atendido', fecha_resolucion = "
                                                 "CURRENT_TIMESTAMP, id_usuario_resuelve = ?, rol_resuelve = ? WHERE "
                                                 "id = ? AND estado = 'pendiente'",
                                                 p));
    // The UPDATE matches only a pending call, so when two waiters attend the same one, the second
    // changes zero rows and gets the explanation, without overwriting who resolved it first.
    if (e.cambiadas == 0)
      return puro::falla(ErrorNegocio::Valor(PROBAR(mesas::explicar_llamado_cerrado(*c, id_llamado))));
    PROBAR(mesas::recordar_ultima_accion(s, id_usuario, "atendido", id_llamado));
    const ValorSql q[] = {ValorSql::entero(id_llamado)};
    // Read back because the caller passes only the call's id, and the resolution time was set by
    // the database in the UPDATE.
    const auto fila =
        PROBAR(py::consultar_una_fila(s.conexion, "SELECT id_sesion, fecha_resolucion FROM llamados WHERE id = ?", q))
            .value_or(FilaPy{});
    PROBAR(mesas::cerrar_sesion_si_completa(s, py::fila_entero(fila, "id_sesion")));
    return ValorRespuesta::dict({{"id_llamado", ValorRespuesta::entero(id_llamado)},
                                 {"id_sesion", py::celda_a_valor_respuesta(fila.celda("id_sesion"))},
                                 {"estado", ValorRespuesta::texto("atendido")},
                                 {"id_usuario", py::celda_a_valor_respuesta(entero_o_nulo(id_usuario))},
                                 {"fecha_resolucion", py::celda_a_valor_respuesta(fila.celda("fecha_resolucion"))}});
  });
}

Res<std::vector<ValorRespuesta>> llamados_pendientes(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::vector<ValorRespuesta>> {
    // The account number is looked up only for sessions whose tipo is not 'mesa'. The LEFT JOINs
    // keep calls that have no diner or no responsible user. The age is a difference in days turned
    // into minutes and truncated: 0.013 days * 24 * 60 = 18.72 gives 18.
    const auto filas = PROBAR(py::consultar_todas_las_filas(
        s.conexion,
        "SELECT l.id AS id_llamado, s.id AS id_sesion, s.mesa, (SELECT MIN(cn.numero_cuenta) FROM comensales cn  "
        "WHERE cn.id_sesion = s.id AND NOT s.tipo = 'mesa') AS numero_cuenta, s.tipo, l.tipo AS motivo_atencion, "
        "l.id_comensal, (SELECT nombre FROM canales_venta WHERE id = s.id_canal) AS canal_del_titulo, c.etiqueta AS "
        "comensal, l.fecha_creacion AS fecha_atencion, s.id_usuario, u.nombre AS responsable, CAST((julianday('now') "
        "- julianday(l.fecha_creacion)) * 24 * 60 AS INTEGER) AS minutos FROM llamados l JOIN sesiones_mesa s ON s.id "
        "= l.id_sesion LEFT JOIN usuarios u ON u.id = s.id_usuario LEFT JOIN comensales c ON c.id = l.id_comensal "
        "WHERE l.estado = 'pendiente' AND s.estado = 'abierta' ORDER BY l.fecha_creacion, l.id",
        {}));
    std::vector<ValorRespuesta> lista;
    lista.reserve(filas.size());
    for (const FilaPy& f : filas) {
      // The title is made from the untouched row, before the helper column with the channel's name
      // is taken out of the copy that goes into the answer.
      const std::string etiqueta = mesas::titulo_de_sesion(f);
      FilaPy sin = mesas::quitar_canal_del_titulo(f);
      py::fila_poner(sin, "etiqueta", ValorSql::texto(etiqueta));
      // julianday gives NULL for a date it can't read, and the subtraction passes it on; such a
      // call is shown with age 0.
      if (sin.celda("minutos").tipo() == ValorSql::Tipo::Null) py::fila_poner(sin, "minutos", ValorSql::entero(0));
      lista.push_back(py::fila_a_valor_respuesta(std::move(sin)));
    }
    return lista;
  });
}

}  // namespace caja::db
