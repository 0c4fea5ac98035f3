// The cash desk's corrections of order lines reached through the server:
// cancellations and the waiters' proposals, the kitchen's acknowledgement,
// reconciling, discounts, sold-out reports, refunds of paid items and the
// shift's closing, each with sessions and roles of its own and the database
// left as each refusal found it.
#include <gtest/gtest.h>

#include <algorithm>

#include "caja/precalculo/trabajo.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/valor_respuesta.h"
#include "servidor/acceso_http/apoyo_pruebas.h"
#include "transversal/log.h"

namespace servidor::despacho_nucleo {
namespace {

using acceso_http::pruebas_acceso::Local;
using Respuesta = std::pair<int, std::string>;

// As the server writes a text: non-ASCII escaped.
std::string js(const std::string& t) {
  // If the text cannot be serialized the result is "?", so the comparison that uses it fails with
  // a readable value.
  std::string r = nucleo::serializar_json(nucleo::ValorRespuesta::texto(t)).value_or("?");
  // The serializer may end its text with a newline, which would break the larger JSON bodies this
  // is pasted into.
  if (!r.empty() && r.back() == '\n') r.pop_back();
  return r;
}
// Builds the whole expected refusal, status included. For example, error("La línea no está
// cancelada") is status 400 with the accents escaped as the server sends them; other statuses are
// passed explicitly.
Respuesta error(const std::string& m, int estado = 400) { return {estado, "{\"error\":" + js(m) + "}"}; }

// A venue with table 5 open, one product and a session for each role. Members are initialized in
// the order they are declared, so the server must come first, then the users, then their logins;
// moving a login above its user would break the setup.
struct Local5 {
  Local l;
  std::string admin = l.primer_admin();
  std::int64_t id_ana = l.usuario("Ana", {"mozo"});
  std::int64_t id_caro = l.usuario("Caro", {"cajero"});
  std::int64_t id_cocina = l.usuario("Coci", {"produccion"});
  std::string ana = l.entrar("Ana");
  std::string caja = l.entrar("Caro");
  std::string cocina = l.entrar("Coci");
  std::string sesion;  // table 5's session id
  std::string producto;

  // The table is opened through the server, so that its session and diner come from the real
  // route, while the product is written straight to the database. EXPECT is used because
  // googletest's ASSERT macros cannot be used in a constructor.
  Local5() {
    auto r = como(ana, "POST", "/api/mesa/5/abrir", R"({"etiqueta":"Luz"})");
    EXPECT_EQ(r.first, 201) << r.second;
    // A single session exists for table 5 at this point, so the query needs no ordering.
    sesion = l.uno("SELECT id FROM sesiones_mesa WHERE mesa = '5'");
    l.ejecutar("INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Milanesa', 20000)");
    producto = l.uno("SELECT id FROM productos WHERE nombre_plato = 'Milanesa'");
  }
  // A shift closing queues the summary job: it ends before the database goes.
  ~Local5() { caja::precalculo::esperar_corridas(); }

  // A line of a new order of table 5 (one unit at 20000, for Luz), with
  // other detalle_pedido values as (column, SQL value).
  std::string linea(const std::vector<std::pair<std::string, std::string>>& mas = {}) {
    // Every call makes an order of its own, which the line then finds as the highest pedidos id.
    l.ejecutar("INSERT INTO pedidos (id_sesion) VALUES (" + sesion + ")");
    // Quantities are stored in thousandths of a unit: 1000 here is answered as 1.0. The diner is
    // the first one of the session, Luz.
    std::vector<std::pair<std::string, std::string>> columnas = {
        {"id_pedido", "(SELECT max(id) FROM pedidos)"},
        {"id_producto", producto},
        {"id_comensal", "(SELECT min(id) FROM comensales WHERE id_sesion = " + sesion + ")"},
        {"cantidad_base", "1000"},
        {"vendido_por", "'unidad'"},
        {"precio_cobrado", "20000"}};
    // A column that already has a default is overwritten in place, and another is appended, so
    // none is listed twice: "cantidad_base" replaces the 1000, while "notas" becomes a seventh
    // column.
    for (const auto& [c, v] : mas) {
      auto i = std::find_if(columnas.begin(), columnas.end(), [&](const auto& p) { return p.first == c; });
      if (i != columnas.end()) i->second = v;
      else columnas.emplace_back(c, v);
    }
    std::string nombres, valores;
    for (const auto& [c, v] : columnas) {
      nombres += (nombres.empty() ? "" : ", ") + c;
      valores += (valores.empty() ? "" : ", ") + v;
    }
    // Values are pasted as SQL, so callers must quote texts themselves, as in "'pagado'", and may
    // pass expressions such as the subqueries above.
    l.ejecutar("INSERT INTO detalle_pedido (" + nombres + ") VALUES (" + valores + ")");
    // The id is returned as text, ready to be joined into paths, queries and expected bodies.
    return l.uno("SELECT max(id) FROM detalle_pedido");
  }

  // Opens a shift without going through the server, with Caro as its opener; the closing tests
  // depend on that when they check who may read it. Callers close the previous shift before asking
  // for another.
  std::string turno() {
    // A test may call this twice. OR IGNORE passes over a conflict with the account left by the
    // first call.
    l.ejecutar("INSERT OR IGNORE INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo')");
    l.ejecutar("INSERT INTO turnos_caja (id_cuenta, monto_apertura, id_usuario, rol_abre) SELECT id, 100000, " +
               std::to_string(id_caro) + ", 'cajero' FROM cuentas_financieras WHERE nombre = 'Caja'");
    return l.uno("SELECT max(id) FROM turnos_caja");
  }

  // Table 5's pending lines charged in cash through the cash desk, the
  // shift opened first (with 100000) when none is.
  void cobrar() {
    // Charging through the route, instead of marking the line paid by SQL, also moves the account
    // balance and ties the charge to a shift, which the refund tests need.
    l.ejecutar("INSERT OR IGNORE INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo')");
    const std::string cuenta = l.uno("SELECT id FROM cuentas_financieras WHERE nombre = 'Caja'");
    // An open shift is reused, so a test may open its own before charging.
    if (l.uno("SELECT count(*) FROM turnos_caja WHERE estado = 'abierto'") == "0") {
      EXPECT_EQ(como(caja, "POST", "/api/turno/abrir", R"({"monto_apertura":100000,"id_cuenta":)" + cuenta + "}").first, 201);
    }
    // No lines are named in the body, so what gets charged is whatever the session has pending at
    // this moment. Lines added afterwards stay unpaid.
    auto r = como(caja, "POST", "/api/sesion/" + sesion + "/cobrar", R"({"id_cuenta_destino":)" + cuenta + "}");
    EXPECT_EQ(r.first, 200) << r.second;
  }

