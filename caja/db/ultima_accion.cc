/*
 * Describes a user's last action and undoes it, for the kinds of action held as a table in
 * clases(). Both entry points look up the user's row in ultima_accion, find its Clase and read the
 * thing acted on together with its session. The undo takes the write lock, removes the user's row,
 * passes rechazo and rechazo_de_reapertura, and only then runs deshacer and reabrir and logs to
 * deshechos. The row read before those writes feeds the later steps, because deshacer clears or
 * replaces the columns that say who acted and when.
 */
#include "caja/db/ultima_accion.h"

#include <span>
#include <string_view>
#include <vector>

#include "caja/configuracion/sesion.h"
#include "caja/db/tableros.h"
#include "caja/mesas/cuentas.h"
#include "caja/mesas/titulos.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"
#include "puro/cantidades.h"

namespace caja::db {

using configuracion::en_sesion;
using nucleo::ConexionBd;
using nucleo::Conexion;
using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

namespace {

// What each kind of action acted on, read with its session: the columns the
// description shows, then what the undo checks and logs (estado,
// id_usuario_accion, rol_accion, fecha_accion, estado_sesion).
struct Clase {
  // The value stored in ultima_accion.accion and copied to deshechos. rechazo and deshacer branch
  // on it too, so a new kind needs changes there as well as in clases().
  std::string_view accion;
  std::vector<std::string_view> claves;  // the kind's own keys of the description
  std::string sql;
};

// Builds a kind's statement up to its joins; the caller appends the WHERE. fecha names the column
// with the moment of the action, id_sesion the one that leads to the session. The aliases s and cv
// are taken here, so desde must not use them. The session is an inner join: a thing without one
// gives no row, as if it were gone.
std::string sql_de(std::string_view propias, std::string_view fecha, std::string_view desde,
                   std::string_view id_sesion) {
  return "SELECT s.id AS id_sesion, s.mesa, s.tipo, " + std::string(sql_columna_numero_cuenta()) +
         ", cv.nombre AS canal_del_titulo, " + std::string(propias) + ", CAST((julianday('now') - julianday(" +
         std::string(fecha) + ")) * 24 * 60 AS INTEGER) AS minutos, " + std::string(fecha) +
         " AS fecha_accion, s.estado AS estado_sesion " + std::string(desde) +
         " JOIN sesiones_mesa s ON s.id = " + std::string(id_sesion) + " LEFT JOIN canales_venta cv ON cv.id = s.id_canal";
}

const std::vector<Clase>& clases() {
  static const std::string kPlato =
      "p.nombre_plato AS producto, " + puro::cantidades::sql_cantidad_en_unidad("dp.cantidad_base", "dp.vendido_por") +
      " AS cantidad, c.etiqueta AS comensal, dp.estado_linea";
  // Needs the alias dp from the FROM clause it is appended to, and provides pe for the session
  // join and p and c for kPlato.
  static const std::string kDeLinea =
      " JOIN pedidos pe ON pe.id = dp.id_pedido JOIN productos p ON p.id = dp.id_producto LEFT JOIN comensales c ON "
      "c.id = dp.id_comensal";
  // id_hecho is the id of a row in llamados, platos_listos or detalle_pedido, according to the
  // kind. Each statement gives its columns the common names estado, id_usuario_accion and
  // rol_accion, so the checks and the log read them alike. For a delivery, estado is the dish's
  // and estado_linea the order line's.
  static const std::vector<Clase> todas = {
      {"atendido",
       {"motivo", "comensal"},
       sql_de("l.tipo AS motivo, c.etiqueta AS comensal, l.id_comensal, l.estado, l.id_usuario_resuelve AS "
              "id_usuario_accion, l.rol_resuelve AS rol_accion",
              "l.fecha_resolucion", "FROM llamados l LEFT JOIN comensales c ON c.id = l.id_comensal", "l.id_sesion") +
           " WHERE l.id = ?"},
      {"entregado",
       {"producto", "cantidad", "comensal"},
       sql_de(kPlato + ", pl.id_detalle, pl.estado, pl.id_usuario_resuelve AS id_usuario_accion, pl.rol_resuelve AS "
                       "rol_accion",
              "pl.fecha_resolucion", "FROM platos_listos pl JOIN detalle_pedido dp ON dp.id = pl.id_detalle" + kDeLinea,
              "pe.id_sesion") +
           " WHERE pl.id = ?"},
      {"terminado_cocina",
       {"producto", "cantidad", "comensal"},
       sql_de(kPlato + ", dp.estado_linea AS estado, dp.id_usuario_estado AS id_usuario_accion, dp.rol_estado AS "
                       "rol_accion",
              "dp.terminado_en", "FROM detalle_pedido dp" + kDeLinea, "pe.id_sesion") +
           " WHERE dp.id = ?"},
  };
  return todas;
}

// An action not in the table gives nullptr, which callers must test before use; a found pointer
// stays valid because the table is static.
const Clase* clase_de(const ValorSql& accion) {
  for (const Clase& k : clases())
    if (accion == ValorSql::texto(std::string(k.accion))) return &k;
  return nullptr;
}

// The thing the action acted on, or nothing when it is gone.
Res<std::optional<FilaPy>> leer_hecho(const Conexion& c, const Clase& clase, int64_t id_hecho) {
  const ValorSql p[] = {ValorSql::entero(id_hecho)};
  return py::consultar_una_fila(c, clase.sql, p);
}

ValorRespuesta describir(const Clase& clase, int64_t id_hecho, const FilaPy& fila) {
  const auto celda = [&](std::string_view k) { return py::celda_a_valor_respuesta(fila.celda(k)); };
  ValorRespuesta::Dict d{{"accion", ValorRespuesta::texto(std::string(clase.accion))},
                         {"id_hecho", ValorRespuesta::entero(id_hecho)}};
  for (std::string_view k : {"id_sesion", "mesa", "tipo", "numero_cuenta"}) d.push_back({std::string(k), celda(k)});
  for (std::string_view k : clase.claves) d.push_back({std::string(k), celda(k)});
  const ValorSql& minutos = fila.celda("minutos");
  // A thing that has lost its date, such as a call already back to pending, has NULL minutes and
  // is shown with 0.
  d.push_back({"minutos", minutos.tipo() == ValorSql::Tipo::Null ? ValorRespuesta::entero(0) : celda("minutos")});
  d.push_back({"etiqueta", ValorRespuesta::texto(mesas::titulo_de_sesion(fila))});
  return ValorRespuesta::dict(std::move(d));
}

ErrorNegocio cambio() {
  return ErrorNegocio::Valor("Esa acción ya no se puede deshacer: cambió mientras tanto. Actualizá la pantalla.");
}
ErrorNegocio no_se_puede(const std::string& por_que) { return ErrorNegocio::Valor("No se puede deshacer: " + por_que); }

bool es(const FilaPy& fila, std::string_view columna, std::string_view texto) {
  return fila.celda(columna) == ValorSql::texto(std::string(texto));
}

// The write that undoes it, guarded by the state the action left; none
// changed is a change made meanwhile.
Res<puro::Nada> escribir_guardado(const Conexion& c, std::string_view sql, std::span<const ValorSql> p) {
  if (PROBAR(py::ejecutar_escritura(c, sql, p)).cambiadas == 0) return puro::falla(cambio());
  return puro::Nada{};
}

// Why the action, as it stands now, cannot be undone by `id_usuario`; the
// row must still show it done by that user in the state it left.
Res<std::optional<ErrorNegocio>> rechazo(const Conexion& c, const Clase& clase, int64_t id_hecho, const FilaPy& f,
                                         int64_t id_usuario) {
  // Compares with whoever the row names now: if user 4 finished a line and it now names user 7,
  // user 4 is refused even though the state is still 'terminado'.
  const bool suya = f.celda("id_usuario_accion") == ValorSql::entero(id_usuario);
  if (clase.accion == "atendido") {
    if (!es(f, "estado", "atendido") || !suya) return cambio();
    const bool con_comensal = f.celda("id_comensal").tipo() != ValorSql::Tipo::Null;
    // A call belongs to one diner or to the session as a whole, and the search keeps them apart: a
    // pending call by diner 12 does not block undoing one of the same kind made without a diner.
    const ValorSql p[] = {con_comensal ? f.celda("id_comensal") : f.celda("id_sesion"), f.celda("motivo")};
    const ValorSql otro = PROBAR(py::consultar_escalar(
        c,
        con_comensal ? "SELECT 1 FROM llamados WHERE id_comensal = ? AND tipo = ? AND estado = 'pendiente'"
                     : "SELECT 1 FROM llamados WHERE id_sesion = ? AND id_comensal IS NULL AND tipo = ? AND estado = "
                       "'pendiente'",
        p));
    // SELECT 1 never yields NULL by itself, so Null here means that no row matched.
    if (otro.tipo() != ValorSql::Tipo::Null)
      return no_se_puede(mesas::texto_o_por_defecto(f.celda("comensal"), "La mesa") +
                         " volvió a llamar por lo mismo, y ese llamado ya está en la lista");
    return std::optional<ErrorNegocio>();
  }
  if (clase.accion == "entregado") {
    if (!es(f, "estado", "entregado") || !suya) return cambio();
    if (es(f, "estado_linea", "cancelado"))
      return no_se_puede("ese plato se canceló después de entregarlo, y ya no vuelve a «Listos para entregar»");
    const ValorSql p[] = {f.celda("id_detalle")};
    const ValorSql otro = PROBAR(
        py::consultar_escalar(c, "SELECT 1 FROM platos_listos WHERE id_detalle = ? AND estado = 'pendiente'", p));
    // Putting this dish back as well would leave two pending rows for the same line.
    if (otro.tipo() != ValorSql::Tipo::Null)
      return no_se_puede("la cocina volvió a marcar ese plato como listo, y ya está en «Listos para entregar»");
    return std::optional<ErrorNegocio>();
  }
  // Comes before the check for 'terminado': a cancelled line would fail that one too and get only
  // the general text.
  if (es(f, "estado", "cancelado"))
    return no_se_puede("esa línea se canceló después de terminarla, y ya no vuelve a cocina");
  if (!es(f, "estado", "terminado") || !suya) return cambio();
  // The finishing made the line's newest dish (or found it waiting).
  const ValorSql p[] = {ValorSql::entero(id_hecho)};
  const auto plato = PROBAR(py::consultar_una_fila(c,
                                                   "SELECT pl.estado, pl.nacio_entregado, u.nombre FROM platos_listos "
                                                   "pl LEFT JOIN usuarios u ON u.id = pl.id_usuario_resuelve WHERE "
                                                   "pl.id_detalle = ? ORDER BY pl.id DESC LIMIT 1",
                                                   p));
  if (plato && es(*plato, "estado", "entregado") && plato->celda("nacio_entregado") == ValorSql::entero(0))
    return no_se_puede(mesas::texto_o_por_defecto(plato->celda("nombre"), "otra persona") +
                       " ya entregó ese plato. Si hay que rehacerlo, el que lo deshace es quien lo entregó");
  return std::optional<ErrorNegocio>();
}

// Expects rechazo to have passed. A call or a delivery is one guarded update that also clears who
// resolved it, when and in what role.
Res<puro::Nada> deshacer(const Conexion& c, const Clase& clase, int64_t id_hecho, int64_t id_usuario,
                         const std::optional<std::string>& rol) {
  const ValorSql id = ValorSql::entero(id_hecho);
  const ValorSql pid[] = {id};
  if (clase.accion == "atendido")
    return escribir_guardado(c,
                             "UPDATE llamados SET estado = 'pendiente', fecha_resolucion = NULL, id_usuario_resuelve "
                             "= NULL, rol_resuelve = NULL WHERE id = ? AND estado = 'atendido'",
                             pid);
  if (clase.accion == "entregado")
    return escribir_guardado(c,
                             "UPDATE platos_listos SET estado = 'pendiente', fecha_resolucion = NULL, "
                             "id_usuario_resuelve = NULL, rol_resuelve = NULL WHERE id = ? AND estado = 'entregado'",
                             pid);
  // A line keeps who last changed its state, so here the undoing user and role replace the earlier
  // ones instead of being cleared.
  const ValorSql p[] = {ValorSql::entero(id_usuario), texto_o_nulo(rol), id};
  PROBAR(escribir_guardado(c,
                           "UPDATE detalle_pedido SET estado_linea = 'pendiente', terminado_en = NULL, fecha_estado = "
                           "CURRENT_TIMESTAMP, id_usuario_estado = ?, rol_estado = ? WHERE id = ? AND estado_linea = "
                           "'terminado'",
                           p));
  // Its count is not checked, since a line may have no dish to undo. A dish delivered with
  // nacio_entregado 0 is left as it is.
  PROBAR(py::ejecutar_escritura(c,
                                "UPDATE platos_listos SET estado = 'deshecho' WHERE id_detalle = ? AND (estado = "
                                "'pendiente' OR (estado = 'entregado' AND nacio_entregado = 1))",
                                pid));
  return puro::Nada{};
}

// Reopens the action's session when it had closed; whether it did. A table
// whose number another open session holds is refused, which the unique
// index of open tables would otherwise turn into a failure of the database.
Res<std::optional<ErrorNegocio>> rechazo_de_reapertura(const Conexion& c, const FilaPy& f) {
  // Only a closed table can clash. Example: session 31 of table 5 closed and session 34 opened
  // there, so undoing an action of session 31 is refused before anything is reopened.
  if (!es(f, "estado_sesion", "cerrada") || !es(f, "tipo", "mesa")) return std::optional<ErrorNegocio>();
  const std::string mesa = py::celda_a_str(f.celda("mesa"));
  const auto otra = PROBAR(mesas::sesion_abierta_de_mesa(c, mesa));
  if (otra && ValorSql::entero(*otra) != f.celda("id_sesion"))
    return no_se_puede("la mesa " + mesa + " ya tiene otra sesión abierta");
  return std::optional<ErrorNegocio>();
}

Res<bool> reabrir(ConexionBd& s, const FilaPy& f) {
  // Goes by the session state read before the undo, whatever closed it. The update repeats the
  // condition, and the result is true only when it changed a row.
  if (!es(f, "estado_sesion", "cerrada")) return false;
  const ValorSql p[] = {f.celda("id_sesion")};
  const auto e = PROBAR(py::ejecutar_escritura(
      s.conexion, "UPDATE sesiones_mesa SET estado = 'abierta', fecha_cierre = NULL WHERE id = ? AND estado = 'cerrada'",
      p));
  if (e.cambiadas == 0) return false;
  // Its diners' numbers may have gone to other accounts meanwhile.
  PROBAR(mesas::renumerar_cuentas_reabiertas(s, py::fila_entero(f, "id_sesion")));
  return true;
}

}  // namespace

Res<ValorRespuesta> leer_ultima_accion(const Ruta& ruta_bd, int64_t id_usuario) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    const ValorSql p[] = {ValorSql::entero(id_usuario)};
    const auto ultima =
        PROBAR(py::consultar_una_fila(s.conexion, "SELECT accion, id_hecho FROM ultima_accion WHERE id_usuario = ?", p));
    // No stored action, a kind not in the table and a thing that is gone all answer null here,
    // where the undo answers with an error.
    if (!ultima) return ValorRespuesta();
    const Clase* clase = clase_de(ultima->celda("accion"));
    if (!clase) return ValorRespuesta();
    const int64_t id_hecho = py::fila_entero(*ultima, "id_hecho");
    const auto fila = PROBAR(leer_hecho(s.conexion, *clase, id_hecho));
    if (!fila) return ValorRespuesta();
    return describir(*clase, id_hecho, *fila);
  });
}

