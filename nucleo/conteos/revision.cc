/*
 * Applies the verdict on a count: a guarded UPDATE takes the session out of pendiente_revision,
 * and an approval then writes the corrections, fills the other approved quantities, turns
 * differences into stock movements and retires pending counts left with nothing to say.
 * revisar_conteo validates, revisar_sesion_conteo supplies the connection and aplicar_revision
 * does the work on it. Each step reads what the earlier ones wrote, so their order matters. An
 * error can come after rows have changed, so the commit has to depend on the result. Ids of lines
 * that lowered the stock travel out in a list for the loss checks.
 */
#include "nucleo/conteos/revision.h"

#include <utility>

#include "nucleo/cantidades.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/conteos/sesiones.h"
#include "nucleo/diferencia_conteo.h"
#include "nucleo/filas.h"
#include "nucleo/inventario/movimientos.h"
#include "nucleo/py.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/registros.h"
#include "puro/pytexto.h"

namespace nucleo::conteos {

namespace {

using puro::Entero;
using puro::falla;
using puro::ValorPy;
using V = ValorRespuesta;

std::string texto_id(int64_t id) { return std::to_string(id); }

// The wording of a review the guarded UPDATE refused.
Res<puro::Nada> explicar_revision_imposible(Conexion& c, int64_t id_sesion, int64_t id_revisor,
                                            const std::optional<std::string>& rol) {
  // Reads the session again on the same connection, after the UPDATE changed no row. Every path
  // below ends in an error, so the caller never gets a success from here.
  auto fila = PROBAR(leer_una_fila(c, "SELECT estado, id_usuario_conteo FROM conteos_sesion WHERE id = ?",
                                   {ValorSql::entero(id_sesion)}));
  if (!fila) return falla(ErrorNegocio::Valor("El conteo " + texto_id(id_sesion) + " no existe"));
  const std::string* estado = fila->celda("estado").si_texto();
  // A state that is not text becomes an empty string and falls through to the last message.
  const std::string e = estado ? *estado : std::string();
  const int64_t* contador = fila->celda("id_usuario_conteo").si_entero();
  // Mirrors the role condition of the UPDATE: only "gerencia" is kept from reviewing its own
  // count, and that is the reason only while the count is still pending. On a count already
  // approved, the same person gets the "ya fue revisado" message instead.
  if (rol && *rol == "gerencia" && e == "pendiente_revision" && contador && *contador == id_revisor)
    return falla(ErrorNegocio::Valor("Este conteo lo hiciste vos: lo revisa otra persona"));
  if (e == "en_curso") return falla(ErrorNegocio::Valor("Este conteo todavía no fue enviado a revisión"));
  if (e == "desplazada")
    return falla(ErrorNegocio::Valor("Este conteo quedó desplazado por una observación posterior aprobada"));
  // What remains is a count already approved or rejected, for instance by another review that took
  // the lock first.
  return falla(ErrorNegocio::Valor("Este conteo ya fue revisado"));
}

// Runs without a connection, so bad arguments are refused before any lock is taken. The decision
// must match one of the two words exactly, and it is judged before the reviewer.
Res<puro::Nada> comprobar_decision_y_revisor(std::string_view decision, std::optional<int64_t> id_revisor) {
  if (decision != "aprobar" && decision != "rechazar")
    return falla(ErrorNegocio::Valor("La decisión tiene que ser 'aprobar' o 'rechazar'"));
  if (!usuario_dado(id_revisor)) return falla(ErrorNegocio::Valor("Falta el usuario que revisa"));
  return puro::Nada{};
}

// One correction written on its line.
Res<puro::Nada> corregir(Conexion& c, int64_t id_sesion, const ValorPy& correccion) {
  const ValorPy* id_dado = py::obtener(correccion, "id_linea");
  const ValorPy* cantidad = py::obtener(correccion, "cantidad");
  // A missing key and an explicit None are refused alike; a quantity of zero is not None and goes
  // on to the conversion.
  if (!correccion.como_dict() || !id_dado || !cantidad || id_dado->es(ValorPy::Tipo::None) ||
      cantidad->es(ValorPy::Tipo::None))
    return falla(ErrorNegocio::Valor("Cada corrección necesita `id_linea` y `cantidad`"));
  const int64_t id_linea = PROBAR(py::int_de_valor_i64(*id_dado));
  // Only approved later counts make `desplazada` true here. With a later count still pending, the
  // correction is stored, but the query that applies lines leaves this one out and it is reported
  // as "espera_posterior".
  static const std::string sql_linea =
      "SELECT l.id_sesion, l.cantidad_observada_base, i.unidad_medida, " + sql_superada("'aprobada'") +
      " AS desplazada FROM conteos_linea l JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id = ?";
  auto filas = PROBAR(leer_cacheada(c, sql_linea, {ValorSql::entero(id_linea)}, 1));
  const int64_t* sesion = filas.empty() ? nullptr : filas.front().celda("id_sesion").si_entero();
  // An id that does not exist and a line of another session get the same answer. Without the
  // comparison, a review could rewrite lines of a count it does not cover.
  if (!sesion || *sesion != id_sesion)
    return falla(ErrorNegocio::Valor("La línea " + texto_id(id_linea) + " no pertenece al conteo " +
                                     texto_id(id_sesion)));
  const FilaPy& f = filas.front();
  const std::string* unidad = f.celda("unidad_medida").si_texto();
  // The quantity arrives in the ingredient's unit and is stored in base units, so the unit has to
  // be read with the line before converting.
  auto base = cantidad_a_base_por_nombre(*cantidad, unidad ? *unidad : std::string(),
                                         OpcionesCantidad{"La cantidad aprobada", false, true});
  if (!base) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(base).error()));
  // Null means nobody counted the line, which differs from a counted zero: a zero observation can
  // be corrected, a null one cannot.
  if (f.celda("cantidad_observada_base").tipo() == ValorSql::Tipo::Null)
    return falla(ErrorNegocio::Valor(
        "No se puede aprobar una cantidad sobre una línea que nadie contó: eso es un ajuste administrativo, no un "
        "conteo"));
  if (celda_verdadera(f.celda("desplazada")))
    return falla(ErrorNegocio::Valor(
        "Esa observación fue desplazada por un conteo posterior del mismo ingrediente y ya no se reconcilia"));
  ValorSql nota = ValorSql::nulo();
  // A falsy note, such as None or an empty text, is stored as NULL. Anything else is turned into
  // text and cut to its first 200 characters.
  if (const ValorPy* n = py::obtener(correccion, "nota"); n && py::es_verdadero(*n)) {
    std::string texto(puro::pytexto::prefijo_caracteres(py::texto_de_valor(*n), 200));
    if (!texto.empty()) nota = ValorSql::texto(std::move(texto));
  }
  // Both columns are overwritten each time, so when two corrections name the same line the last
  // one wins, and its missing note erases the earlier one.
  PROBAR(ejecutar_cacheada(c, "UPDATE conteos_linea SET cantidad_aprobada_base = ?, nota_revision = ? WHERE id = ?",
                           {ValorSql::entero(*base), std::move(nota), ValorSql::entero(id_linea)}));
  return puro::Nada{};
}

}  // namespace