  // Gives the status together with the body. The expected texts in these tests carry no final
  // newline, unlike the raw bodies of the catalogue tests.
  Respuesta como(const std::string& token, std::string_view metodo, std::string_view ruta, std::string cuerpo = "") {
    return l.como(token, metodo, ruta, std::move(cuerpo));
  }
};

// Looks only at the body, as plain text, so a key is matched together with its quotes and value.
// Callers check the status separately where it matters.
bool tiene(const Respuesta& r, const std::string& parte) { return r.second.find(parte) != std::string::npos; }

// Follows one unpaid line from cancellation to the kitchen's acknowledgement, its suggestion and
// the final stock decision. Each step needs the state left by the one before.
TEST(Correcciones, CancelarVerYReconciliar) {
  Local5 s;
  const std::string id = s.linea({{"notas", "'sin sal'"}});
  const std::string ruta = "/api/linea/" + id;
  // A waiter cannot cancel directly; the proposals test covers the way open to that role.
  EXPECT_EQ(s.como(s.ana, "POST", ruta + "/cancelar", "{}").first, 403);
  // The acknowledgement needs a cancelled line, so before the cancellation it is refused and
  // nothing is marked as seen.
  EXPECT_EQ(s.como(s.cocina, "POST", ruta + "/cancelacion-vista"), error("La línea no está cancelada"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/999/cancelar", "{}"), error("Línea de pedido 999 no existe"));
  // The line was still pending when cancelled, so the suggestion is that no ingredients were
  // spent. The stock question stays open: reconciliado is false.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/cancelar", R"({"motivo":"R"})"),
            (Respuesta{200, R"({"estado":"cancelado","estado_previo":"pendiente","gasto_insumo_sugerido":false,)"
                            R"("id_detalle":)" + id + R"(,"reconciliado":false})"}));
  // The reason is appended to the existing note after " | ", so "sin sal" survives. Joining with
  // || gives NULL if any part is NULL, so this also proves that the user and role were stored.
  EXPECT_EQ(s.l.uno("SELECT notas || '|' || id_usuario_cancela || '|' || rol_cancela FROM detalle_pedido WHERE id = " + id),
            "sin sal | CANCELADO: R|" + std::to_string(s.id_caro) + "|cajero");
  // Repeating a cancellation is an error, not a silent success, so the note is not extended twice.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/cancelar", R"({"motivo":"R"})"), error("La línea ya estaba cancelada"));

  // The lists show it until it is reconciled.
  auto sesion = s.como(s.caja, "GET", "/api/sesion/" + s.sesion + "/cancelaciones");
  // sugerencia_cocina_gasto is null until the kitchen gives an opinion of its own; the other
  // suggestion is the one the cancellation worked out.
  EXPECT_EQ(sesion, (Respuesta{200, R"([{"cantidad":1.0,"estado_previo_cancelacion":"pendiente",)"
                                    R"("gasto_insumo_sugerido":false,"id_detalle":)" + id +
                                    R"(,"nombre_plato":"Milanesa","notas":"sin sal | CANCELADO: R",)"
                                    R"("sugerencia_cocina_gasto":null}])"}));
  // The list for the whole venue also says which table and diner the line belongs to. The key
  // canal_del_titulo must not reach the answer.
  auto global = s.como(s.caja, "GET", "/api/cajero/cancelaciones-pendientes");
  EXPECT_TRUE(tiene(global, R"("comensal":"Luz")") && tiene(global, R"("etiqueta":"Mesa 5")") &&
              tiene(global, R"("mesa":"5")") && !tiene(global, "canal_del_titulo"))
      << global.second;

  // The kitchen's list keeps it until the kitchen saw it; it may then
  // correct its suggestion.
  const std::string en_comanda = "\"id_detalle\":" + id + ",";
  // The searched text ends in a comma, so that id 1 is not found inside 12.
  EXPECT_TRUE(tiene(s.como(s.cocina, "GET", "/api/cocina/comandas"), en_comanda));
  EXPECT_EQ(s.como(s.cocina, "POST", ruta + "/cancelacion-vista"),
            (Respuesta{200, R"({"id_detalle":)" + id + R"(,"nuevo":true,"visto":true})"}));
  EXPECT_FALSE(tiene(s.como(s.cocina, "GET", "/api/cocina/comandas"), en_comanda));
  // Seeing it again is accepted and answers nuevo false, so a repeated tap in the kitchen does no
  // harm.
  EXPECT_EQ(s.como(s.cocina, "POST", ruta + "/cancelacion-vista"),
            (Respuesta{200, R"({"id_detalle":)" + id + R"(,"nuevo":false,"visto":true})"}));
  EXPECT_EQ(s.l.uno("SELECT id_usuario_vio_cancelacion FROM detalle_pedido WHERE id = " + id), std::to_string(s.id_cocina));

  // Missing key, wrong kind, then the path: each message in its turn.
  const std::pair<std::string, std::pair<std::string, Respuesta>> malos[] = {
      {"/reconciliar", {"{}", error("falta gasto_insumo (true/false)")}},
      {"/sugerencia-cancelacion", {"{}", error("Falta gasto_insumo (true/false)")}},
      {"/reconciliar", {R"({"gasto_insumo":"true"})", error("'gasto_insumo' tiene que ser true o false (recibido 'true')")}},
      {"/sugerencia-cancelacion", {R"({"gasto_insumo":null})", error("'gasto_insumo' tiene que ser true o false (recibido None)")}},
  };
  // The two routes word the missing key differently, one with a capital letter, and both texts are
  // pinned. A JSON null appears as None in the messages, and the text "true" is not taken for a
  // boolean.
  for (const auto& [sufijo, caso] : malos) EXPECT_EQ(s.como(s.caja, "POST", ruta + sufijo, caso.first), caso.second) << sufijo;
  // The id has twenty digits and does not fit in 64 bits, but the missing key is reported first:
  // the body is checked before the path's number.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/99999999999999999999/reconciliar", "{}"),
            error("falta gasto_insumo (true/false)"));
  // With a valid body the same path gets as far as the range check.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/99999999999999999999/reconciliar", R"({"gasto_insumo":true})"),
            error("El identificador está fuera de rango"));

