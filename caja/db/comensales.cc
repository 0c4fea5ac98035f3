/*
 * Seats diners in table sessions, from the staff side or by a guest's scan, and looks them up
 * again by token or account number. A check-in takes the write lock, finds or creates the session,
 * then claims a diner or inserts one; if that finds the session no longer open, it goes once more
 * through a new session. Inserts and token claims repeat the "session is open" test inside their
 * own SQL and read the outcome from the changed-row count, so an earlier read is never what
 * permits the write.
 */
#include "caja/db/comensales.h"

#include <sqlite3.h>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/cuentas.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/sesiones.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "nucleo/api.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

// Inserts first and looks for an existing session only when the insert hits a constraint. If two
// guests of one table get here together, one insert succeeds and the other call answers that same
// session with false.
Res<std::pair<int64_t, bool>> crear_sesion_por_qr(ConexionBd& s, const std::string& mesa, const std::string& tipo,
                                                  std::optional<int64_t> id_usuario_abre) {
  const auto turno = PROBAR(mesas::turno_efectivo_abierto(s.conexion));
  const auto eleccion = PROBAR(mesas::elegir_responsable(s.conexion, mesa, id_usuario_abre));
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
  const ValorSql p[] = {ValorSql::texto(mesa), entero_o_nulo(eleccion.id_usuario), entero_o_nulo(turno),
                        ValorSql::texto(tipo)};
  auto insertada = py::ejecutar_sentencia(
      *c, "INSERT INTO sesiones_mesa (mesa, id_usuario, id_turno_caja, tipo) VALUES (?, ?, ?, ?)", p);
  if (!insertada) {
    // SQLite's extended codes keep the primary code in the low byte, so the mask accepts every
    // kind of constraint: SQLITE_CONSTRAINT_UNIQUE, 2067, gives 19. Only tipo "mesa" can fall back
    // to an open session; for another tipo the failure goes to the caller.
    if ((insertada.error().codigo & 0xff) == SQLITE_CONSTRAINT && tipo == "mesa") {
      // With no open session to explain the constraint, control falls through and the insert's own
      // error is returned.
      if (const auto abierta = PROBAR(mesas::sesion_abierta_de_mesa(*c, mesa)))
        return std::pair<int64_t, bool>{*abierta, false};
    }
    return puro::falla(ErrorNegocio(std::move(insertada).error()));
  }
  const int64_t id = insertada->ultimo_id;
  // Reached only for a row inserted here, so joining an existing session adds no second "nacio"
  // record.
  PROBAR(mesas::registrar_cambio_responsable(s, id, "nacio", std::nullopt, eleccion.id_usuario,
                                             {id_usuario_abre, std::nullopt}, eleccion.motivo));
  return std::pair<int64_t, bool>{id, true};
}

Res<int64_t> insertar_comensal(const Ruta& ruta_bd, int64_t id_sesion, const std::optional<std::string>& nombre) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    // The row itself is not used; the call is here so that its failure stops the operation before
    // the write lock is taken.
    PROBAR(mesas::leer_sesion(s.conexion, id_sesion));
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_sesion), texto_o_nulo(nombre), ValorSql::entero(nombre ? 0 : 1),
                          ValorSql::entero(id_sesion), ValorSql::entero(id_sesion)};
    // n counts the session's generated labels only: the first unnamed diner is "Invitado", and
    // with two already there the next is "Invitado 3", however many named diners sit between. The
    // COUNT subquery yields exactly one row even at zero, so the EXISTS alone decides whether one
    // diner or none is inserted. Counting inside the insert, under the write lock, keeps two
    // simultaneous calls from taking the same label.
    const auto e = PROBAR(py::ejecutar_escritura(
        *c,
        "INSERT INTO comensales (id_sesion, etiqueta, etiqueta_generada) SELECT ?, COALESCE(?, CASE WHEN n = 0 THEN "
        "'Invitado' ELSE 'Invitado ' || (n + 1) END), ? FROM (SELECT COUNT(*) AS n FROM comensales WHERE id_sesion = "
        "? AND etiqueta_generada = 1) WHERE EXISTS (SELECT 1 FROM sesiones_mesa WHERE id = ? AND estado = 'abierta')",
        p));
    // Must come before ultimo_id is used: an insert of no rows leaves the last row id of an
    // earlier statement.
    if (e.cambiadas == 0)
      return puro::falla(ErrorNegocio::Valor("La sesión " + std::to_string(id_sesion) + " está cerrada"));
    PROBAR(mesas::dar_numero_de_cuenta(s, e.ultimo_id));
    return e.ultimo_id;
  });
}