// The quantities are in base units and are worded in the ingredient's unit. With teorico 1000,
// observado 800, aprobado 800 and cambio -200, only the first part is written; with cambio -150
// the closing part is added, since 800 - 1000 is not -150.
Res<std::string> nota_movimiento_conteo(int64_t id_sesion, int64_t teorico, int64_t observado, int64_t aprobado,
                                        const Entero& cambio, std::string_view unidad) {
  std::string r = "Conteo #" + texto_id(id_sesion) + ": estimado " + PROBAR(cantidad_base_con_unidad(teorico, unidad)) +
                  ", observado " + PROBAR(cantidad_base_con_unidad(observado, unidad));
  if (aprobado != observado) r += "; el admin aprobó " + PROBAR(cantidad_base_con_unidad(aprobado, unidad));
  // The subtraction is done in Entero because the difference of two 64-bit values may not fit in
  // 64 bits.
  if (cambio != Entero(aprobado) - Entero(teorico)) {
    auto texto = cantidad_con_unidad_texto(cambio, unidad);
    if (!texto) return falla(cantidades_plata::error_cantidad_a_negocio(std::move(texto).error()));
    // Only the plus sign is added by hand, for a rise; a fall relies on the text of the number
    // itself.
    r += "; se aplican " + std::string(cambio > 0 ? "+" : "") + *texto +
         ": el resto ya lo reconcilió otro conteo del mismo ingrediente";
  }
  return r;
}