  // The kitchen may still change its suggestion after acknowledging, as long as the cancellation
  // is not reconciled.
  EXPECT_EQ(s.como(s.cocina, "POST", ruta + "/sugerencia-cancelacion", R"({"gasto_insumo":true})"),
            (Respuesta{200, R"({"gasto_insumo_sugerido":true,"id_detalle":)" + id + "}"}));
  // The cash desk decides: its false wins over the true just suggested by the kitchen, and the
  // stock is returned.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/reconciliar", R"({"gasto_insumo":false})"),
            (Respuesta{200, R"({"accion":"stock_devuelto","id_detalle":)" + id + "}"}));
  // Reconciling is final for both sides; a second decision would otherwise move the stock again.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/reconciliar", R"({"gasto_insumo":true})"), error("La cancelación ya fue resuelta"));
  EXPECT_EQ(s.como(s.cocina, "POST", ruta + "/sugerencia-cancelacion", R"({"gasto_insumo":false})"),
            error("La cancelación ya fue resuelta"));
  // Once resolved, the cancellation leaves the session's list.
  EXPECT_EQ(s.como(s.caja, "GET", "/api/sesion/" + s.sesion + "/cancelaciones"), (Respuesta{200, "[]"}));
}

// Walks through the ways a proposal can end: approved by a direct cancellation, approved or
// rejected by the cash desk, and blocked because the line was paid in between.
TEST(Correcciones, PropuestasDeCancelacion) {
  Local5 s;
  const std::string id = s.linea();
  const std::string ruta = "/api/linea/" + id + "/proponer-cancelacion";
  // A reason that cannot be stored is refused before anything is written.
  for (const char* motivo : {"null", "[1]", R"({"a":1})"})
    EXPECT_EQ(s.como(s.ana, "POST", ruta, std::string(R"({"motivo":)") + motivo + "}"),
              error("El motivo tiene que ser texto"))
        << motivo;
  // The kitchen role cannot propose a cancellation, while waiters and cashiers can.
  EXPECT_EQ(s.como(s.cocina, "POST", ruta, "{}").first, 403);
  auto r = s.como(s.ana, "POST", ruta, R"({"motivo":"se equivocó"})");
  ASSERT_EQ(r.first, 200) << r.second;
  const std::string primera = s.l.uno("SELECT max(id) FROM solicitudes_cancelacion");
  EXPECT_EQ(r.second, R"({"estado":"pendiente","id_detalle":)" + id + R"(,"id_solicitud":)" + primera + "}");
  // A line holds one pending proposal at a time, whoever sends the second. The count below shows
  // that the refused one left no row.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, "{}"), error("Ya hay una propuesta de cancelación pendiente para esta línea"));
  EXPECT_EQ(s.l.uno("SELECT count(*) FROM solicitudes_cancelacion"), "1");

  // The reason is searched in its escaped form, quotes included. A table without an account number
  // still carries the key, as null.
  auto lista = s.como(s.caja, "GET", "/api/cajero/solicitudes-cancelacion");
  EXPECT_TRUE(tiene(lista, R"("mozo":"Ana")") && tiene(lista, R"("etiqueta":"Mesa 5")") &&
              tiene(lista, js("se equivocó")) && tiene(lista, R"("numero_cuenta":null)") && !tiene(lista, "canal_del_titulo"))
      << lista.second;

  // A direct cancellation approves the proposal.
  ASSERT_EQ(s.como(s.caja, "POST", "/api/linea/" + id + "/cancelar", "{}").first, 200);
  // The proposal was resolved by the cancellation itself, so the cash desk has nothing left to
  // answer.
  EXPECT_EQ(s.como(s.caja, "GET", "/api/cajero/solicitudes-cancelacion"), (Respuesta{200, "[]"}));
  const std::string resolver = "/api/solicitud-cancelacion/" + primera + "/resolver";
  // The proposal is already resolved, yet the missing or mistyped key is reported first; the state
  // is looked at only with a valid body.
  EXPECT_EQ(s.como(s.caja, "POST", resolver, "{}"), error("falta 'aprobar' (true/false)"));
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"aprobar":"true"})"),
            error("'aprobar' tiene que ser true o false (recibido 'true')"));
  // The state in brackets confirms that the direct cancellation approved the proposal instead of
  // discarding it.
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"aprobar":true})"), error("La solicitud ya fue resuelta (aprobada)"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/solicitud-cancelacion/999/resolver", R"({"aprobar":false})"),
            error("Solicitud 999 no existe"));
  // With no proposal pending any more, the reason for refusing is now the line's own state.
  EXPECT_EQ(s.como(s.ana, "POST", ruta, "{}"), error("La línea ya está cancelada"));

  // Approved: the line is cancelled with nobody as its canceller.
  const std::string otra = s.linea();
  // A cashier may propose too, and the same cashier resolves it below.
  ASSERT_EQ(s.como(s.caja, "POST", "/api/linea/" + otra + "/proponer-cancelacion", R"({"motivo":"frío"})").first, 200);
  const std::string segunda = s.l.uno("SELECT max(id) FROM solicitudes_cancelacion");
  r = s.como(s.caja, "POST", "/api/solicitud-cancelacion/" + segunda + "/resolver", R"({"aprobar":true})");
  // The answer nests the same document a direct cancellation gives, beside the state of the
  // proposal.
  EXPECT_EQ(r, (Respuesta{200, R"({"cancelacion":{"estado":"cancelado","estado_previo":"pendiente",)"
                               R"("gasto_insumo_sugerido":false,"id_detalle":)" + otra +
                               R"(,"reconciliado":false},"estado":"aprobada","id_solicitud":)" + segunda + "}"}));
  // quote() turns a NULL into the text NULL; without it the whole joined value would be NULL. The
  // line had no note, so the reason stands without the " | " separator.
  EXPECT_EQ(s.l.uno("SELECT quote(id_usuario_cancela) || '|' || notas FROM detalle_pedido WHERE id = " + otra),
            "NULL|CANCELADO: frío");
  // The proposer's role and the resolver's are stored apart. Both are cajero here because Caro did
  // both.
  EXPECT_EQ(s.l.uno("SELECT rol || '|' || id_usuario_resuelve || '|' || rol_resuelve FROM solicitudes_cancelacion WHERE id = " + segunda),
            "cajero|" + std::to_string(s.id_caro) + "|cajero");

  // Rejected: the line stays; a paid line cannot be proposed.
  const std::string tercera_linea = s.linea();
  ASSERT_EQ(s.como(s.ana, "POST", "/api/linea/" + tercera_linea + "/proponer-cancelacion", "{}").first, 200);
  const std::string tercera = s.l.uno("SELECT max(id) FROM solicitudes_cancelacion");
  // A rejection changes no line, so the answer has no "cancelacion" part.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/solicitud-cancelacion/" + tercera + "/resolver", R"({"aprobar":false})"),
            (Respuesta{200, R"({"estado":"rechazada","id_solicitud":)" + tercera + "}"}));
  EXPECT_EQ(s.l.uno("SELECT estado_linea FROM detalle_pedido WHERE id = " + tercera_linea), "pendiente");
  // The line is created already paid by overriding its column, with no charge behind it; the
  // payment state is enough for this refusal.
  const std::string pagada = s.linea({{"estado_pago", "'pagado'"}});
  EXPECT_EQ(s.como(s.ana, "POST", "/api/linea/" + pagada + "/proponer-cancelacion", "{}"),
            error("No se puede proponer cancelar una línea ya pagada"));
  EXPECT_EQ(s.como(s.ana, "POST", "/api/linea/999/proponer-cancelacion", "{}"), error("Línea de pedido 999 no existe"));

  // Approving a proposal whose line was paid meanwhile fails and leaves it pending.
  const std::string cuarta_linea = s.linea();
  ASSERT_EQ(s.como(s.ana, "POST", "/api/linea/" + cuarta_linea + "/proponer-cancelacion", "{}").first, 200);
  const std::string cuarta = s.l.uno("SELECT max(id) FROM solicitudes_cancelacion");
  // Stands for a payment that arrives between the proposal and its resolution.
  s.l.ejecutar("UPDATE detalle_pedido SET estado_pago = 'pagado' WHERE id = " + cuarta_linea);
  EXPECT_EQ(s.como(s.caja, "POST", "/api/solicitud-cancelacion/" + cuarta + "/resolver", R"({"aprobar":true})"),
            error("No se puede cancelar una línea ya pagada"));
  // The approval must not be stored when the cancellation it entails fails; otherwise the proposal
  // would read as approved for a line that was not cancelled.
  EXPECT_EQ(s.l.uno("SELECT estado FROM solicitudes_cancelacion WHERE id = " + cuarta), "pendiente");
}

