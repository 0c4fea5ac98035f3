/*
 * Runs a stock count from opening to review and reads it back for the counter and the reviewer. A
 * session starts with one line per ingredient; the counter fills in quantities while it is
 * en_curso, and closing moves it to pendiente_revision and links observations that overtake one
 * another. Writes repeat their conditions on state and owner inside the SQL, so a stale read
 * cannot let them through. A null cantidad_observada_base means not counted throughout. The SQL
 * fragments built here define "overtaken" and a line's result for the reviews as well, so changing
 * them changes what gets applied to stock.
 */
#include "nucleo/conteos/sesiones.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/log.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"

namespace nucleo::conteos {

namespace {

using puro::falla;
using puro::ValorPy;
using V = ValorRespuesta;

// Shared by the checks made before a write and by the explanations given after a refused one, so
// both word the same refusal alike.
const char kOtraPersona[] = "Este conteo lo está haciendo otra persona";
const char kYaEnviado[] = "Este conteo ya fue enviado a revisión";

// A base quantity cell in the unit: Null for anything but an integer.
Res<V> cantidad_o_nulo(const ValorSql& celda, std::string_view unidad) {
  const int64_t* n = celda.si_entero();
  if (!n) return V::nulo();
  return inventario::valor_en_unidad(unidad, *n);
}

// For cells that the code needs as integers. Anything else is reported as an internal error, since
// the user's input did not cause it.
Res<int64_t> entero_de(const ValorSql& celda) {
  if (const int64_t* n = celda.si_entero()) return *n;
  return falla(ErrorNegocio::Interno("datatype mismatch: se esperaba un entero"));
}

}  // namespace

// Accepts only an integer value: text such as "12" is refused, not parsed. The conversion to 64
// bits can fail as well, and that error is passed on.
Res<int64_t> id_ruta_a_entero(const ValorPy& id) {
  const puro::Entero* n = id.como_int();
  if (!n) return falla(ErrorNegocio::Interno("id " + py::repr_o_error(id)));
  return py::entero_a_i64(*n);
}

std::string sql_superada(std::string_view estados) {
  return "EXISTS (SELECT 1 FROM conteos_linea o JOIN conteos_sesion so ON so.id = o.id_sesion "
         "WHERE o.id_ingrediente = l.id_ingrediente AND o.cantidad_observada_base IS NOT NULL "
         "AND (o.fecha_conteo > l.fecha_conteo OR (o.fecha_conteo = l.fecha_conteo AND o.id > l.id)) "
         "AND so.estado IN (" +
         std::string(estados) + "))";
}

// The order of the branches decides. An applied line stays 'aplicada' even after a later count is
// approved, and an approved later observation outranks a pending one. 'efectiva' is left for a
// counted line that has not been applied and that nothing overtakes. The text is built once and
// returned by reference, and it uses the alias l like its parts.
const std::string& sql_resultado_linea() {
  static const std::string sql = "CASE WHEN l.cantidad_observada_base IS NULL THEN 'sin_contar' "
                                 "WHEN l.stock_al_aplicar_base IS NOT NULL THEN 'aplicada' WHEN " +
                                 sql_superada("'aprobada'") + " THEN 'desplazada' WHEN " +
                                 sql_superada("'pendiente_revision'") +
                                 " THEN 'espera_posterior' ELSE 'efectiva' END";
  return sql;
}

// Only the two results that hold a line back have a reason; the rest, an unknown or empty one
// included, give null.
ValorRespuesta motivo_de_resultado(std::string_view resultado) {
  if (resultado == "espera_posterior")
    return V::texto("hay una observación posterior del mismo ingrediente todavía sin revisar");
  if (resultado == "desplazada")
    return V::texto("la reemplazó una observación posterior del mismo ingrediente, ya aprobada");
  return V::nulo();
}

// Works on the caller's connection and leaves the commit to it. The INSERT names no state, so a
// new session takes the one the table assigns. The answer gives the new id and how many lines were
// created.
Res<ValorRespuesta> crear_sesion_conteo(ConexionBd& sesion, std::optional<int64_t> id_usuario,
                                        std::optional<std::string> nota, std::optional<int64_t> id_ingrediente,
                                        std::optional<std::string> idempotency_key) {
  // The user is settled before the write lock is requested, so a call without one does not hold up
  // other writers.
  id_usuario = usuario_dado(id_usuario);
  if (!id_usuario) return falla(ErrorNegocio::Valor("Falta el usuario que cuenta"));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  const Ejecutada s = PROBAR(ejecutar_cacheada(
      *c, "INSERT INTO conteos_sesion (id_usuario_conteo, nota, idempotency_key) VALUES (?, ?, ?)",
      {ValorSql::entero(*id_usuario), nota ? ValorSql::texto(std::move(*nota)) : ValorSql::nulo(),
       idempotency_key ? ValorSql::texto(std::move(*idempotency_key)) : ValorSql::nulo()}));
  Ejecutada lineas{};
  // With an ingredient the count has that single line; without one it covers all active
  // ingredients. Both inserts take the session id from s, since the last id of the line insert
  // would be a line's.
  if (id_ingrediente) {
    lineas = PROBAR(ejecutar_cacheada(*c,
                                      "INSERT INTO conteos_linea (id_sesion, id_ingrediente) SELECT ?, id FROM "
                                      "ingredientes WHERE id = ? AND activo = 1",
                                      {ValorSql::entero(s.ultimo_id), ValorSql::entero(*id_ingrediente)}));
    // This error comes after the session row was inserted, so the caller must not commit it, or a
    // count without lines would remain. The full count has no such test and can succeed with zero
    // lines.
    if (lineas.cambiadas == 0) return falla(ErrorNegocio::Valor("Ese insumo no existe o está archivado"));
  } else {
    lineas = PROBAR(ejecutar_cacheada(
        *c, "INSERT INTO conteos_linea (id_sesion, id_ingrediente) SELECT ?, id FROM ingredientes WHERE activo = 1",
        {ValorSql::entero(s.ultimo_id)}));
  }
  return V::dict({{"id_sesion", V::entero(s.ultimo_id)}, {"lineas", V::entero(lineas.cambiadas)}});
}

Res<ValorRespuesta> abrir_conteo(const std::filesystem::path& ruta, std::optional<int64_t> id_usuario,
                                 std::optional<std::string> nota) {
  // An empty note is stored as NULL, the same as no note.
  if (nota && nota->empty()) nota.reset();
  return en_sesion(ruta, [&](ConexionBd& s) {
    return crear_sesion_conteo(s, id_usuario, std::move(nota), std::nullopt, std::nullopt);
  });
}

// Closing is one guarded UPDATE followed by the links between observations, all under the write
// lock. The links are written after the state change and cover counted lines only, against
// sessions no longer en_curso, so an open count neither overtakes others nor is marked as
// overtaken. Uncounted lines do not prevent closing; the answer tells how many there are through
// total and contadas.
Res<ValorRespuesta> enviar_a_revision(ConexionBd& sesion, int64_t id_sesion, std::optional<int64_t> id_usuario) {
  id_usuario = usuario_dado(id_usuario);
  if (!id_usuario) return falla(ErrorNegocio::Valor("Falta el usuario que cierra el conteo"));
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  const Ejecutada cambio = PROBAR(ejecutar_cacheada(
      *c,
      "UPDATE conteos_sesion SET estado = 'pendiente_revision', fecha_cierre = CURRENT_TIMESTAMP "
      "WHERE id = ? AND estado = 'en_curso' AND id_usuario_conteo = ?",
      {ValorSql::entero(id_sesion), ValorSql::entero(*id_usuario)}));
  // No row changed means that the session is missing, is not open or belongs to someone else. The
  // state is read on the same connection to tell which: if it is still en_curso, only the owner
  // can have failed the condition.
  if (cambio.cambiadas == 0) {
    auto fila =
        PROBAR(leer_una_fila(*c, "SELECT estado FROM conteos_sesion WHERE id = ?", {ValorSql::entero(id_sesion)}));
    if (!fila) return falla(ErrorNegocio::Valor("El conteo " + std::to_string(id_sesion) + " no existe"));
    const std::string* estado = fila->celda("estado").si_texto();
    return falla(ErrorNegocio::Valor(estado && *estado == "en_curso" ? kOtraPersona : kYaEnviado));
  }
  // Each counted line of this session points at the first later
  // observation of its ingredient in a session already closed...
  PROBAR(ejecutar_cacheada(
      *c,
      "UPDATE conteos_linea AS l SET id_superada_por = (SELECT o.id FROM conteos_linea o "
      "JOIN conteos_sesion so ON so.id = o.id_sesion WHERE o.id_ingrediente = l.id_ingrediente "
      "AND o.cantidad_observada_base IS NOT NULL AND so.estado != 'en_curso' "
      "AND (o.fecha_conteo > l.fecha_conteo OR (o.fecha_conteo = l.fecha_conteo AND o.id > l.id)) "
      "ORDER BY o.fecha_conteo, o.id LIMIT 1) "
      "WHERE l.id_sesion = ? AND l.cantidad_observada_base IS NOT NULL",
      {ValorSql::entero(id_sesion)}));
  // ...and the closed, still unlinked observations of the same ingredients
  // that this session observed later point at this session's line.
  PROBAR(ejecutar_cacheada(
      *c,
      "UPDATE conteos_linea AS l SET id_superada_por = (SELECT n.id FROM conteos_linea n "
      "WHERE n.id_sesion = ?1 AND n.id_ingrediente = l.id_ingrediente) "
      "WHERE l.id_sesion != ?1 AND l.cantidad_observada_base IS NOT NULL AND l.id_superada_por IS NULL "
      "AND l.id_ingrediente IN (SELECT id_ingrediente FROM conteos_linea WHERE id_sesion = ?1 "
      "AND cantidad_observada_base IS NOT NULL) "
      "AND EXISTS (SELECT 1 FROM conteos_linea n WHERE n.id_sesion = ?1 AND n.id_ingrediente = l.id_ingrediente "
      "AND n.cantidad_observada_base IS NOT NULL "
      "AND (n.fecha_conteo > l.fecha_conteo OR (n.fecha_conteo = l.fecha_conteo AND n.id > l.id))) "
      "AND (SELECT estado FROM conteos_sesion WHERE id = l.id_sesion) != 'en_curso'",
      {ValorSql::entero(id_sesion)}));
  // COUNT(*) takes in all lines and COUNT of the column skips nulls, so 40 lines with 3 uncounted
  // give 40 and 37. An aggregate without GROUP BY returns one row even for no lines, which is why
  // the row is used without a test.
  auto cuenta = PROBAR(leer_una_fila(*c,
                                     "SELECT COUNT(*) AS total, COUNT(cantidad_observada_base) AS contadas "
                                     "FROM conteos_linea WHERE id_sesion = ?",
                                     {ValorSql::entero(id_sesion)}));
  const int64_t total = PROBAR(entero_de(cuenta->celda("total")));
  const int64_t contadas = PROBAR(entero_de(cuenta->celda("contadas")));
  return V::dict({{"id_sesion", V::entero(id_sesion)},
                  {"estado", V::texto("pendiente_revision")},
                  {"contadas", V::entero(contadas)},
                  {"total", V::entero(total)}});
}

Res<ValorRespuesta> cerrar_sesion_conteo(const std::filesystem::path& ruta, int64_t id_sesion,
                                         std::optional<int64_t> id_usuario) {
  return en_sesion(ruta, [&](ConexionBd& s) { return enviar_a_revision(s, id_sesion, id_usuario); });
}

Res<ValorRespuesta> cerrar_conteo(const std::filesystem::path& ruta, const ValorPy& id_sesion,
                                  std::optional<int64_t> id_usuario) {
  // The missing user is reported before the id is looked at, and before a connection is opened.
  id_usuario = usuario_dado(id_usuario);
  if (!id_usuario) return falla(ErrorNegocio::Valor("Falta el usuario que cierra el conteo"));
  return cerrar_sesion_conteo(ruta, PROBAR(id_ruta_a_entero(id_sesion)), id_usuario);
}

// Validates and converts on plain reads, then takes the write lock for a single UPDATE. That
// statement stores the quantity, the ingredient's stock at that moment and the time together, so
// the later difference compares values of the same instant. Counting a line again replaces all
// three.
Res<ValorRespuesta> guardar_cantidad_contada(const std::filesystem::path& ruta, int64_t id_linea,
                                             const puro::Entero* id_sesion, std::optional<int64_t> id_usuario,
                                             const ValorPy& cantidad) {
  id_usuario = usuario_dado(id_usuario);
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    // The inner joins bring the session and the ingredient in one row, so the checks and the
    // conversion below need no further query.
    auto fila = PROBAR(leer_una_fila(
        s.conexion,
        "SELECT l.id_sesion, l.id_ingrediente, s.estado, s.id_usuario_conteo, i.unidad_medida FROM conteos_linea l "
        "JOIN conteos_sesion s ON s.id = l.id_sesion JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id = ?",
        {ValorSql::entero(id_linea)}));
    const std::string linea = std::to_string(id_linea);
    if (!fila) return falla(ErrorNegocio::Valor("La línea de conteo " + linea + " no existe"));
    const int64_t sesion_linea = PROBAR(entero_de(fila->celda("id_sesion")));
    const int64_t id_ingrediente = PROBAR(entero_de(fila->celda("id_ingrediente")));
    // A null id_sesion means the caller named no session, and the membership test is left out. The
    // comparison is made in Entero, so an id too large for 64 bits is simply different.
    if (id_sesion && *id_sesion != sesion_linea)
      return falla(ErrorNegocio::Valor("La línea " + linea + " no pertenece al conteo " + id_sesion->str()));
    const std::string* estado = fila->celda("estado").si_texto();
    // The state is tested before the owner, so on a count already sent anyone gets that message,
    // even someone who is not its counter.
    if (!estado || *estado != "en_curso") return falla(ErrorNegocio::Valor(kYaEnviado));
    const int64_t* contador = fila->celda("id_usuario_conteo").si_entero();
    // A call without a user is treated as another person. This test also has to precede the
    // dereference of id_usuario in the UPDATE.
    if (!id_usuario || !contador || *contador != *id_usuario) return falla(ErrorNegocio::Valor(kOtraPersona));
    const std::string* unidad = fila->celda("unidad_medida").si_texto();
    const std::string u = unidad ? *unidad : std::string();
    // Converted to base units before the lock is requested, so a quantity that is refused never
    // makes other writers wait.
    auto base = cantidad_a_base_por_nombre(cantidad, u, OpcionesCantidad{"La cantidad contada", false, true});
    if (!base) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
    Conexion* c = PROBAR(iniciar_escritura(s));
    // The state read above may be stale by now: the session's state and
    // counter are checked again by the write itself, under the lock.
    const Ejecutada hecho = PROBAR(ejecutar_cacheada(
        *c,
        "UPDATE conteos_linea SET cantidad_observada_base = ?, stock_teorico_base = (SELECT stock_base FROM "
        "ingredientes WHERE id = ?), fecha_conteo = CURRENT_TIMESTAMP WHERE id = ? AND EXISTS (SELECT 1 FROM "
        "conteos_sesion s WHERE s.id = conteos_linea.id_sesion AND s.estado = 'en_curso' AND s.id_usuario_conteo = ?)",
        {ValorSql::entero(*base), ValorSql::entero(id_ingrediente), ValorSql::entero(id_linea),
         ValorSql::entero(*id_usuario)}));
    // Something changed between the first read and the lock. The state is read again to choose the
    // message; a session that has vanished meanwhile is answered as already sent.
    if (hecho.cambiadas == 0) {
      auto ahora = PROBAR(leer_una_fila(*c, "SELECT estado FROM conteos_sesion WHERE id = ?",
                                        {ValorSql::entero(sesion_linea)}));
      const std::string* e = ahora ? ahora->celda("estado").si_texto() : nullptr;
      return falla(ErrorNegocio::Valor(e && *e == "en_curso" ? kOtraPersona : kYaEnviado));
    }
    // The quantity is converted back from the stored base value and not echoed from the input, so
    // the caller sees what was kept.
    return V::dict({{"id_linea", V::entero(id_linea)},
                    {"id_sesion", V::entero(sesion_linea)},
                    {"id_ingrediente", V::entero(id_ingrediente)},
                    {"cantidad_observada", PROBAR(inventario::valor_en_unidad(u, *base))}});
  });
}

