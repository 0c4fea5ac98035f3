/*
 * Turns database rows into the kitchen's tickets and ready-dish lists, and moves order lines
 * between kitchen states. A state change reads the line, refuses what is not allowed, updates
 * under a guard on the state it read, and then brings the ready dishes, rush requests and session
 * into line with it. The listings open the database by path, while the writing steps share the
 * caller's open session and contain no commit, so after an error the caller has to roll back. In
 * counter mode ("mostrador") a finished dish is recorded as delivered at once; otherwise it waits
 * to be handed over.
 */
#include "caja/mesas/cocina.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "caja/db/cocina.h"
#include "caja/mesas/pendientes.h"
#include "caja/mesas/titulos.h"
#include "caja/mesas/ultima_accion.h"
#include "caja/py.h"
#include "caja/py/filas.h"
#include "caja/py/respuesta.h"
#include "caja/py/sentencias.h"

namespace caja::mesas::cocina {

using nucleo::ErrorNegocio;
using nucleo::FilaPy;
using nucleo::ValorRespuesta;
using nucleo::ValorSql;
using py::entero_o_nulo;
using py::texto_o_nulo;

namespace {

const ValorSql kTerminado = ValorSql::texto("terminado");
const ValorSql kCancelado = ValorSql::texto("cancelado");

// A sum of base units read with the row; anything but an integer counts as 0.
int64_t suma(const FilaPy& f, std::string_view columna) {
  const int64_t* n = f.celda(columna).si_entero();
  return n ? *n : 0;
}

// Takes 128 bits so that callers can add and subtract 64-bit sums without overflow before the
// range is checked here. A negative amount becomes 0, and one beyond 64 bits is an internal error.
Res<ValorRespuesta> en_unidad(puro::i128 base, std::string_view unidad) {
  base = std::max<puro::i128>(base, 0);
  if (base > std::numeric_limits<int64_t>::max())
    return puro::falla(ErrorNegocio::Interno("OverflowError: la cantidad no entra en 64 bits"));
  return ValorRespuesta::calculado(PROBAR(py::cantidad_base_en_unidad(static_cast<int64_t>(base), unidad)));
}

// Appends without looking for an existing key, so each key has to be put once per dict.
void poner(ValorRespuesta::Dict& d, const char* clave, ValorRespuesta v) { d.push_back({clave, std::move(v)}); }

ValorRespuesta celda(const FilaPy& f, std::string_view columna) {
  return py::celda_a_valor_respuesta(f.celda(columna));
}

ValorRespuesta minutos(const FilaPy& f, std::string_view columna) {
  const ValorSql& m = f.celda(columna);
  return m.tipo() == ValorSql::Tipo::Null ? ValorRespuesta::entero(int64_t{0}) : py::celda_a_valor_respuesta(m);
}

bool es_mia(const FilaPy& f, std::optional<int64_t> id_usuario) {
  return id_usuario && f.celda("id_usuario") == ValorSql::entero(*id_usuario);
}

// Builds one ticket line. The quantity shown is the row's own "cantidad" unless the line is live
// and has a nonzero av or re; in that case it is worked out again in base units and converted to
// the unit of sale.
Res<ValorRespuesta> linea_de_cocina(const FilaPy& f) {
  const bool cancelada = f.celda("estado_linea") == kCancelado;
  const int64_t av = suma(f, "av"), re = suma(f, "re"), cu = suma(f, "cu"), nr = suma(f, "nr");
  ValorRespuesta cantidad = celda(f, "cantidad");
  ValorRespuesta avisado = ValorRespuesta::entero(int64_t{0});
  bool agotada = false;
  if (!cancelada && (av != 0 || re != 0)) {
    const std::string unidad = py::celda_a_str(f.celda("vendido_por"));
    // With cantidad_base 3000, av 1000 and the other sums 0, d is 2000 and "avisado" is worked out
    // from 1000. The first operand is widened so that the whole expression runs in 128 bits.
    const puro::i128 d = puro::i128(suma(f, "cantidad_base")) + cu - av - re;
    cantidad = PROBAR(en_unidad(d, unidad));
    avisado = PROBAR(en_unidad(puro::i128(av) - cu - nr, unidad));
    // Tested on d itself, before en_unidad raises negatives to 0: a base of 2000 with av 1500 and
    // re 500 leaves 0, so the line counts as used up.
    agotada = d < 1;
  }
  const ValorSql& comensal = f.celda("comensal");
  // Built entry by entry: an initializer list would copy every key and value.
  ValorRespuesta::Dict d;
  d.reserve(16);
  poner(d, "id_detalle", celda(f, "id_detalle"));
  poner(
      d, "comensal",
      nucleo::celda_verdadera(comensal) ? py::celda_a_valor_respuesta(comensal) : ValorRespuesta::texto("Sin asignar"));
  poner(d, "producto", celda(f, "producto"));
  poner(d, "cantidad", std::move(cantidad));
  poner(d, "notas", celda(f, "notas"));
  poner(d, "estado", celda(f, "estado_linea"));
  poner(d, "pagada", ValorRespuesta::booleano(f.celda("estado_pago") == ValorSql::texto("pagado")));
  poner(d, "unidad", celda(f, "vendido_por"));
  poner(d, "avisado", std::move(avisado));
  poner(d, "agotada", ValorRespuesta::booleano(agotada));
  poner(d, "modo_preparacion", celda(f, "modo_preparacion"));
  poner(d, "id_estacion", celda(f, "id_estacion"));
  poner(d, "minutos", minutos(f, "minutos_transcurridos"));
  // Null for a line that is not cancelled, which keeps "does not apply" apart from a suggestion of
  // false.
  poner(d, "gasto_insumo_sugerido",
        cancelada ? ValorRespuesta::booleano(sugerir_gasto_insumo(f)) : ValorRespuesta::nulo());
  poner(d, "cancelado_en", cancelada ? celda(f, "fecha_cancela") : ValorRespuesta::nulo());
  poner(d, "apurado", ValorRespuesta::booleano(nucleo::celda_verdadera(f.celda("apurado"))));
  return ValorRespuesta::dict(std::move(d));
}

// The header of a ticket, taken from one row of the session. It puts nine entries and reserves
// ten, because comandas_de_cocina appends "lineas" afterwards.
ValorRespuesta::Dict comanda(const FilaPy& f, std::optional<int64_t> id_usuario) {
  ValorRespuesta::Dict d;
  d.reserve(10);
  poner(d, "id_sesion", celda(f, "id_sesion"));
  poner(d, "mesa", celda(f, "mesa"));
  poner(d, "tipo", celda(f, "tipo"));
  poner(d, "numero_cuenta", celda(f, "numero_cuenta"));
  poner(d, "id_usuario", celda(f, "id_usuario"));
  poner(d, "responsable", celda(f, "responsable"));
  poner(d, "mia", ValorRespuesta::booleano(es_mia(f, id_usuario)));
  poner(d, "etiqueta", ValorRespuesta::texto(titulo_de_sesion(f)));
  poner(d, "canal", celda(f, "canal"));
  return d;
}

// Reads the two columns that rechazo_de_estado and mensaje_linea_cambio look at; a line that does
// not exist gives an empty optional, not an error.
Res<std::optional<FilaPy>> leer_linea(const nucleo::Conexion& c, int64_t id_detalle) {
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  return py::consultar_una_fila(c, "SELECT estado_linea, estado_pago FROM detalle_pedido WHERE id = ?", p);
}

// The ready dish of a line newly finished, unless one already waits or
// refunds and settlements left nothing to serve.
const std::string& sql_plato_en_mesa() {
  static const std::string sql =
      "INSERT INTO platos_listos (id_detalle) SELECT dp.id FROM detalle_pedido dp WHERE dp.id = ? AND NOT EXISTS "
      "(SELECT 1 FROM platos_listos pl WHERE pl.id_detalle = dp.id AND pl.estado = 'pendiente') AND " +
      sql_queda_por_cocinar();
  return sql;
}
// The counter variant: the dish is born delivered, with nacio_entregado = 1 so that undoing the
// line can find it later. Its parameters are the user, the role and then the line, whereas the
// table variant takes just the line.
const std::string& sql_plato_en_mostrador() {
  static const std::string sql =
      "INSERT INTO platos_listos (id_detalle, estado, nacio_entregado, fecha_resolucion, id_usuario_resuelve, "
      "rol_resuelve) SELECT dp.id, 'entregado', 1, CURRENT_TIMESTAMP, ?, ? FROM detalle_pedido dp WHERE dp.id = ? AND "
      "NOT EXISTS (SELECT 1 FROM platos_listos pl WHERE pl.id_detalle = dp.id AND pl.estado = 'pendiente') AND " +
      sql_queda_por_cocinar();
  return sql;
}

}  // namespace

// Decides in order of precedence. A suggestion given by the kitchen wins, even when it is false;
// next, a dish marked as not going to the kitchen suggests no expense; last comes the state before
// the cancellation, where being in preparation or finished means ingredients were already used.
bool sugerir_gasto_insumo(const FilaPy& fila) {
  const ValorSql& sugerencia = fila.celda("sugerencia_cocina_gasto");
  if (sugerencia.tipo() != ValorSql::Tipo::Null) return nucleo::celda_verdadera(sugerencia);
  // Searched by hand because a row may come without this column; in that case the decision falls
  // through to the previous state.
  const auto va =
      std::find_if(fila.entradas.begin(), fila.entradas.end(), [](const auto& e) { return e.first == "va_a_cocina"; });
  if (va != fila.entradas.end() && !nucleo::celda_verdadera(va->second)) return false;
  const ValorSql& previo = fila.celda("estado_previo_cancelacion");
  return previo == ValorSql::texto("en_preparacion") || previo == kTerminado;
}

// Groups the rows into one ticket per session, in the order in which sessions first appear. Rows
// of sessions 7, 9 and 7 give two tickets, the first with two lines. A line that cannot be
// converted fails the whole list.
Res<ValorRespuesta> comandas_de_cocina(const std::filesystem::path& ruta_bd, std::optional<int64_t> id_usuario) {
  const auto filas = PROBAR(db::lineas_para_cocina(ruta_bd));
  struct Grupo {
    ValorRespuesta::Dict comanda;
    ValorRespuesta::Lista lineas;
  };
  std::vector<Grupo> grupos;
  std::unordered_map<int64_t, size_t> por_sesion;
  for (const FilaPy& f : filas) {
    ValorRespuesta linea = PROBAR(linea_de_cocina(f));
    // The map stores positions and not pointers, since the vector moves its groups as it grows.
    // The current size is the position the new group takes when it is pushed on the next line.
    const auto [it, nueva] = por_sesion.try_emplace(py::fila_entero(f, "id_sesion"), grupos.size());
    if (nueva) grupos.push_back({comanda(f, id_usuario), {}});
    grupos[it->second].lineas.push_back(std::move(linea));
  }
  ValorRespuesta::Lista lista;
  lista.reserve(grupos.size());
  for (Grupo& g : grupos) {
    g.comanda.push_back({"lineas", ValorRespuesta::lista(std::move(g.lineas))});
    lista.push_back(ValorRespuesta::dict(std::move(g.comanda)));
  }
  return ValorRespuesta::lista(std::move(lista));
}

Res<ValorRespuesta> platos_listos_para_entregar(const std::filesystem::path& ruta_bd,
                                                std::optional<int64_t> id_usuario) {
  auto filas = PROBAR(db::platos_listos_pendientes(ruta_bd));
  ValorRespuesta::Lista lista;
  lista.reserve(filas.size());
  for (FilaPy& f : filas) {
    // The title and the ownership are read before the row is moved from and loses its channel
    // column below.
    const std::string etiqueta = titulo_de_sesion(f);
    const bool mia = es_mia(f, id_usuario);
    if (f.celda("minutos").tipo() == ValorSql::Tipo::Null) f.poner("minutos", ValorSql::entero(0));
    ValorRespuesta plato = py::fila_a_valor_respuesta(quitar_canal_del_titulo(std::move(f)));
    plato.si_dict()->push_back({"etiqueta", ValorRespuesta::texto(etiqueta)});
    plato.si_dict()->push_back({"mia", ValorRespuesta::booleano(mia)});
    lista.push_back(std::move(plato));
  }
  return ValorRespuesta::lista(std::move(lista));
}

Res<ValorRespuesta> avisos_agotado_recientes(const std::filesystem::path& ruta_bd, int64_t segundos) {
  // The age limit is passed as a modifier of SQLite's date functions: 90 becomes "-90 seconds".
  return db::avisos_agotado_vigentes(ruta_bd, "-" + std::to_string(segundos) + " seconds");
}

// Checks just the type and the spelling, before the database is touched. "cancelado" passes as a
// known state here; its refusal, with an explanation, is in rechazo_de_estado.
Res<ValorRespuesta> cambiar_estado_linea(const std::filesystem::path& ruta_bd, int64_t id_detalle,
                                         const puro::ValorPy& estado, std::optional<int64_t> id_usuario,
                                         const std::optional<std::string>& rol) {
  const std::string* texto = estado.como_str();
  if (!texto || (*texto != "pendiente" && *texto != "en_preparacion" && *texto != "terminado" && *texto != "cancelado"))
    return puro::falla(
        ErrorNegocio::Valor("Estado inválido. Permitidos: pendiente, en_preparacion, terminado, cancelado"));
  return db::poner_estado_linea(ruta_bd, id_detalle, *texto, id_usuario, rol);
}

// Gives the reason a line may not move to the state, or nothing if it may. It is asked before the
// update and again when the update changed no row, so that both paths give the same wording.
std::optional<std::string> rechazo_de_estado(const FilaPy& fila_linea, std::string_view estado) {
  if (estado == "cancelado")
    return "Cancelar no es un paso de cocina: la línea la cancela la caja, o el mozo propone la cancelación";
  if (fila_linea.celda("estado_linea") == kCancelado) return "La línea está cancelada";
  // A line charged before it was cooked can still be finished, but cannot go back to an earlier
  // state. The two updates in aplicar_estado_linea follow the same rule and must change together
  // with this one.
  if (fila_linea.celda("estado_pago") == ValorSql::texto("pagado") && estado != "terminado")
    return "La línea ya está pagada";
  return std::nullopt;
}

std::string mensaje_linea_cambio(const FilaPy& fila_linea) {
  return "La línea cambió mientras tanto (ahora está '" + py::celda_a_str(fila_linea.celda("estado_linea")) +
         "'). Actualizá la pantalla y volvé a intentar.";
}

Res<ValorRespuesta> aplicar_estado_linea(nucleo::ConexionBd& sesion, int64_t id_detalle, std::string_view estado,
                                         std::optional<int64_t> id_usuario, const std::optional<std::string>& rol,
                                         bool registrar_ultima_accion) {
  // This read comes before iniciar_escritura, so the state may be out of date by the time of the
  // update. That is why the value is kept in antes and compared again in the WHERE clause.
  const auto leida = PROBAR(leer_linea(sesion.conexion, id_detalle));
  if (!leida) return puro::falla(ErrorNegocio::Valor("Línea " + std::to_string(id_detalle) + " no existe"));
  if (auto rechazo = rechazo_de_estado(*leida, estado)) return puro::falla(ErrorNegocio::Valor(std::move(*rechazo)));
  const ValorSql antes = leida->celda("estado_linea");
  const bool terminar = estado == "terminado";
  // Finishing a line that is already finished still runs the update, but creates no second dish
  // and records no last action.
  const bool recien_terminada = terminar && antes != kTerminado;

  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql id = ValorSql::entero(id_detalle);
  // The order matches the placeholders of both statements below: state, user, role, line and the
  // state read before.
  const ValorSql pu[] = {ValorSql::texto(std::string(estado)), entero_o_nulo(id_usuario), texto_o_nulo(rol), id, antes};
  // The guard on the state read: of two changes that read the same state,
  // the second changes nothing and is explained instead of overwriting.
  const auto e = PROBAR(py::ejecutar_escritura(
      *c,
      terminar ? "UPDATE detalle_pedido SET estado_linea = ?, fecha_estado = CURRENT_TIMESTAMP, id_usuario_estado = ?, "
                 "rol_estado = ?, terminado_en = COALESCE(terminado_en, CURRENT_TIMESTAMP) WHERE id = ? AND "
                 "estado_linea = ?"
               : "UPDATE detalle_pedido SET estado_linea = ?, fecha_estado = CURRENT_TIMESTAMP, id_usuario_estado = ?, "
                 "rol_estado = ?, terminado_en = NULL WHERE id = ? AND estado_linea = ? AND estado_pago = 'pendiente'",
      pu));
  // No row matched, so the line is read again to say why. If it was read as pending and someone
  // else moved it to 'en_preparacion', the message names that state; a cancellation or a payment
  // gets its own refusal.
  if (e.cambiadas == 0) {
    const FilaPy ahora = PROBAR(leer_linea(*c, id_detalle)).value_or(FilaPy{});
    if (auto rechazo = rechazo_de_estado(ahora, estado)) return puro::falla(ErrorNegocio::Valor(std::move(*rechazo)));
    return puro::falla(ErrorNegocio::Valor(mensaje_linea_cambio(ahora)));
  }

  const ValorSql pid[] = {id};
  // Leaving the finished state undoes just the dishes that were born delivered. One that a person
  // handed over stays delivered, and one still pending is not touched by this update, which the
  // check after the next insertion has to allow for.
  if (antes == kTerminado && !terminar)
    PROBAR(py::ejecutar_escritura(*c,
                                  "UPDATE platos_listos SET estado = 'deshecho' WHERE id_detalle = ? AND estado = "
                                  "'entregado' AND nacio_entregado = 1",
                                  pid));

  std::optional<int64_t> id_sesion_mostrador;
  if (recien_terminada) {
    const int64_t id_sesion = PROBAR(sesion_de_linea(*c, id_detalle));
    const bool mostrador = PROBAR(modalidad_atencion(*c)) == "mostrador";
    const ValorSql pm[] = {entero_o_nulo(id_usuario), texto_o_nulo(rol), id};
    const auto plato = mostrador ? PROBAR(py::ejecutar_escritura(*c, sql_plato_en_mostrador(), pm))
                                 : PROBAR(py::ejecutar_escritura(*c, sql_plato_en_mesa(), pid));
    // An insertion of no rows has two possible causes. If a dish is already pending, for instance
    // because the line was finished, moved back and finished again, that dish serves and the
    // change goes on. Otherwise nothing is left to cook, and the error makes the caller discard
    // the state update made above.
    if (plato.cambiadas == 0) {
      const ValorSql espera = PROBAR(
          py::consultar_escalar(*c, "SELECT 1 FROM platos_listos WHERE id_detalle = ? AND estado = 'pendiente'", pid));
      if (espera.tipo() == ValorSql::Tipo::Null)
        return puro::falla(ErrorNegocio::Valor(
            "Esa línea ya se reintegró o se resolvió entera: no queda nada por cocinar. Actualizá la pantalla."));
    }
    if (registrar_ultima_accion) PROBAR(recordar_ultima_accion(sesion, id_usuario, "terminado_cocina", id_detalle));
    if (mostrador) id_sesion_mostrador = id_sesion;
  }
  // Runs on a repeated finish too, where it closes any rush request opened since the first one.
  if (terminar) PROBAR(cerrar_apuros_de_linea(sesion, id_detalle));
  // Left for the end, once the dish exists and the rush requests are closed. It applies to the
  // counter alone, where the dish is born delivered and the line may have been the last thing
  // holding the session open.
  if (id_sesion_mostrador) PROBAR(cerrar_sesion_si_completa(sesion, *id_sesion_mostrador));
  return ValorRespuesta::dict(
      {{"id_detalle", ValorRespuesta::entero(id_detalle)}, {"estado", ValorRespuesta::texto(std::string(estado))}});
}

// Touches only requests still in force, so a line without any, or a second call, changes nothing
// and still succeeds. When called from aplicar_estado_linea, the session has already begun
// writing.
Res<puro::Nada> cerrar_apuros_de_linea(nucleo::ConexionBd& sesion, int64_t id_detalle) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql p[] = {ValorSql::entero(id_detalle)};
  PROBAR(py::ejecutar_escritura(*c,
                                "UPDATE apuros SET estado = 'cerrado', fecha_resolucion = CURRENT_TIMESTAMP WHERE "
                                "id_detalle = ? AND estado = 'vigente'",
                                p));
  return puro::Nada{};
}