// Takes one line of 20000 through applying, changing, removing and reapplying a discount. Amounts
// are measured from that list price.
TEST(Correcciones, Descuentos) {
  Local5 s;
  // The cost is stored in hundredths, so 1000000 is 10000. Final prices of 15000 and 12000 stay
  // above it, and 9000 falls below.
  const std::string id = s.linea({{"costo_total_linea", "1000000"}});  // 10000 guaraníes
  const std::string ruta = "/api/linea/" + id + "/descuento";
  // A cashier without the setting is refused before the body is read.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, "[1]"), error("Los cajeros no tienen habilitado aplicar descuentos", 403));
  // Removing is covered by the same setting. The array body shows the order: had it been read, the
  // answer would be about its form, as for the admin below.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/eliminar", "[1]"),
            error("Los cajeros no tienen habilitado aplicar descuentos", 403));
  // The admin is not bound by the setting, which is still off, and so gets as far as the body
  // check.
  EXPECT_EQ(s.como(s.admin, "POST", ruta, "[1]"), error("El cuerpo del pedido tiene que ser un objeto JSON"));
  // From here on the cashier is allowed; the next request already sees the change, with no new
  // login.
  s.l.ejecutar("UPDATE configuracion_local SET descuento_en_caja = 1");

  const std::pair<std::string, std::string> malos[] = {
      {"{}", "Falta precio_final"},
      {R"({"precio_final":null})", "Falta precio_final"},
      {R"({"precio_final":true})", "precio_final tiene que ser un número (recibido True)"},
      {R"({"precio_final":-1})", "precio_final no puede ser negativo"},
      {R"({"precio_final":25000})", "precio_final no puede superar precio_lista (un descuento no puede subir el precio)"},
  };
  // null counts as missing, while a boolean is a wrong type and is not taken for 1. 25000 fails
  // because the list price is 20000.
  for (const auto& [cuerpo, mensaje] : malos) EXPECT_EQ(s.como(s.caja, "POST", ruta, cuerpo), error(mensaje)) << cuerpo;

  // The common start of both answers is left unclosed on purpose; the remaining keys and the brace
  // are added by each expectation.
  const std::string base = R"({"bajo_costo":false,"id_detalle":)" + id;
  // 20000 - 15000 = 5000.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, R"({"precio_final":15000})"),
            (Respuesta{200, base + R"(,"monto_descuento":5000,"operacion":"aplicar","precio_cobrado":15000})"}));
  // The new discount is counted from the list price and not from the already reduced one: 20000 -
  // 12000 = 8000, not 3000. It replaces the first instead of adding to it.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, R"({"precio_final":12000,"motivo":"amigo"})"),
            (Respuesta{200, base + R"(,"monto_descuento":8000,"operacion":"modificar","precio_cobrado":12000})"}));
  // The amount reported is the discount taken away, and the line returns to 20000.
  EXPECT_EQ(s.como(s.caja, "POST", ruta + "/eliminar", "{}"),
            (Respuesta{200, R"({"id_detalle":)" + id + R"(,"monto_descuento":8000,"operacion":"eliminar","precio_cobrado":20000})"}));
  // Below the line's cost: confirmation first, nothing written meanwhile.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, R"({"precio_final":9000})"), (Respuesta{409, R"({"requiere_confirmacion":"bajo_costo"})"}));
  // The three rows are the apply, the change and the removal above. The 409 added none and left
  // the price at 20000.
  EXPECT_EQ(s.l.uno("SELECT precio_cobrado || '|' || (SELECT count(*) FROM descuentos_linea) FROM detalle_pedido WHERE id = " + id),
            "20000|3");
  // The confirmation accepts the number 1, unlike "devuelto" in the refunds, which insists on a
  // real boolean.
  auto r = s.como(s.caja, "POST", ruta, R"({"precio_final":9000,"confirmar_bajo_costo":1})");
  EXPECT_TRUE(tiene(r, R"("bajo_costo":true)") && r.first == 200) << r.second;
  // The history keeps a row for each operation, removals included. After a removal the next
  // discount is an "aplicar" again, of 20000 - 9000 = 11000.
  EXPECT_EQ(s.l.uno("SELECT group_concat(operacion || ':' || monto || ':' || quote(motivo), ',') FROM descuentos_linea"),
            "aplicar:5000:NULL,modificar:8000:'amigo',eliminar:8000:NULL,aplicar:11000:NULL");
}