Res<ValorRespuesta> anotar_linea_conteo(const std::filesystem::path& ruta, const ValorPy& id_linea,
                                        const ValorPy& cantidad, std::optional<int64_t> id_usuario,
                                        const ValorPy& id_sesion) {
  const int64_t linea = PROBAR(id_ruta_a_entero(id_linea));
  // como_int gives null for a session id that is not an integer, and the line is then saved
  // without comparing sessions. The line id, by contrast, must convert or the call ends above.
  return guardar_cantidad_contada(ruta, linea, id_sesion.como_int(), id_usuario, cantidad);
}

// Gives the counter the sheet to fill in: names, units and what was entered so far. The
// theoretical stock is not among the columns, so the sheet does not reveal what the system
// expects.
Res<ValorRespuesta> leer_planilla_conteo(const std::filesystem::path& ruta, int64_t id_sesion,
                                         std::optional<int64_t> id_usuario) {
  id_usuario = usuario_dado(id_usuario);
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<ValorRespuesta> {
    auto fila = PROBAR(leer_una_fila(s.conexion, "SELECT id_usuario_conteo FROM conteos_sesion WHERE id = ?",
                                     {ValorSql::entero(id_sesion)}));
    const int64_t* contador = fila ? fila->celda("id_usuario_conteo").si_entero() : nullptr;
    // A count that does not exist, one of another user and a request without a user all get the
    // same answer, which does not reveal whether the number exists. The actual cause goes to the
    // log only.
    if (!fila || !id_usuario || !contador || *contador != *id_usuario) {
      // The missing row is tested first, because contador is null in that case as well; "None"
      // stands for a session whose counter is not an integer.
      const std::string detalle =
          !fila ? "no existe" : "es del usuario " + (contador ? std::to_string(*contador) : std::string("None"));
      nucleo::log_advertencia("conteos", "planilla de conteo denegada: sesión " + std::to_string(id_sesion) +
                                                  ", la pidió el usuario " + std::to_string(id_usuario.value_or(0)) +
                                                  " (" + detalle + ")");
      return falla(ErrorNegocio::Valor("No hay ningún conteo tuyo con ese número"));
    }
    const std::vector<FilaPy> filas = PROBAR(leer_filas(
        s.conexion,
        "SELECT l.id AS id_linea, i.nombre AS ingrediente, i.unidad_medida AS unidad_medida, "
        "l.cantidad_observada_base FROM conteos_linea l JOIN ingredientes i ON i.id = l.id_ingrediente "
        "WHERE l.id_sesion = ? ORDER BY i.nombre COLLATE NOCASE",
        {ValorSql::entero(id_sesion)}));
    V::Lista lista;
    lista.reserve(filas.size());
    for (const FilaPy& f : filas) {
      const std::string* unidad = f.celda("unidad_medida").si_texto();
      V::Dict d = proyectar_fila({"id_linea", "ingrediente", "unidad_medida"}, f);
      // An uncounted line carries null here, which keeps it apart from a line counted as zero.
      d.push_back(
          {"cantidad_observada", PROBAR(cantidad_o_nulo(f.celda("cantidad_observada_base"), unidad ? *unidad : ""))});
      lista.push_back(V::dict(std::move(d)));
    }
    return V::lista(std::move(lista));
  });
}

