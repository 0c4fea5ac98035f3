/*
 * Opens table sessions, moves them between holders, changes their sales channel and answers small
 * lookups about them. The changes to an existing session share one pattern: start the write, run
 * an UPDATE whose WHERE carries all the conditions, and treat zero changed rows as a refusal. Only
 * then is the session read again, to choose the message for the user. Opening, taking, releasing
 * and reassigning also record the holder change, within the same en_sesion call and after the
 * write has succeeded.
 */
#include "caja/db/sesiones.h"

#include <sqlite3.h>

#include "caja/configuracion/sesion.h"
#include "caja/mesas/cuentas.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/titulos.h"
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

namespace {

// An absent holder must reach the client as an explicit null, not as a missing key.
ValorRespuesta respuesta_o_nulo(std::optional<int64_t> n) {
  return n ? ValorRespuesta::entero(*n) : ValorRespuesta::nulo();
}
ValorRespuesta celda(const FilaPy& f, std::string_view c) { return py::celda_a_valor_respuesta(f.celda(c)); }

// A session's state and holder, read again to explain a guarded update that
// changed nothing.
Res<std::optional<FilaPy>> estado_y_responsable(const nucleo::Conexion& c, int64_t id_sesion) {
  // The LEFT JOIN matters: a session in the pool has no user, and an inner join would make it look
  // as if it did not exist.
  const ValorSql p[] = {ValorSql::entero(id_sesion)};
  return py::consultar_una_fila(c,
                                "SELECT s.estado, s.id_usuario, u.nombre AS responsable FROM sesiones_mesa s LEFT "
                                "JOIN usuarios u ON u.id = s.id_usuario WHERE s.id = ?",
                                p);
}

// Any state other than the exact text 'abierta' counts as closed.
bool abierta(const FilaPy& f) { return f.celda("estado") == ValorSql::texto("abierta"); }
// The default covers a holder whose name can't be read, so the message still makes sense.
std::string responsable_de(const FilaPy& f) { return mesas::texto_o_por_defecto(f.celda("responsable"), "otro mozo"); }
// Fits methods that return a ValorRespuesta; insertar_sesion returns an int64_t and so builds its
// errors directly.
puro::Resultado<ValorRespuesta, ErrorNegocio> falla(std::string m) { return puro::falla(ErrorNegocio::Valor(std::move(m))); }

}  // namespace

// The sweep of empty sessions runs first, so one that it closes no longer counts as open when the
// new row is inserted. Channel, shift and holder are resolved before the write starts, and a
// failure in any of them leaves without inserting. Shift and holder may be absent and are then
// stored as NULL, which for the holder means the session is born in the pool.
Res<int64_t> insertar_sesion(const Ruta& ruta_bd, const std::string& mesa, const std::string& tipo,
                             const ValorSql& nota, const puro::ValorPy& canal, const mesas::Quien& quien) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<int64_t> {
    PROBAR(mesas::cerrar_mesas_vacias(s));
    const auto leido = PROBAR(nucleo::api::leer_canal(s.conexion, canal));
    const auto turno = PROBAR(mesas::turno_efectivo_abierto(s.conexion));
    const auto eleccion = PROBAR(mesas::elegir_responsable(s.conexion, mesa, quien.id_usuario));
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::texto(mesa),   entero_o_nulo(eleccion.id_usuario), nota,
                          entero_o_nulo(turno),    ValorSql::texto(tipo),              ValorSql::entero(leido.id)};
    // The result is kept instead of going through PROBAR because a constraint failure may deserve
    // a clearer message than the database's own.
    auto insertada = py::ejecutar_sentencia(
        *c, "INSERT INTO sesiones_mesa (mesa, id_usuario, nota, id_turno_caja, tipo, id_canal) VALUES (?, ?, ?, ?, ?, ?)",
        p);
    if (!insertada) {
      // SQLite's extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is
      // 2067, and 2067 & 0xff is 19, SQLITE_CONSTRAINT. Since other constraints share that byte,
      // the message about an open session is given only if one is really found for this mesa;
      // otherwise the database error goes out as it is.
      if ((insertada.error().codigo & 0xff) == SQLITE_CONSTRAINT && tipo == "mesa") {
        if (const auto abierta = PROBAR(mesas::sesion_abierta_de_mesa(*c, mesa)))
          return puro::falla(ErrorNegocio::Valor("La mesa " + mesa + " ya tiene una sesión abierta (#" +
                                                 std::to_string(*abierta) + ")"));
      }
      return puro::falla(ErrorNegocio(std::move(insertada).error()));
    }
    const int64_t id = insertada->ultimo_id;
    PROBAR(mesas::registrar_cambio_responsable(s, id, "nacio", std::nullopt, eleccion.id_usuario, quien,
                                               eleccion.motivo));
    return id;
  });
}