// A sold-out report acts according to payment: an unpaid line is cancelled at once, while a paid
// one only gets a notice for the cash desk to settle.
TEST(Correcciones, Agotados) {
  Local5 s;
  const std::string pendiente = s.linea();
  auto r = s.como(s.cocina, "POST", "/api/linea/" + pendiente + "/agotado");
  EXPECT_EQ(r, (Respuesta{200, R"({"estado":"cancelado","estado_previo":"pendiente","gasto_insumo_sugerido":false,)"
                               R"("id_detalle":)" + pendiente + R"(,"id_producto":)" + s.producto +
                               R"(,"nombre_plato":"Milanesa","reconciliado":false})"}));
  // The report also switches the product off, beyond the line it came from.
  EXPECT_EQ(s.l.uno("SELECT activo FROM productos WHERE id = " + s.producto), "0");
  auto avisos = s.como(s.caja, "GET", "/api/cajero/avisos-agotado");
  EXPECT_TRUE(tiene(avisos, R"("nombre_plato":"Milanesa")") && tiene(avisos, R"("id_producto":)" + s.producto)) << avisos.second;
  // Undoing needs an open notice on the line. This one was unpaid and was cancelled outright, so
  // there is none.
  EXPECT_EQ(s.como(s.cocina, "POST", "/api/linea/" + pendiente + "/agotado/deshacer"),
            error("No hay un aviso de cocina sin resolver para deshacer en esa línea: si la caja ya lo resolvió, ya no se "
                  "deshace desde cocina"));
  EXPECT_EQ(s.como(s.cocina, "POST", "/api/linea/" + pendiente + "/agotado"), error("La línea ya estaba cancelada"));

  // A paid line: a notice for all that is owed, then nothing is left.
  const std::string pagada = s.linea({{"estado_pago", "'pagado'"}, {"estado_linea", "'en_preparacion'"}, {"cantidad_base", "2000"}});
  // The stored 2000 is two units, so reporting three is more than the kitchen still owes.
  r = s.como(s.cocina, "POST", "/api/linea/" + pagada + "/agotado", R"({"cantidad":3})");
  EXPECT_EQ(r, error("A cocina le quedan 2 unidades de esa línea: no se puede avisar más que eso"));
  // Without a quantity the notice covers everything still owed, here both units. The state is
  // "avisado", not "cancelado".
  r = s.como(s.cocina, "POST", "/api/linea/" + pagada + "/agotado");
  EXPECT_TRUE(r.first == 200 && tiene(r, R"("cantidad_avisada":2.0)") && tiene(r, R"("estado":"avisado")")) << r.second;
  // With nothing left to report the request ends in the refusal for cancelling a paid line.
  EXPECT_EQ(s.como(s.cocina, "POST", "/api/linea/" + pagada + "/agotado"), error("No se puede cancelar una línea ya pagada"));
  // The cash desk sees the notice as still waiting for its decision.
  EXPECT_EQ(s.como(s.caja, "GET", "/api/linea/" + pagada + "/reintegro").second.find(R"("estado":"avisado_pendiente")") !=
                std::string::npos,
            true);
  // The notice has not been settled by the cash desk, so the kitchen may withdraw it and the line
  // is normal again.
  r = s.como(s.cocina, "POST", "/api/linea/" + pagada + "/agotado/deshacer");
  EXPECT_TRUE(r.first == 200 && tiene(r, R"("deshecho":true)") && tiene(r, R"("estado":"normal")")) << r.second;
  // Reporting sold out belongs to the kitchen; the cashier's role is refused.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/" + pagada + "/agotado").first, 403);
}