Res<ValorRespuesta> planilla_conteo(const std::filesystem::path& ruta, const ValorPy& id_sesion,
                                    std::optional<int64_t> id_usuario) {
  id_usuario = usuario_dado(id_usuario);
  // Refused here without a log entry; the warning in leer_planilla_conteo is for requests that
  // reach the database.
  if (!id_usuario) return falla(ErrorNegocio::Valor("Falta el usuario que consulta el conteo"));
  return leer_planilla_conteo(ruta, PROBAR(id_ruta_a_entero(id_sesion)), id_usuario);
}

// Lists the newest sessions with their line totals. The inner selection joins usuarios too, so its
// LIMIT is not spent on sessions that the outer join would drop. The reviewer comes through a LEFT
// JOIN because a count not yet reviewed has none. `superadas` counts observations that were never
// applied and that a pending or approved count overtakes. The ORDER BY is repeated outside, since
// SQL does not promise that a join keeps the order of its subquery.
Res<std::vector<FilaPy>> bandeja_conteos(const std::filesystem::path& ruta) {
  // The sessions are chosen first, by their ids alone, and only their
  // lines are counted: the tray costs the same however many counts are
  // stored.
  static const std::string sql =
      "SELECT s.id AS id_sesion, s.estado, s.nota, s.fecha_apertura, s.fecha_cierre, s.fecha_revision, "
      "uc.nombre AS conto, ur.nombre AS reviso, "
      "(SELECT COUNT(*) FROM conteos_linea l WHERE l.id_sesion = s.id) AS total, "
      "(SELECT COUNT(l.cantidad_observada_base) FROM conteos_linea l WHERE l.id_sesion = s.id) AS contadas, "
      "(SELECT COUNT(*) FROM conteos_linea l WHERE l.id_sesion = s.id AND l.cantidad_observada_base IS NOT NULL "
      "AND l.stock_al_aplicar_base IS NULL AND " +
      sql_superada("'pendiente_revision', 'aprobada'") +
      ") AS superadas "
      "FROM (SELECT cs.id FROM conteos_sesion cs JOIN usuarios u ON u.id = cs.id_usuario_conteo "
      "ORDER BY cs.fecha_apertura DESC, cs.id DESC LIMIT ?) elegidas JOIN conteos_sesion s ON s.id = elegidas.id "
      "JOIN usuarios uc ON uc.id = s.id_usuario_conteo LEFT JOIN usuarios ur ON ur.id = s.id_usuario_revision "
      "ORDER BY s.fecha_apertura DESC, s.id DESC";
  // At most the 100 most recently opened sessions are returned.
  return en_sesion(ruta, [&](ConexionBd& s) { return leer_filas(s.conexion, sql, {ValorSql::entero(100)}); });
}