Res<std::optional<ComensalConToken>> sumar_comensal_con_token(ConexionBd& s, int64_t id_sesion,
                                                             const std::string& nombre,
                                                             const std::string& nombre_normalizado,
                                                             const GeneradorToken& generar_token) {
  const nucleo::Conexion& c = s.conexion;
  // Generated before choosing between claim and insert because both paths store it; a generator
  // failure returns before either write.
  const std::string token = PROBAR(generar_token());
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  // Ordered by id so that, of two staff diners with the same name, the older is claimed first.
  // Generated labels are left out, so a guest who types "Invitado" does not take over an unnamed
  // diner.
  const auto nombrados = PROBAR(py::consultar_todas_las_filas(
      c, "SELECT id, etiqueta, token FROM comensales WHERE id_sesion = ? AND etiqueta_generada = 0 ORDER BY id", p));
  for (const FilaPy& f : nombrados) {
    // A diner with a token already belongs to a guest. A second guest of the same name therefore
    // gets a diner of their own instead of sharing the first one's.
    if (f.celda("token").tipo() != ValorSql::Tipo::Null) continue;
    if (nucleo::api::normalizar_texto(py::celda_a_str(f.celda("etiqueta"))) != nombre_normalizado) continue;
    const int64_t id = py::fila_entero(f, "id");
    const ValorSql q[] = {ValorSql::texto(token), ValorSql::entero(id), ValorSql::entero(id_sesion)};
    // Sets the token alone: the staff's label and whatever was already charged to that diner stay
    // as they were. The WHERE repeats both conditions, so a token is never overwritten and a
    // closed session gains none.
    const auto e = PROBAR(py::ejecutar_escritura(c,
                                                 "UPDATE comensales SET token = ? WHERE id = ? AND token IS NULL AND "
                                                 "EXISTS (SELECT 1 FROM sesiones_mesa WHERE id = ? AND estado = "
                                                 "'abierta')",
                                                 q));
    if (e.cambiadas == 1) return std::optional<ComensalConToken>(ComensalConToken{id, false, token});
    break;  // lost to another guest or the session closed: the insert below decides
  }
  const ValorSql q[] = {ValorSql::entero(id_sesion), ValorSql::texto(nombre), ValorSql::texto(token),
                        ValorSql::entero(id_sesion)};
  const auto e = PROBAR(py::ejecutar_escritura(c,
                                               "INSERT INTO comensales (id_sesion, etiqueta, token) SELECT ?, ?, ? "
                                               "WHERE EXISTS (SELECT 1 FROM sesiones_mesa WHERE id = ? AND estado = "
                                               "'abierta')",
                                               q));
  // An empty optional, not an error, tells the caller that the session is closed, so it can open
  // another within the same transaction.
  if (e.cambiadas == 0) return std::optional<ComensalConToken>();
  PROBAR(mesas::dar_numero_de_cuenta(s, e.ultimo_id));
  return std::optional<ComensalConToken>(ComensalConToken{e.ultimo_id, true, token});
}

Res<ValorRespuesta> ingresar_comensal_por_qr(const Ruta& ruta_bd, const std::optional<std::string>& mesa,
                                             const std::string& mesa_guardada, const std::string& tipo,
                                             const std::string& nombre, const GeneradorToken& generar_token) {
  const std::string normalizado = nucleo::api::normalizar_texto(nombre);
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Goes before the lookup below, so that a session closed here is not the one the guest joins.
    PROBAR(mesas::cerrar_mesas_vacias(s));
    // Taken before looking for the session: the lookup, the creation and the claim then see one
    // state, and sumar_comensal_con_token finds the lock it requires.
    PROBAR(nucleo::iniciar_escritura(s));
    std::optional<int64_t> id_sesion;
    if (mesa) id_sesion = PROBAR(mesas::sesion_abierta_de_mesa(s.conexion, mesa_guardada));
    bool nueva = false;
    // Without `mesa` the lookup is skipped and this runs for each check-in. `nueva` can still come
    // back false, when crear_sesion_por_qr answers a session that was already open.
    if (!id_sesion) std::tie(id_sesion, nueva) = PROBAR(crear_sesion_por_qr(s, mesa_guardada, tipo, std::nullopt));
    auto comensal = PROBAR(sumar_comensal_con_token(s, *id_sesion, nombre, normalizado, generar_token));
    // One more try with a session obtained afresh; `id_sesion` and `nueva` are replaced together
    // so the answer describes the session really joined. A second empty result ends as an internal
    // error instead of looping.
    if (!comensal) {
      std::tie(id_sesion, nueva) = PROBAR(crear_sesion_por_qr(s, mesa_guardada, tipo, std::nullopt));
      comensal = PROBAR(sumar_comensal_con_token(s, *id_sesion, nombre, normalizado, generar_token));
      if (!comensal)
        return puro::falla(ErrorNegocio::Interno("La sesión " + std::to_string(*id_sesion) + " se cerró dos veces"));
    }
    const ValorSql p[] = {ValorSql::entero(comensal->id_comensal)};
    // Read back after the writes because the account number is not known here: a new diner got it
    // inside sumar_comensal_con_token and a claimed one may have had it before.
    const auto fila = PROBAR(py::consultar_una_fila(s.conexion,
                                                    "SELECT s.mesa, s.tipo, c.numero_cuenta FROM comensales c JOIN "
                                                    "sesiones_mesa s ON s.id = c.id_sesion WHERE c.id = ?",
                                                    p))
                          .value_or(FilaPy{});
    // "etiqueta" echoes the name as the guest typed it; a claimed diner keeps the staff's spelling
    // in the table, and the two may differ.
    return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(*id_sesion)},
                                 {"id_comensal", ValorRespuesta::entero(comensal->id_comensal)},
                                 {"etiqueta", ValorRespuesta::texto(nombre)},
                                 {"nuevo_comensal", ValorRespuesta::booleano(comensal->nuevo)},
                                 {"nueva_sesion", ValorRespuesta::booleano(nueva)},
                                 {"token", ValorRespuesta::texto(comensal->token)},
                                 {"mesa", py::celda_a_valor_respuesta(fila.celda("mesa"))},
                                 {"tipo", py::celda_a_valor_respuesta(fila.celda("tipo"))},
                                 {"numero_cuenta", py::celda_a_valor_respuesta(fila.celda("numero_cuenta"))}});
  });
}