// The reason given on the line outweighs the sign, so a fall explained as "otro" is still an
// "ajuste". A change of zero would come out as "merma", but aplicar_revision asks only when the
// change is not zero.
std::string_view tipo_movimiento_conteo(const std::optional<std::string>& que_paso, const Entero& cambio) {
  if (que_paso && (*que_paso == "otro" || *que_paso == "correccion_conteo")) return "ajuste";
  return cambio > 0 ? "ajuste" : "merma";
}

Res<ValorRespuesta> aplicar_revision(ConexionBd& sesion, int64_t id_sesion, std::optional<int64_t> id_revisor,
                                     std::string_view decision, std::span<const ValorPy> correcciones,
                                     const std::optional<std::string>& rol, std::vector<int64_t>& lista_mermas) {
  // Has to come before the dereference of id_revisor just below. It is repeated here for callers
  // that do not come through revisar_conteo.
  PROBAR(comprobar_decision_y_revisor(decision, id_revisor));
  const int64_t revisor = *id_revisor;
  const bool aprobar = decision == "aprobar";
  Conexion* c = PROBAR(iniciar_escritura(sesion));
  const ValorSql rol_sql = rol ? ValorSql::texto(*rol) : ValorSql::nulo();
  // The state test inside the UPDATE lets one review through: a second one finds the session no
  // longer pending and changes no row. The role needs its own IS NULL test because NULL !=
  // 'gerencia' is NULL in SQL, and a caller without a role would otherwise be refused on a count
  // of their own. The role and the reviewer are each bound twice, once per placeholder.
  const Ejecutada cambio = PROBAR(ejecutar_cacheada(
      *c,
      "UPDATE conteos_sesion SET estado = ?, id_usuario_revision = ?, fecha_revision = CURRENT_TIMESTAMP "
      "WHERE id = ? AND estado = 'pendiente_revision' AND (? IS NULL OR ? != 'gerencia' OR id_usuario_conteo != ?)",
      {ValorSql::texto(aprobar ? "aprobada" : "rechazada"), ValorSql::entero(revisor), ValorSql::entero(id_sesion),
       rol_sql, rol_sql, ValorSql::entero(revisor)}));
  if (cambio.cambiadas == 0) {
    // PROBAR returns the explained error from here; the internal error after it is reached only if
    // the explanation were to succeed.
    PROBAR(explicar_revision_imposible(*c, id_sesion, revisor, rol));
    return falla(ErrorNegocio::Interno("la revisión no se explicó"));
  }
  // The rejection is complete with the state change. This answer carries four keys; the approval
  // adds the superseded, waiting and unapplied lines.
  if (!aprobar)
    return V::dict({{"id_sesion", V::entero(id_sesion)},
                    {"estado", V::texto("rechazada")},
                    {"lineas_aplicadas", V::entero(0)},
                    {"movimientos", V::entero(0)}});

  // Corrections go before the default below, which fills only empty approved quantities and so
  // leaves these alone. The first one that fails ends the review with an error, although the
  // session row already says "aprobada" in this transaction.
  for (const ValorPy& correccion : correcciones) PROBAR(corregir(*c, id_sesion, correccion));

  // Lines without a correction are approved as observed. Those with a later observation, pending
  // or approved, keep a null approved quantity and therefore stay out of the next query. The alias
  // l is required by the fragment from sql_superada.
  static const std::string sql_por_defecto =
      "UPDATE conteos_linea AS l SET cantidad_aprobada_base = l.cantidad_observada_base WHERE l.id_sesion = ? "
      "AND l.cantidad_observada_base IS NOT NULL AND l.cantidad_aprobada_base IS NULL AND NOT " +
      sql_superada("'pendiente_revision', 'aprobada'");
  PROBAR(ejecutar_cacheada(*c, sql_por_defecto, {ValorSql::entero(id_sesion)}));

  // What count movements of the ingredient made after the observation
  // already reconciled: after the version the user saw on an adjustment
  // line, after the count time on any other.
  static const std::string sql_a_aplicar =
      "SELECT l.id AS id_linea, l.id_ingrediente, l.cantidad_observada_base, l.stock_teorico_base, "
      "l.cantidad_aprobada_base, i.stock_base AS stock_vigente_base, i.unidad_medida, l.que_paso, "
      "COALESCE((SELECT SUM(m.cantidad_base) FROM movimientos_inventario m WHERE m.id_ingrediente = l.id_ingrediente "
      "AND m.id IN (SELECT cl.id_movimiento FROM conteos_linea cl WHERE cl.id_ingrediente = l.id_ingrediente "
      "AND cl.id_movimiento IS NOT NULL) AND CASE WHEN l.version_visto IS NOT NULL THEN m.id > l.version_visto "
      "ELSE m.fecha > l.fecha_conteo END), 0) AS reconciliado_despues "
      "FROM conteos_linea l JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id_sesion = ? "
      "AND l.cantidad_observada_base IS NOT NULL AND l.cantidad_aprobada_base IS NOT NULL AND NOT " +
      sql_superada("'pendiente_revision', 'aprobada'");
  // The whole list is read before the first movement is written, so the sums and stocks in it do
  // not include what this review is about to add.
  const std::vector<FilaPy> a_aplicar = PROBAR(leer_filas(*c, sql_a_aplicar, {ValorSql::entero(id_sesion)}));
  int64_t movimientos = 0;
  for (const FilaPy& f : a_aplicar) {
    const int64_t* aprobada = f.celda("cantidad_aprobada_base").si_entero();
    const int64_t* teorico = f.celda("stock_teorico_base").si_entero();
    // A line without an integer theoretical stock has no difference to compute. It gets no
    // movement and no stock_al_aplicar_base, so the query for unapplied lines picks it up.
    if (!aprobada || !teorico) continue;
    const int64_t id_linea = *f.celda("id_linea").si_entero();
    const int64_t id_ingrediente = *f.celda("id_ingrediente").si_entero();
    const int64_t* observada = f.celda("cantidad_observada_base").si_entero();
    const int64_t* reconciliado = f.celda("reconciliado_despues").si_entero();
    const int64_t* vigente = f.celda("stock_vigente_base").si_entero();
    const std::string* unidad = f.celda("unidad_medida").si_texto();
    const std::string* que_paso = f.celda("que_paso").si_texto();
    // The change is measured against the stock seen when counting, not the current one, so sales
    // made since then stay in effect. With approved 800, theoretical 1000 and -150 already
    // reconciled by another count, it is 800 - (1000 - 150) = -50.
    const Entero delta = Entero(*aprobada) - (Entero(*teorico) + Entero(reconciliado ? *reconciliado : 0));
    ValorSql id_movimiento = ValorSql::nulo();
    // A zero difference writes no movement, yet the line is still marked as applied below, with a
    // null id_movimiento.
    if (delta != 0) {
      const std::string u = unidad ? *unidad : std::string();
      const std::string nota = PROBAR(
          nota_movimiento_conteo(id_sesion, *teorico, observada ? *observada : 0, *aprobada, delta, u));
      const std::optional<std::string> qp = que_paso ? std::optional<std::string>(*que_paso) : std::nullopt;
      const inventario::ParYStock leido{std::nullopt, vigente ? std::optional<int64_t>(*vigente) : std::nullopt};
      // Goes through the same session, so the movement belongs to the transaction that changed the
      // count's state.
      id_movimiento = ValorSql::entero(PROBAR(inventario::registrar_movimiento_leido(
          sesion, leido, id_ingrediente, delta, tipo_movimiento_conteo(qp, delta), id_sesion, "conteos_sesion",
          nota)));
      // The sign decides, not the movement type: a fall recorded as "ajuste" is handed over for
      // the loss check too.
      if (delta < 0) lista_mermas.push_back(id_linea);
      ++movimientos;
    }
    // Stores the stock from before the movement. A non-null value here is what sql_resultado_linea
    // reads as 'aplicada', and id_movimiento is how later reviews recognise this movement as
    // already reconciled.
    PROBAR(ejecutar_cacheada(*c, "UPDATE conteos_linea SET stock_al_aplicar_base = ?, id_movimiento = ? WHERE id = ?",
                             {f.celda("stock_vigente_base"), std::move(id_movimiento), ValorSql::entero(id_linea)}));
  }

  // Runs after the loop, because a null stock_al_aplicar_base marks the counted lines that the
  // loop left out.
  static const std::string sql_no_aplicadas =
      "SELECT i.nombre AS ingrediente, " + sql_resultado_linea() +
      " AS resultado FROM conteos_linea l JOIN ingredientes i ON i.id = l.id_ingrediente WHERE l.id_sesion = ? "
      "AND l.cantidad_observada_base IS NOT NULL AND l.stock_al_aplicar_base IS NULL ORDER BY i.nombre COLLATE NOCASE";
  const std::vector<FilaPy> sin_aplicar = PROBAR(leer_filas(*c, sql_no_aplicadas, {ValorSql::entero(id_sesion)}));
  int64_t superadas = 0, en_espera = 0;
  V::Lista no_aplicadas;
  for (const FilaPy& f : sin_aplicar) {
    const std::string* r = f.celda("resultado").si_texto();
    const std::string resultado = r ? *r : std::string();
    // Any other result is listed without being added to either total.
    if (resultado == "espera_posterior") ++en_espera;
    if (resultado == "desplazada") ++superadas;
    no_aplicadas.push_back(V::dict({{"ingrediente", valor_sql_a_py(f.celda("ingrediente"))},
                                    {"resultado", V::texto(resultado)},
                                    {"motivo", motivo_de_resultado(resultado)}}));
  }

  // Covers every pending session, not just those sharing this reviewer or counter, and needs this
  // session to be 'aprobada' already. A pending count of rice and oil stays pending if only its
  // rice was overtaken, and is retired once both were. The first EXISTS keeps out sessions with no
  // counted line, for which the NOT EXISTS would hold trivially.
  static const std::string sql_desplazar =
      "UPDATE conteos_sesion AS s SET estado = 'desplazada', fecha_revision = CURRENT_TIMESTAMP "
      "WHERE s.estado = 'pendiente_revision' AND EXISTS (SELECT 1 FROM conteos_linea l WHERE l.id_sesion = s.id "
      "AND l.cantidad_observada_base IS NOT NULL) AND NOT EXISTS (SELECT 1 FROM conteos_linea l "
      "WHERE l.id_sesion = s.id AND l.cantidad_observada_base IS NOT NULL AND NOT " +
      sql_superada("'aprobada'") + ")";
  PROBAR(ejecutar_cacheada(*c, sql_desplazar, {}));

  return V::dict({{"id_sesion", V::entero(id_sesion)},
                  {"estado", V::texto("aprobada")},
                  {"lineas_aplicadas", V::entero(static_cast<int64_t>(a_aplicar.size()))},
                  {"movimientos", V::entero(movimientos)},
                  {"lineas_superadas", V::entero(superadas)},
                  {"lineas_en_espera", V::entero(en_espera)},
                  {"no_aplicadas", V::lista(std::move(no_aplicadas))}});
}