Res<std::string> modalidad_atencion(const nucleo::Conexion& conexion) {
  const ValorSql m =
      PROBAR(py::consultar_escalar(conexion, "SELECT modalidad_atencion FROM configuracion_local WHERE id = 1", {}));
  // Any value other than "mostrador", including NULL or a missing settings row, counts as "mesa",
  // so callers have two cases to handle.
  return std::string(m == ValorSql::texto("mostrador") ? "mostrador" : "mesa");
}

// Stores the mode and, if the counter is now in force, delivers every dish that was waiting,
// because nobody will hand it over any more. Returns the ids of the dishes it delivered, which is
// an empty list after a change to table service.
Res<std::vector<int64_t>> cambiar_modalidad_atencion(nucleo::ConexionBd& sesion, std::string_view modalidad,
                                                     std::optional<int64_t> id_usuario,
                                                     const std::optional<std::string>& rol) {
  nucleo::Conexion* c = PROBAR(nucleo::iniciar_escritura(sesion));
  const ValorSql pm[] = {ValorSql::texto(std::string(modalidad))};
  PROBAR(py::ejecutar_escritura(*c, "UPDATE configuracion_local SET modalidad_atencion = ? WHERE id = 1", pm));
  const auto esperan = PROBAR(py::consultar_todas_las_filas(
      *c,
      "SELECT pl.id, pe.id_sesion FROM platos_listos pl JOIN detalle_pedido dp ON dp.id = pl.id_detalle JOIN pedidos "
      "pe ON pe.id = dp.id_pedido WHERE pl.estado = 'pendiente' ORDER BY pl.id",
      {}));
  std::vector<int64_t> entregados, sesiones;
  for (const FilaPy& f : esperan) {
    // Asks the stored setting and not the argument, so an unrecognised mode is treated as table
    // service and delivers nothing.
    if (PROBAR(modalidad_atencion(*c)) != "mostrador") continue;
    const int64_t id_plato = py::fila_entero(f, "id");
    const ValorSql p[] = {entero_o_nulo(id_usuario), texto_o_nulo(rol), ValorSql::entero(id_plato)};
    const auto e = PROBAR(py::ejecutar_escritura(*c,
                                                 "UPDATE platos_listos SET estado = 'entregado', fecha_resolucion = "
                                                 "CURRENT_TIMESTAMP, id_usuario_resuelve = ?, rol_resuelve = ? WHERE "
                                                 "id = ? AND estado = 'pendiente'",
                                                 p));
    // A dish that is no longer pending is left out of the result, and its session is not put
    // forward for closing on its account.
    if (e.cambiadas == 0) continue;
    entregados.push_back(id_plato);
    const int64_t id_sesion = py::fila_entero(f, "id_sesion");
    if (std::find(sesiones.begin(), sesiones.end(), id_sesion) == sesiones.end()) sesiones.push_back(id_sesion);
  }
  // Sessions are closed after all the dishes, since one session may own several. With dishes 4 and
  // 6 in session 3 and dish 5 in session 8, all three are delivered first and then 3 and 8 are
  // each tried once.
  for (const int64_t id_sesion : sesiones) PROBAR(cerrar_sesion_si_completa(sesion, id_sesion));
  return entregados;
}