Res<std::optional<FilaPy>> comensal_por_token(const Ruta& ruta_bd, const std::string& token) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    const ValorSql p[] = {ValorSql::texto(token)};
    // There is no filter on the session's state: a token of a closed session still finds its
    // diner, and `estado` lets the caller tell. julianday counts days, so a difference of 0.5
    // gives 12 hours.
    return py::consultar_una_fila(
        s.conexion,
        "SELECT c.id AS id_comensal, c.etiqueta, c.id_sesion, s.mesa, s.tipo, c.numero_cuenta, s.estado, "
        "(julianday('now') - julianday(c.fecha_creacion)) * 24 AS horas FROM comensales c JOIN sesiones_mesa s ON "
        "s.id = c.id_sesion WHERE c.token = ?",
        p);
  });
}

Res<puro::Nada> guardar_receptor_comensal(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_comensal,
                                          const std::string& ruc, const std::string& razon_social) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<puro::Nada> {
    PROBAR(mesas::leer_sesion(s.conexion, id_sesion));
    const ValorSql p[] = {ValorSql::entero(id_comensal), ValorSql::entero(id_sesion)};
    // Both ids must match, so a diner of another session is refused just like one that does not
    // exist. The update below filters by diner alone and relies on this check.
    if (!PROBAR(py::consultar_una_fila(s.conexion, "SELECT id FROM comensales WHERE id = ? AND id_sesion = ?", p)))
      return puro::falla(ErrorNegocio::Valor("El comensal " + std::to_string(id_comensal) + " no es de la sesión " +
                                             std::to_string(id_sesion)));
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    // Both columns are written on each call, so an empty text erases a value saved earlier rather
    // than keeping it.
    auto o_nulo = [](const std::string& t) { return t.empty() ? ValorSql::nulo() : ValorSql::texto(t); };
    const ValorSql q[] = {o_nulo(ruc), o_nulo(razon_social), ValorSql::entero(id_comensal)};
    PROBAR(py::ejecutar_escritura(
        *c, "UPDATE comensales SET ruc_solicitado = ?, razon_social_solicitada = ? WHERE id = ?", q));
    return puro::Nada{};
  });
}

Res<std::optional<std::pair<int64_t, int64_t>>> sesion_por_numero_de_cuenta(const Ruta& ruta_bd, int64_t numero) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::optional<std::pair<int64_t, int64_t>>> {
    const ValorSql p[] = {ValorSql::entero(numero)};
    // Only an open session matches; the number of a closed account gives none, the same answer as
    // a number never used.
    const auto fila = PROBAR(py::consultar_una_fila(s.conexion,
                                                    "SELECT c.id_sesion, c.id AS id_comensal FROM comensales c JOIN "
                                                    "sesiones_mesa s ON s.id = c.id_sesion WHERE c.numero_cuenta = ? "
                                                    "AND s.estado = 'abierta'",
                                                    p));
    if (!fila) return std::optional<std::pair<int64_t, int64_t>>();
    return std::optional(std::pair{py::fila_entero(*fila, "id_sesion"), py::fila_entero(*fila, "id_comensal")});
  });
}

}  // namespace caja::db