// The test for a free session and the assignment are one statement, so two takers can't both win.
// If users 7 and 9 go for the same pool session and 7 is first, the UPDATE for 9 finds id_usuario
// filled, changes no row and ends in explicar_toma_fallida.
Res<ValorRespuesta> tomar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                               const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_usuario), ValorSql::entero(id_sesion)};
    const auto e = PROBAR(py::ejecutar_escritura(
        *c, "UPDATE sesiones_mesa SET id_usuario = ? WHERE id = ? AND id_usuario IS NULL AND estado = 'abierta'", p));
    if (e.cambiadas == 0) return falla(PROBAR(mesas::explicar_toma_fallida(*c, id_sesion, id_usuario)));
    // The taker is both the new holder and the author of the change; the previous holder is empty
    // because the UPDATE demanded NULL.
    PROBAR(mesas::registrar_cambio_responsable(s, id_sesion, "tomo", std::nullopt, id_usuario, {id_usuario, rol},
                                               std::nullopt));
    const ValorSql q[] = {ValorSql::entero(id_sesion)};
    // Read after the UPDATE, so the join on id_usuario yields the new holder's name.
    const auto fila = PROBAR(py::consultar_una_fila(*c,
                                                    "SELECT s.mesa, s.tipo, u.nombre AS responsable FROM sesiones_mesa "
                                                    "s JOIN usuarios u ON u.id = s.id_usuario WHERE s.id = ?",
                                                    q))
                          .value_or(FilaPy{});
    return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(id_sesion)},
                                 {"id_usuario", ValorRespuesta::entero(id_usuario)},
                                 {"responsable", celda(fila, "responsable")},
                                 {"mesa", celda(fila, "mesa")},
                                 {"tipo", celda(fila, "tipo")}});
  });
}

// Only the current holder can release, because id_usuario is part of the WHERE. A second release
// by the same user changes nothing and gets the message about the pool.
Res<ValorRespuesta> soltar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                                const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_sesion), ValorSql::entero(id_usuario)};
    const auto e = PROBAR(py::ejecutar_escritura(
        *c, "UPDATE sesiones_mesa SET id_usuario = NULL WHERE id = ? AND id_usuario = ? AND estado = 'abierta'", p));
    if (e.cambiadas == 0) {
      // The order of these tests carries the meaning. A closed session may still have a holder, so
      // its state is checked before its holder.
      const auto fila = PROBAR(estado_y_responsable(*c, id_sesion));
      if (!fila) return falla("La mesa " + std::to_string(id_sesion) + " no existe");
      if (!abierta(*fila)) return falla("Esa mesa ya se cerró");
      // No comparison with id_usuario is needed: an open session held by that user would have
      // matched the UPDATE, so a holder found here is someone else.
      if (fila->celda("id_usuario").tipo() != ValorSql::Tipo::Null)
        return falla("Esa mesa es de " + responsable_de(*fila) + ": sólo la puede soltar quien la tiene");
      return falla("Esa mesa ya no tiene responsable: está en el pool");
    }
    PROBAR(mesas::registrar_cambio_responsable(s, id_sesion, "solto", id_usuario, std::nullopt, {id_usuario, rol},
                                               std::string("liberada")));
    return ValorRespuesta::dict(
        {{"id_sesion", ValorRespuesta::entero(id_sesion)}, {"id_usuario", ValorRespuesta::nulo()}});
  });
}

// id_usuario_antes is the holder the caller saw, and the change goes through only if it still
// holds; nullopt means the caller saw the session in the pool. The comparison uses IS because in
// SQL "= NULL" is never true, which would make pool sessions impossible to reassign. The EXISTS
// clause needs id_usuario a second time, hence four parameters whose order must follow the
// placeholders.
Res<ValorRespuesta> reasignar_mesa(const Ruta& ruta_bd, int64_t id_sesion, int64_t id_usuario,
                                   std::optional<int64_t> id_usuario_antes, const mesas::Quien& quien) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(id_usuario), ValorSql::entero(id_sesion), entero_o_nulo(id_usuario_antes),
                          ValorSql::entero(id_usuario)};
    const auto e = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE sesiones_mesa SET id_usuario = ? WHERE id = ? AND id_usuario IS ? AND estado = 'abierta' AND EXISTS "
        "(SELECT 1 FROM usuarios u JOIN usuario_roles ur ON ur.id_usuario = u.id AND ur.rol = 'mozo' WHERE u.id = ? "
        "AND u.activo = 1)",
        p));
    if (e.cambiadas == 0) {
      const auto fila = PROBAR(estado_y_responsable(*c, id_sesion));
      if (!fila) return falla("La mesa " + std::to_string(id_sesion) + " no existe");
      if (!abierta(*fila)) return falla("Esa mesa ya se cerró");
      const ValorSql& holder = fila->celda("id_usuario");
      // Reached with the session open. If the holder is still the expected one, the only condition
      // left to fail is the EXISTS on the new user. For example, with 4 expected and 4 found, the
      // target is not an active mozo; with 6 found, the session changed hands in the meantime.
      if (holder == entero_o_nulo(id_usuario_antes)) return falla("Sólo se puede reasignar a un mozo activo");
      return falla(std::string("La mesa cambió de responsable mientras la mirabas: ahora ") +
                   (holder.tipo() != ValorSql::Tipo::Null ? "la tiene " + responsable_de(*fila)
                                                          : "está en el pool, sin responsable"));
    }
    PROBAR(mesas::registrar_cambio_responsable(s, id_sesion, "reasigno", id_usuario_antes, id_usuario, quien,
                                               std::nullopt));
    const ValorSql q[] = {ValorSql::entero(id_usuario)};
    const ValorSql nombre = PROBAR(py::consultar_escalar(*c, "SELECT nombre FROM usuarios WHERE id = ?", q));
    return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(id_sesion)},
                                 {"id_usuario", ValorRespuesta::entero(id_usuario)},
                                 {"responsable", py::celda_a_valor_respuesta(nombre)},
                                 {"id_usuario_antes", respuesta_o_nulo(id_usuario_antes)}});
  });
}