// The same change for callers that hold an Actor and need just success or failure; the ids of the
// delivered dishes are dropped.
Res<puro::Nada> cambio_de_modalidad(nucleo::ConexionBd& sesion, std::string_view modalidad, const Actor& actor) {
  PROBAR(cambiar_modalidad_atencion(sesion, modalidad, actor.id_usuario, actor.rol));
  return puro::Nada{};
}

// Explains a delivery that could not be made. It does not test for a pending dish, which would get
// the "ya no está pendiente" text, so it should be asked only after the delivery has failed.
Res<std::string> motivo_plato_no_entregable(const nucleo::Conexion& conexion, int64_t id_plato) {
  const ValorSql p[] = {ValorSql::entero(id_plato)};
  const auto fila =
      PROBAR(py::consultar_una_fila(conexion,
                                    "SELECT pl.estado, u.nombre AS entregado_por FROM platos_listos pl "
                                    "LEFT JOIN usuarios u ON u.id = pl.id_usuario_resuelve WHERE pl.id = ?",
                                    p));
  if (!fila) return "Ese plato listo (" + std::to_string(id_plato) + ") no existe";
  if (fila->celda("estado") != ValorSql::texto("entregado")) return std::string("Ese plato listo ya no está pendiente");
  // The LEFT JOIN keeps the dish when no user is recorded for it; the name is then NULL and the
  // text falls back to "otro mozo".
  return "Ese plato ya lo entregó " + texto_o_por_defecto(fila->celda("entregado_por"), "otro mozo");
}

}  // namespace caja::mesas::cocina