// Follows the three paid units to the end: one refunded under a notice, one noticed unit declined,
// and then the two units not yet refunded paid back without a notice. The keys and remaining
// quantities carry over from step to step.
TEST(Correcciones, Reintegros) {
  Local5 s;
  // Three units at 1000 charged in cash; then another, unpaid, line.
  const std::string pagada = s.linea({{"cantidad_base", "3000"}, {"precio_cobrado", "1000"}});
  // Charges 3 x 1000 = 3000 into a shift opened with 100000, which is why 103000 is counted when
  // it closes below.
  s.cobrar();
  // Created after the charge, so it stays unpaid and serves for the refusal about uncharged items.
  const std::string impaga = s.linea();
  const std::string ruta = "/api/linea/" + pagada + "/reintegro";

  // The route's own checks come before the path; the operation's after.
  const std::pair<std::string, std::string> malos[] = {
      {R"({"cantidad":1})", "Falta la clave de la operación (idempotency_key)"},
      {R"({"cantidad":1,"idempotency_key":null})", "Falta la clave de la operación (idempotency_key)"},
      {R"({"idempotency_key":"k"})", "Falta la cantidad a reintegrar"},
      {R"({"idempotency_key":"   ","cantidad":1})", "Falta la clave de la operación (idempotency_key)"},
      {R"({"idempotency_key":")" + std::string(100, 'k') + R"( ","cantidad":1})", "Falta la clave de la operación (idempotency_key)"},
      {R"({"idempotency_key":"k","cantidad":1,"motivo":5})", "El motivo tiene que ser texto"},
      {R"({"idempotency_key":"k","cantidad":1,"motivo":")" + std::string(201, 'm') + R"("})",
       "El motivo es demasiado largo (máximo 200 caracteres)"},
      {R"({"idempotency_key":"k","cantidad":1})", "Cocina no avisó nada sobre esa línea: para reintegrar sin aviso, escribí el motivo."},
      {R"({"idempotency_key":"k","cantidad":4,"motivo":"x"})",
       "De esa línea queda 3 unidades por reintegrar: no se reintegra más que eso"},
  };
  // A key of blanks counts as missing. So does one of 100 letters and a space: it is 101
  // characters long, although trimming would leave 100. A reason of 201 characters passes the
  // limit by one, and a quantity of 4 exceeds the 3 units charged.
  for (const auto& [cuerpo, mensaje] : malos) EXPECT_EQ(s.como(s.caja, "POST", ruta, cuerpo), error(mensaje)) << cuerpo;
  // Neither the absent body nor the oversized id gives an error of its own: the missing key is
  // reported first.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/99999999999999999999/reintegro"),
            error("Falta la clave de la operación (idempotency_key)"));
  // An unpaid line has no money to give back, so the message points to cancelling it.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/" + impaga + "/reintegro", R"({"idempotency_key":"k","cantidad":1})"),
            error("Sólo se reintegra un ítem ya cobrado. Si todavía no se cobró, se cancela la línea."));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/linea/999/reintegro", R"({"idempotency_key":"k","cantidad":1})"),
            error("La línea no existe"));
  // Once the shift is closed nothing is refunded until another opens.
  ASSERT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":103000})").first, 200);
  // The request is valid and fails only for lack of an open shift, hence 409 and not 400; it can
  // be repeated with the same key later.
  EXPECT_EQ(s.como(s.caja, "POST", ruta, R"({"idempotency_key":"k","cantidad":1,"motivo":"x"})"),
            error("No hay caja abierta: abrí la caja para reintegrar. No se reintegró nada.", 409));
  // Both tables are added into one number, so zero means that neither a refund nor a cash movement
  // was left behind.
  EXPECT_EQ(s.l.uno("SELECT (SELECT count(*) FROM reintegros_item) + (SELECT count(*) FROM movimientos_caja)"), "0");
  const std::string abrir = R"({"monto_apertura":0,"id_cuenta":)" + s.l.uno("SELECT id FROM cuentas_financieras") + "}";
  ASSERT_EQ(s.como(s.caja, "POST", "/api/turno/abrir", abrir).first, 201);
  // The refund belongs to the shift open when it is paid out, not to the one that took the money;
  // the cash movement is checked against this id.
  const std::string turno = s.l.uno("SELECT max(id) FROM turnos_caja");
  // Read before the refund and pasted into a later query, which measures how much the balance
  // fell.
  const std::string saldo = s.l.uno("SELECT saldo_actual FROM cuentas_financieras WHERE nombre = 'Caja'");

  // A kitchen notice for 2 of the 3; one key refunds once.
  ASSERT_EQ(s.como(s.cocina, "POST", "/api/linea/" + pagada + "/agotado", R"({"cantidad":2})").first, 200);
  // The key is stored trimmed, as "clave-1". No reason is sent, because the kitchen's notice
  // supplies one.
  const std::string cuerpo = R"({"idempotency_key":" clave-1 ","cantidad":1})";
  auto r = s.como(s.caja, "POST", ruta, cuerpo);
  ASSERT_EQ(r.first, 200) << r.second;
  const std::string id_reintegro = s.l.uno("SELECT max(id) FROM reintegros_item");
  // One unit of three costs 1000, and the whole of it falls within the notice, so cubre_aviso is
  // 1.0.
  EXPECT_TRUE(tiene(r, R"("monto":1000)") && tiene(r, R"("reenviado":false)") && tiene(r, R"("cubre_aviso":1.0)") &&
              tiene(r, R"("id_reintegro":)" + id_reintegro) && tiene(r, js("Cocina avisó que no se puede entregar")))
      << r.second;
  // Sending the same key again returns the first refund's id with reenviado true and pays nothing
  // more, so a client may retry after losing the answer.
  auto otra_vez = s.como(s.caja, "POST", ruta, cuerpo);
  EXPECT_TRUE(tiene(otra_vez, R"("reenviado":true)") && tiene(otra_vez, R"("id_reintegro":)" + id_reintegro)) << otra_vez.second;
  EXPECT_EQ(s.l.uno("SELECT count(*) || '|' || idempotency_key FROM reintegros_item"), "1|clave-1");
  // The retry added no second movement. The amount is stored as a positive 1000, and the type says
  // that it leaves the cash.
  EXPECT_EQ(s.l.uno("SELECT count(*) || '|' || tipo || '|' || monto || '|' || id_turno_caja || '|' || motivo FROM movimientos_caja"),
            "1|reintegro|1000|" + turno + "|Reintegro por ítem no entregado: Milanesa (Cocina avisó que no se puede entregar)");
  // The balance is kept in hundredths while the movement is not: 1000 x 100 = 100000.
  EXPECT_EQ(s.l.uno("SELECT " + saldo + " - saldo_actual FROM cuentas_financieras WHERE nombre = 'Caja'"), "100000");  // hundredths

  // What is still to decide: one unit reported, one refund without outcome.
  auto pendientes = s.como(s.caja, "GET", "/api/cajero/reintegros-pendientes");
  // The notice was for 2 and 1 was refunded, so 1 remains to decide. The refunded unit appears in
  // the other list until somebody says what became of its stock.
  EXPECT_EQ(pendientes,
            (Respuesta{200, R"({"avisados":[{"cantidad":1.0,"comensal":"Luz","etiqueta":"Mesa 5","id_detalle":)" + pagada +
                                R"(,"producto":"Milanesa","sugerencia_devuelto":true,"vendido_por":"unidad"}],)"
                                R"("reintegros_sin_resolver":[{"cantidad":1.0,"comensal":"Luz","etiqueta":"Mesa 5",)"
                                R"("id_detalle":)" + pagada + R"(,"id_reintegro":)" + id_reintegro +
                                R"(,"monto":1000,"producto":"Milanesa","sugerencia_devuelto":true,"vendido_por":"unidad"}]})"}));

  // Not refunding the rest of the notice needs a key and a reason.
  const std::string no = "/api/linea/" + pagada + "/no-reintegro";
  // A request without a body is treated like one without a key.
  EXPECT_EQ(s.como(s.caja, "POST", no), error("Falta la clave de la operación (idempotency_key)"));
  EXPECT_EQ(s.como(s.caja, "POST", no, R"({"idempotency_key":"n1"})"),
            error("Falta el motivo: «No se reintegra» siempre dice por qué"));
  // Only one noticed unit is still open, so declining two is refused, although two units of the
  // line are not refunded yet.
  EXPECT_EQ(s.como(s.caja, "POST", no, R"({"idempotency_key":"n1","motivo":"se llevó otro","cantidad":2})"),
            error("Cocina avisó 1 unidad sin resolver en esa línea: no se decide más que eso"));
  // Without a quantity the decision covers all that is open in the notice. It is tied to the
  // current shift even though no money moves.
  r = s.como(s.caja, "POST", no, R"({"idempotency_key":"n1","motivo":"se llevó otro"})");
  EXPECT_TRUE(r.first == 200 && tiene(r, R"("cantidad":1.0)") && tiene(r, R"("id_turno_caja":)" + turno)) << r.second;
  // A new key is a new decision, and there is nothing left to decide.
  EXPECT_EQ(s.como(s.caja, "POST", no, R"({"idempotency_key":"n2","motivo":"x"})"),
            error("Cocina no tiene nada avisado sin resolver en esa línea."));
  // The earlier key is recognized before the notice is looked at, so it is answered as a resend
  // even with a different reason.
  EXPECT_TRUE(tiene(s.como(s.caja, "POST", no, R"({"idempotency_key":"n1","motivo":"x"})"), R"("reenviado":true)"));

  // The stock outcome, once.
  const std::string resolver = "/api/reintegro/" + id_reintegro + "/resolver";
  // The value must be a real boolean: missing, null and the number 1 are each refused, so that no
  // stock decision is taken by default.
  EXPECT_EQ(s.como(s.caja, "POST", resolver, "{}"), error("Falta 'devuelto' (true/false)"));
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"devuelto":null})"), error("'devuelto' tiene que ser true o false (recibido None)"));
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"devuelto":1})"), error("'devuelto' tiene que ser true o false (recibido 1)"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/reintegro/999/resolver", R"({"devuelto":true})"), error("Reintegro 999 no existe"));
  // Not returned means the unit is written off as "merma".
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"devuelto":false})"),
            (Respuesta{200, R"({"id_detalle":)" + pagada + R"(,"id_reintegro":)" + id_reintegro + R"(,"resolucion_stock":"merma"})"}));
  // A second outcome is refused even when it differs from the first, so the stock is settled a
  // single time.
  EXPECT_EQ(s.como(s.caja, "POST", resolver, R"({"devuelto":true})"), error("Ese reintegro ya se resolvió"));
  // Both lists empty together: the notice was used up by one refund and one decline, and the
  // refund has its outcome.
  EXPECT_EQ(s.como(s.caja, "GET", "/api/cajero/reintegros-pendientes"),
            (Respuesta{200, R"({"avisados":[],"reintegros_sin_resolver":[]})"}));

  // A refund without notice, with its reason; then the line is refunded whole.
  r = s.como(s.caja, "POST", ruta, R"({"idempotency_key":"k2","cantidad":2,"motivo":"  estaba frío  "})");
  // Declining a noticed unit does not use it up: 3 - 1 = 2 units can still be refunded. The reason
  // is trimmed, and cubre_aviso is 0 because no notice is open.
  EXPECT_TRUE(r.first == 200 && tiene(r, "\"motivo\":" + js("estaba frío")) && tiene(r, R"("cubre_aviso":0.0)") &&
              tiene(r, R"("estado":"total")"))
      << r.second;
  EXPECT_EQ(s.como(s.caja, "POST", ruta, R"({"idempotency_key":"k3","cantidad":1,"motivo":"x"})"),
            error("Esa línea ya se reintegró entera"));
  // 1000 + 2000 gives back exactly the 3000 that was charged.
  EXPECT_EQ(s.l.uno("SELECT sum(monto) FROM reintegros_item"), "3000");
  // Waiters cannot even read a line's refund state.
  EXPECT_EQ(s.como(s.ana, "GET", ruta).first, 403);
}