// Reads the header and then the lines, leaving quantities in base units for detalle_conteo to
// convert. `superada` and `resultado` may seem to disagree: a line applied earlier and overtaken
// since has superada true and resultado 'aplicada'. movimientos_posteriores uses >=, so a movement
// in the same second as the count is included, and it is 0 for a line without a count time.
Res<DetalleLeido> leer_detalle_conteo(const std::filesystem::path& ruta, int64_t id_sesion) {
  static const std::string sql_lineas =
      "SELECT l.id AS id_linea, i.nombre AS ingrediente, i.unidad_medida, "
      "costo_unitario(i.costo_valor, i.costo_por_base, i.unidad_medida) AS costo_promedio, l.stock_teorico_base, "
      "l.cantidad_observada_base, l.fecha_conteo, l.cantidad_aprobada_base, l.nota_revision, l.que_paso, "
      "l.motivo_ajuste, l.id_superada_por, l.id_movimiento, l.stock_al_aplicar_base, " +
      sql_superada("'pendiente_revision', 'aprobada'") + " AS superada, " + sql_resultado_linea() +
      " AS resultado, i.stock_base AS stock_vigente_base, "
      "CASE WHEN l.fecha_conteo IS NULL THEN 0 ELSE (SELECT COUNT(*) FROM movimientos_inventario m "
      "WHERE m.id_ingrediente = l.id_ingrediente AND m.fecha >= l.fecha_conteo) END AS movimientos_posteriores "
      "FROM conteos_linea l JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id_sesion = ? "
      "ORDER BY i.nombre COLLATE NOCASE";
  return en_sesion(ruta, [&](ConexionBd& s) -> Res<DetalleLeido> {
    auto cabecera = PROBAR(leer_una_fila(
        s.conexion,
        "SELECT s.id AS id_sesion, s.estado, s.nota, s.fecha_apertura, s.fecha_cierre, s.fecha_revision, "
        "uc.nombre AS conto, ur.nombre AS reviso FROM conteos_sesion s JOIN usuarios uc ON uc.id = "
        "s.id_usuario_conteo LEFT JOIN usuarios ur ON ur.id = s.id_usuario_revision WHERE s.id = ?",
        {ValorSql::entero(id_sesion)}));
    // A count with no lines is still a valid answer; only a missing header is an error, so it is
    // tested before the lines are read.
    if (!cabecera) return falla(ErrorNegocio::Valor("El conteo " + std::to_string(id_sesion) + " no existe"));
    DetalleLeido r{std::move(*cabecera), {}};
    r.lineas = PROBAR(leer_filas(s.conexion, sql_lineas, {ValorSql::entero(id_sesion)}));
    return r;
  });
}