Res<ValorRespuesta> deshacer_ultima_accion(const Ruta& ruta_bd, int64_t id_usuario,
                                           const std::optional<std::string>& rol) {
  return en_sesion(ruta_bd, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // Taking the write lock before reading keeps other connections from changing the call, dish or
    // line between the checks and the updates.
    Conexion* c = PROBAR(nucleo::iniciar_escritura(s));
    const ValorSql pu[] = {ValorSql::entero(id_usuario)};
    // DELETE with RETURNING reads and forgets the action in one step, so a second press finds no
    // row. When a later step fails, the rollback brings the row back.
    const auto ultima = PROBAR(
        py::consultar_una_fila(*c, "DELETE FROM ultima_accion WHERE id_usuario = ? RETURNING accion, id_hecho", pu));
    if (!ultima) return puro::falla(ErrorNegocio::Valor("No tenés ninguna acción para deshacer"));
    const Clase* clase = clase_de(ultima->celda("accion"));
    const int64_t id_hecho = py::fila_entero(*ultima, "id_hecho");
    // fila is filled only when clase is not null, so past the next check both can be dereferenced.
    const auto fila = clase ? PROBAR(leer_hecho(*c, *clase, id_hecho)) : std::nullopt;
    if (!fila) return puro::falla(cambio());

    if (auto no = PROBAR(rechazo(*c, *clase, id_hecho, *fila, id_usuario))) return puro::falla(std::move(*no));
    if (auto no = PROBAR(rechazo_de_reapertura(*c, *fila))) return puro::falla(std::move(*no));
    ValorRespuesta respuesta = describir(*clase, id_hecho, *fila);
    PROBAR(deshacer(*c, *clase, id_hecho, id_usuario, rol));
    const bool reabierta = PROBAR(reabrir(s, *fila));
    // Who acted, in what role and when come from the row read earlier; by now deshacer has
    // overwritten those columns.
    const ValorSql pd[] = {ValorSql::texto(std::string(clase->accion)),
                           ValorSql::entero(id_hecho),
                           fila->celda("id_usuario_accion"),
                           fila->celda("rol_accion"),
                           fila->celda("fecha_accion"),
                           ValorSql::entero(id_usuario),
                           texto_o_nulo(rol)};
    PROBAR(py::ejecutar_escritura(*c,
                                  "INSERT INTO deshechos (accion, id_hecho, id_usuario_accion, rol_accion, "
                                  "fecha_accion, id_usuario, rol) VALUES (?, ?, ?, ?, ?, ?, ?)",
                                  pd));
    respuesta.si_dict()->push_back({"estado", ValorRespuesta::texto("pendiente")});
    respuesta.si_dict()->push_back({"mesa_reabierta", ValorRespuesta::booleano(reabierta)});
    return respuesta;
  });
}

}  // namespace caja::db