// A line sold by weight is refunded in steps that add up to its price.
TEST(Correcciones, ReintegrosPorPesoSumanLoCobrado) {
  Local5 s;
  // For goods sold by weight 1000000 is one kilogram, so the whole line is 1 kg at 1000.
  const std::string id = s.linea({{"vendido_por", "'kg'"}, {"cantidad_base", "1000000"}, {"precio_cobrado", "1000"}});
  s.cobrar();
  // The steps add up to the full kilogram: 0.3335 + 0.3335 + 0.333 = 1.
  for (const char* paso : {"0.3335", "0.3335", "0.333"}) {
    // The number of refunds so far is added to the key, because two steps are equal; with the same
    // key the second would be answered as a resend of the first. The quantity is sent as text,
    // which is accepted.
    auto r = s.como(s.caja, "POST", "/api/linea/" + id + "/reintegro",
                    std::string(R"({"motivo":"x","idempotency_key":")") + paso + s.l.uno("SELECT count(*) FROM reintegros_item") +
                        R"(","cantidad":")" + paso + "\"}");
    ASSERT_EQ(r.first, 200) << r.second;
  }
  // Rounding each step alone would give 334 + 334 + 333 = 1001, one more than was charged. The
  // expected amounts follow the running total instead: 334, 667 and 1000, so the second step pays
  // 667 - 334 = 333.
  EXPECT_EQ(s.l.uno("SELECT group_concat(monto, ',') FROM (SELECT monto FROM reintegros_item ORDER BY id)"), "334,333,333");
  // The cash movements must add up to the same 1000 as the refunds.
  EXPECT_EQ(s.l.uno("SELECT sum(monto) FROM movimientos_caja"), "1000");
}

// Goes from the refused closings to a cashier's closing, the reading of it by different users and
// an admin's closing. Each refusal must leave the shift open for the next step.
TEST(Correcciones, CierreDelTurno) {
  Local5 s;
  // The missing amount is reported although no shift is open either: the body is checked first.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", "{}"), error("Falta monto_contado (lo que contaste en la caja)"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":150000})"), error("No hay turno de caja abierto"));
  // A null shift id counts as not given, while the text '3' below is refused as a wrong type.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":150000,"id_turno":null})"),
            error("No hay turno de caja abierto"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":150000,"id_turno":"3"})"),
            error("El turno tiene que ser un número entero (recibido '3')"));
  const std::string turno = s.turno();
  // Unlike an absent amount, a null one is reported as a wrong type, so the two messages differ.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":null})"),
            error("El monto contado tiene que ser un número (recibido None)"));
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":-1})"),
            error("El monto contado no puede ser negativo"));
  // After these refusals the shift is still open and no account movement has been written.
  EXPECT_EQ(s.l.uno("SELECT estado || '|' || (SELECT count(*) FROM movimientos_cuenta) FROM turnos_caja WHERE id = " +
                    turno),
            "abierto|0");

  const std::string id = s.linea();
  ASSERT_EQ(s.como(s.caja, "POST", "/api/linea/" + id + "/cancelar", "{}").first, 200);
  // An unreconciled cancellation leaves a stock question open and blocks the closing. The message
  // lists the line ids, so the cashier can find them.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":100000})"),
            error("No se puede cerrar la caja: 1 cancelación(es) sin reconciliar (líneas [" + id +
                  "]). Resolvelas desde la pantalla del cajero, en la mesa de cada una."));
  // Once it is reconciled the shift can close, whichever way the stock was decided.
  ASSERT_EQ(s.como(s.caja, "POST", "/api/linea/" + id + "/reconciliar", R"({"gasto_insumo":true})").first, 200);

  // The cashier who may not see the detail gets and prints the reduced form.
  s.l.ejecutar("UPDATE configuracion_local SET cajero_ve_cierre = 0");
  // The printer is not configured, and yet the closing succeeds: the printing problem is reported
  // inside the answer and does not undo the shift's closing.
  auto r = s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":100000,"nota":"ok"})");
  ASSERT_EQ(r.first, 200) << r.second;
  EXPECT_TRUE(tiene(r, R"("cierre":{"arqueo":)") && tiene(r, R"("detalle_oculto":true)") && !tiene(r, "\"propinas\"") &&
              tiene(r, R"("impresion":{)") && tiene(r, "impresora no configurada"))
      << r.second;
  EXPECT_EQ(s.l.uno("SELECT estado FROM turnos_caja WHERE id = " + turno), "cerrado");
  // The closed shift is not picked up again; without an open one there is nothing to close.
  EXPECT_EQ(s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":100000})"), error("No hay turno de caja abierto"));

  // Reading a closing: the opener and the admin; the admin sees it whole.
  auto propio = s.como(s.caja, "GET", "/api/turno/" + turno + "/cierre");
  // Caro opened this shift, so she may read its closing, but still in the reduced form the setting
  // imposes.
  EXPECT_TRUE(propio.first == 200 && tiene(propio, R"("detalle_oculto":true)")) << propio.second;
  auto entero = s.como(s.admin, "GET", "/api/turno/" + turno + "/cierre");
  // The stored document is complete even though a cashier closed the shift; the reduction applies
  // to what is shown.
  EXPECT_TRUE(entero.first == 200 && !tiene(entero, "detalle_oculto") && tiene(entero, "\"version_formato\"")) << entero.second;
  s.l.usuario("Otro", {"cajero"});
  const std::string otro = s.l.entrar("Otro");
  // The refusal is the same for another's shift and for shift 7, which does not exist, so a
  // cashier cannot learn from it which shifts there are. The admin is told with a 404.
  const auto ajeno = error("El cierre de un turno ajeno es del admin. Sólo podés ver el cierre de los turnos que abriste o "
                           "cerraste vos.",
                           403);
  EXPECT_EQ(s.como(otro, "GET", "/api/turno/" + turno + "/cierre"), ajeno);
  EXPECT_EQ(s.como(otro, "GET", "/api/turno/7/cierre"), ajeno);
  EXPECT_EQ(s.como(s.admin, "GET", "/api/turno/7/cierre"), error("No existe el turno de caja #7.", 404));
  const std::string abierto = s.turno();
  // An open shift has no closing to read, which is a 404 with a text of its own.
  EXPECT_EQ(s.como(s.admin, "GET", "/api/turno/" + abierto + "/cierre"),
            error("El turno de caja #" + abierto + " todavía no se cerró.", 404));

  // An admin closing sees and prints the whole document.
  r = s.como(s.admin, "POST", "/api/turno/cerrar", R"({"monto_contado":100000})");
  // The detail shown depends on who is asking: the setting that hides it from cashiers is still in
  // force, and the shift was opened by one.
  EXPECT_TRUE(r.first == 200 && tiene(r, "\"propinas\"") && !tiene(r, "detalle_oculto")) << r.second;
  // Without a printer no print job is queued, so nothing is left waiting to come out later.
  EXPECT_EQ(s.l.uno("SELECT count(*) FROM trabajos_impresion WHERE tipo = 'cierre'"), "0");  // no printer configured
}