// Shapes the rows for the reviewer. Columns pass through by name, except for the base quantities,
// which are replaced by values in the ingredient's unit, and the cost, whose key is left out
// altogether when hidden.
Res<ValorRespuesta> detalle_conteo(const std::filesystem::path& ruta, const ValorPy& id_sesion, bool ocultar_costos) {
  const int64_t id = PROBAR(id_ruta_a_entero(id_sesion));
  DetalleLeido leido = PROBAR(leer_detalle_conteo(ruta, id));
  // The base columns dropped from the output. A new base quantity added to the query has to be
  // listed here too, or it would go out raw next to the converted ones.
  static constexpr std::string_view kBases[] = {"stock_teorico_base", "cantidad_observada_base",
                                                "cantidad_aprobada_base", "stock_al_aplicar_base",
                                                "stock_vigente_base"};
  V::Lista lineas;
  lineas.reserve(leido.lineas.size());
  int64_t contadas = 0;
  for (FilaPy& f : leido.lineas) {
    const std::string* u = f.celda("unidad_medida").si_texto();
    const std::string unidad = u ? *u : std::string();
    V::Dict d;
    // The cells are only read in this loop; the same row is consulted again below for the
    // converted values.
    for (auto& [nombre, celda] : f.entradas) {
      if (nombre == "costo_promedio" && ocultar_costos) continue;
      if (std::find(std::begin(kBases), std::end(kBases), nombre) != std::end(kBases)) continue;
      // SQLite returns the EXISTS as an integer, so it is turned into a real boolean for the
      // answer.
      if (nombre == "superada")
        d.push_back({nombre, V::booleano(celda_verdadera(celda))});
      else
        d.push_back({nombre, valor_sql_a_py(celda)});
    }
    const int64_t* observada = f.celda("cantidad_observada_base").si_entero();
    const int64_t* teorico = f.celda("stock_teorico_base").si_entero();
    // Observed minus theoretical, so a shortage is negative: 800 counted against 1000 gives -200
    // in base units before conversion. The approved quantity plays no part, and the value stays
    // null unless both figures are integers.
    V desvio = V::nulo();
    if (observada && teorico) {
      // Both are stored integers; their difference may not fit 64 bits.
      desvio = PROBAR(inventario::valor_en_unidad(unidad, puro::Entero(*observada) - puro::Entero(*teorico)));
    }
    d.push_back({"desvio", std::move(desvio)});
    d.push_back({"stock_teorico", PROBAR(cantidad_o_nulo(f.celda("stock_teorico_base"), unidad))});
    d.push_back({"cantidad_observada", PROBAR(cantidad_o_nulo(f.celda("cantidad_observada_base"), unidad))});
    d.push_back({"cantidad_aprobada", PROBAR(cantidad_o_nulo(f.celda("cantidad_aprobada_base"), unidad))});
    d.push_back({"stock_al_aplicar", PROBAR(cantidad_o_nulo(f.celda("stock_al_aplicar_base"), unidad))});
    d.push_back({"stock_vigente", PROBAR(cantidad_o_nulo(f.celda("stock_vigente_base"), unidad))});
    const std::string* resultado = f.celda("resultado").si_texto();
    // A result that is not text is passed as an empty string, which has no reason and gives null.
    d.push_back({"motivo", motivo_de_resultado(resultado ? *resultado : "")});
    // Counts every cell that is not null, integer or not, to agree with the COUNT of the column
    // used when closing and in the tray.
    if (observada || f.celda("cantidad_observada_base").tipo() != ValorSql::Tipo::Null) ++contadas;
    lineas.push_back(V::dict(std::move(d)));
  }
  V::Dict r = proyectar_fila(
      {"id_sesion", "estado", "nota", "fecha_apertura", "fecha_cierre", "fecha_revision", "conto", "reviso"},
      leido.sesion);
  // Taken before the list is moved into the answer, since its size cannot be relied on afterwards.
  const int64_t total = static_cast<int64_t>(lineas.size());
  r.push_back({"lineas", V::lista(std::move(lineas))});
  r.push_back({"total", V::entero(total)});
  r.push_back({"contadas", V::entero(contadas)});
  return V::dict(std::move(r));
}

}  // namespace nucleo::conteos