Res<ValorRespuesta> revisar_sesion_conteo(const std::filesystem::path& ruta, int64_t id_sesion,
                                          std::optional<int64_t> id_revisor, std::string_view decision,
                                          std::span<const ValorPy> correcciones,
                                          const std::optional<std::string>& rol, std::vector<int64_t>& lista_mermas) {
  // aplicar_revision adds ids while it works and may still fail on a later line, so they are
  // gathered here and the caller's list stays untouched on an error.
  std::vector<int64_t> mermas;
  auto r = en_sesion(ruta, [&](ConexionBd& s) {
    return aplicar_revision(s, id_sesion, id_revisor, decision, correcciones, rol, mermas);
  });
  if (r) lista_mermas.insert(lista_mermas.end(), mermas.begin(), mermas.end());
  return r;
}

void revisar_mermas_aplicadas(const std::filesystem::path& ruta, std::span<const int64_t> ids_linea) {
  // A check that fails neither stops the following ones nor alters the review, which is already
  // stored.
  for (int64_t id : ids_linea) (void)diferencia_conteo::revisar_faltante_de_linea(ruta, id);
}

Res<ValorRespuesta> revisar_conteo(const std::filesystem::path& ruta, const ValorPy& id_sesion,
                                   std::optional<int64_t> id_revisor, std::string_view decision,
                                   std::span<const ValorPy> correcciones, const std::optional<std::string>& rol) {
  // Checked ahead of the id, so a wrong decision is reported even when the id is malformed too.
  PROBAR(comprobar_decision_y_revisor(decision, id_revisor));
  const int64_t id = PROBAR(id_ruta_a_entero(id_sesion));
  std::vector<int64_t> mermas;
  ValorRespuesta r = PROBAR(revisar_sesion_conteo(ruta, id, id_revisor, decision, correcciones, rol, mermas));
  revisar_mermas_aplicadas(ruta, mermas);
  return r;
}

}  // namespace nucleo::conteos