// Once the shift is closed, a failure to decide how much of it the cashier
// sees does not turn the closing into the 500 page: the reduced document is
// answered and printed, and the failure is in the log.
TEST(Correcciones, UnCierreHechoNoContestaLaPaginaDeError) {
  Local5 s;
  // The log has to be registered before the closing, since the failure is looked for in its file
  // at the end.
  ASSERT_TRUE(transversal::registrar_log(s.l.estado->ruta_base.string()));
  const std::string turno = s.turno();
  // The settings read well until the closing is stored, and fail after.
  s.l.ejecutar("ALTER TABLE configuracion_local RENAME TO configuracion_guardada");
  // In SQLite json('roto') raises an error for malformed JSON, and CASE evaluates it only once
  // cierres_caja has a row. Until then the view returns the settings unchanged, so the same query
  // works before the closing is stored and fails after.
  s.l.ejecutar("CREATE VIEW configuracion_local AS SELECT * FROM configuracion_guardada WHERE CASE WHEN EXISTS "
               "(SELECT 1 FROM cierres_caja) THEN json('roto') ELSE 1 END");
  auto r = s.como(s.caja, "POST", "/api/turno/cerrar", R"({"monto_contado":100000})");
  ASSERT_EQ(r.first, 200) << r.second;
  // Not knowing what the cashier may see is resolved towards showing less: the reduced form is
  // sent, without the tips.
  EXPECT_TRUE(tiene(r, R"("cierre":{"arqueo":{)") && tiene(r, R"("detalle_oculto":true,"movimientos_caja":{)") &&
              tiene(r, R"(,"version_formato":1},)") && !tiene(r, "\"propinas\"") && tiene(r, "(detalle oculto por"))
      << r.second;
  // The closing itself stands; the later failure did not roll it back.
  EXPECT_EQ(s.l.uno("SELECT estado FROM turnos_caja WHERE id = " + turno), "cerrado");
  const std::string log = ::pruebas::leer_archivo(s.l.estado->ruta_base.parent_path() / "pos.log");
  // The log names the shift and gives the cause on a line of its own after the message, since the
  // cashier's answer does not show that something failed.
  EXPECT_NE(log.find(" ERROR contabilidad: Cierre del turno " + turno +
                     ": no se pudo ver qué parte del cierre muestra; va la reducida\nInterno("),
            std::string::npos)
      << log;
}

// The shifts are inserted directly and have no stored closing document, so the list must also
// include closed shifts without one.
TEST(Correcciones, ListaDeCierres) {
  Local5 s;
  // The first account of a new database gets id 1, which the inserts below use.
  s.l.ejecutar("INSERT INTO cuentas_financieras (nombre, tipo) VALUES ('Caja', 'efectivo')");
  // Sixty-five shifts, five above the default limit of 60, each closed one hour after the one
  // before. The different times make the newest one recognizable.
  for (int i = 0; i < 65; ++i)
    s.l.ejecutar("INSERT INTO turnos_caja (id_cuenta, monto_apertura, estado, fecha_cierre) VALUES (1, 0, 'cerrado', "
                 "datetime('2025-01-01', '+" + std::to_string(i) + " hours'))");
  // Without a usable limit the list has 60 rows, and 0 counts as unusable too. A negative limit
  // lifts it and gives all 65. Number texts such as "1_0" and "+3" are read as 10 and 3.
  const std::pair<std::string, std::string> casos[] = {
      {"", "60"}, {"?limite=abc", "60"}, {"?limite=0", "60"}, {"?limite=-1", "65"}, {"?limite=1_0", "10"}, {"?limite=+3", "3"},
  };
  for (const auto& [consulta, cuantos] : casos) {
    auto r = s.como(s.admin, "GET", "/api/admin/cierres" + consulta);
    size_t n = 0;
    // Counts the rows by a key that each one carries, without parsing the JSON.
    for (size_t i = r.second.find("\"tiene_documento\""); i != std::string::npos; i = r.second.find("\"tiene_documento\"", i + 1)) ++n;
    EXPECT_EQ(std::to_string(n), cuantos) << consulta;
  }
  // This is one more than the largest signed 64-bit number. It is a proper number, so it is
  // refused instead of falling back to 60 as "abc" does.
  EXPECT_EQ(s.como(s.admin, "GET", "/api/admin/cierres?limite=9223372036854775808"), error("El identificador está fuera de rango"));
  auto r = s.como(s.admin, "GET", "/api/admin/cierres?limite=1");
  // The newest comes first: the last insert is 64 hours after the start of January 1, which is two
  // days and 16 hours.
  EXPECT_TRUE(tiene(r, R"("fecha_cierre":"2025-01-03 16:00:00")")) << r.second;
  EXPECT_EQ(s.como(s.caja, "GET", "/api/admin/cierres").first, 403);
}

}  // namespace
}  // namespace servidor::despacho_nucleo