// Runs the same sweep as insertar_sesion, without opening anything, and passes on its number.
Res<int64_t> limpiar_mesas_vacias(const Ruta& ruta_bd) {
  return en_sesion(ruta_bd, [](ConexionBd& s) { return mesas::cerrar_mesas_vacias(s); });
}

// Closed sessions of the same mesa are ignored, so a mesa with nothing but past sessions gives an
// empty optional, not an error.
Res<std::optional<FilaPy>> sesion_abierta_por_mesa(const Ruta& ruta_bd, std::string_view mesa) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) {
    const ValorSql p[] = {ValorSql::texto(std::string(mesa))};
    return py::consultar_una_fila(
        s.conexion, "SELECT id, mesa, estado, fecha_apertura FROM sesiones_mesa WHERE mesa = ? AND estado = 'abierta'",
        p);
  });
}

// Uses the same title function as the refund lists, so a session is named by the same rules in
// both.
Res<std::string> titulo_de_sesion_por_id(const Ruta& ruta_bd, int64_t id_sesion) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<std::string> {
    return mesas::titulo_de_sesion(PROBAR(mesas::datos_de_titulo(s.conexion, id_sesion)));
  });
}

// The channel is validated before the write starts. The UPDATE then demands an open session that
// is not of type 'mesa', has no diner with a token and has no sale in state 'pagada'.
Res<ValorRespuesta> cambiar_canal(const Ruta& ruta_bd, const puro::ValorPy& canal, int64_t id_sesion) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const auto leido = PROBAR(nucleo::api::leer_canal(s.conexion, canal));
    nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql p[] = {ValorSql::entero(leido.id), ValorSql::entero(id_sesion)};
    const auto e = PROBAR(py::ejecutar_escritura(
        *c,
        "UPDATE sesiones_mesa SET id_canal = ? WHERE id = ? AND estado = 'abierta' AND NOT tipo = 'mesa' AND NOT "
        "EXISTS (SELECT 1 FROM comensales c WHERE c.id_sesion = sesiones_mesa.id AND c.token IS NOT NULL) AND NOT "
        "EXISTS (SELECT 1 FROM ventas v WHERE v.id_sesion = sesiones_mesa.id AND v.estado = 'pagada')",
        p));
    const ValorSql q[] = {ValorSql::entero(id_sesion)};
    if (e.cambiadas == 0) {
      // Sales are not queried here: once the other four reasons are ruled out, a paid sale is the
      // one left, so that message must stay last. A condition added to the UPDATE needs its own
      // test above it.
      const auto fila = PROBAR(py::consultar_una_fila(
          *c,
          "SELECT s.estado, s.tipo, EXISTS (SELECT 1 FROM comensales c WHERE c.id_sesion = s.id AND c.token IS NOT "
          "NULL) AS con_token FROM sesiones_mesa s WHERE s.id = ?",
          q));
      if (!fila) return falla("Sesión " + std::to_string(id_sesion) + " no existe");
      if (!abierta(*fila)) return falla("La cuenta ya está cerrada: su canal no cambia");
      if (fila->celda("tipo") == ValorSql::texto("mesa")) return falla("Una mesa es del canal «Salón»: no se cambia");
      if (py::fila_entero(*fila, "con_token") != 0)
        return falla("La cuenta la abrió el cliente con el QR: es del canal «Salón» y no se cambia");
      return falla("La cuenta ya tiene algo cobrado: el canal quedó fijo");
    }
    // Only id_canal was updated, so existing lines keep the price they had. The reply counts them,
    // leaving out cancelled ones: three lines with one cancelled give 2.
    const ValorSql lineas = PROBAR(py::consultar_escalar(*c,
                                                         "SELECT COUNT(*) FROM detalle_pedido dp JOIN pedidos pe ON "
                                                         "pe.id = dp.id_pedido WHERE pe.id_sesion = ? AND "
                                                         "dp.estado_linea != 'cancelado'",
                                                         q));
    return ValorRespuesta::dict({{"id_sesion", ValorRespuesta::entero(id_sesion)},
                                 {"id_canal", ValorRespuesta::entero(leido.id)},
                                 {"canal", ValorRespuesta::texto(leido.nombre)},
                                 {"lineas_sin_repreciar", py::celda_a_valor_respuesta(lineas)}});
  });
}

}  // namespace caja::db
