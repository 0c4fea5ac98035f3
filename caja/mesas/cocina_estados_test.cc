/*
 * Moves order lines through their kitchen states on a test database and reads the tables back with
 * SQL, so what a step does to dishes, rush requests, last actions and accounts is checked along
 * with its answer. The fixture seeds two open tables, and each test adds its own lines, paid or
 * unpaid, before acting on them. The service mode splits the expectations: at tables a finished
 * line leaves a dish waiting, at the counter the dish is born delivered and a settled account
 * closes. Steps inside a test build on one another, so their order matters. Where a time is
 * compared, the clock is set in a small scope around the call.
 */
#include <gtest/gtest.h>

#include "caja/configuracion/guardar.h"
#include "caja/db/cocina.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/cocina.h"
#include "nucleo/entrada.h"

namespace caja::mesas::cocina {
namespace {

using apoyo::a_las;
using apoyo::js;
using apoyo::n;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;
using puro::ValorPy;


// Expected when refunds and items settled without refund together use up the whole line, as 1000 +
// 1000 do for the line of 2000 in RechazosQueNoTocanNada.
const std::string kRefundida =
    "Esa línea ya se reintegró o se resolvió entera: no queda nada por cocinar. Actualizá la pantalla.";

// Ana's table 9 and table 5 (both open), Sopa; Coci cooks.
class EstadosDeLinea : public ::testing::Test {
 protected:
  // Table 9 is session 1 and belongs to Ana; table 5 is session 2 and has no user.
  void SetUp() override {
    ana = b.usuario("Ana", "mozo");
    coci = b.usuario("Coci", "produccion");
    ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario) VALUES (1, '9', 'mesa', " +
                         n(ana) + "), (2, '5', 'mesa', NULL)"),
              "");
    // These hold order ids, which new lines hang from. Queries on sesiones_mesa use the session
    // ids 1 and 2 instead.
    nueve = b.pedido(1);
    cinco = b.pedido(2);
  }
  // Sends the state as text through the station's own entry, which takes the path and not a
  // session, so its result can be read back as soon as it returns. States that aren't text have to
  // call cambiar_estado_linea directly.
  Res<ValorRespuesta> poner(int64_t id, const std::string& estado, std::optional<int64_t> usuario,
                            std::optional<std::string> rol = std::nullopt) {
    return cambiar_estado_linea(b.ruta(), id, ValorPy::Str(estado), usuario, rol);
  }
  // Each dish of the line as "estado/nacio_entregado/id_usuario_resuelve", by id.
  std::string platos(int64_t id_detalle) {
    // quote() turns a missing user into the text NULL; without it the whole concatenation would be
    // NULL and group_concat would skip that dish. The inner ORDER BY puts the dishes in the order
    // they were made, and a line with no dishes reads as "None".
    return b.texto(
        "SELECT group_concat(estado || '/' || nacio_entregado || '/' || quote(id_usuario_resuelve), ',') "
        "FROM (SELECT * FROM platos_listos WHERE id_detalle = " +
        n(id_detalle) + " ORDER BY id)");
  }
  // `c` is pasted in as SQL, so it may be an expression over several columns. Wrap columns that
  // can be NULL in quote(), or one of them blanks the whole text.
  std::string columna(int64_t id_detalle, const std::string& c) {
    return b.texto("SELECT " + c + " FROM detalle_pedido WHERE id = " + n(id_detalle));
  }
  // Covers every user and sets no order, so compare it whole only while at most one row is
  // expected. No rows read as "None".
  std::string ultima_accion() {
    return b.texto("SELECT group_concat(id_usuario || ' ' || accion || ' ' || id_hecho) FROM ultima_accion");
  }
  // Writes the setting directly, so dishes already waiting stay as they are;
  // cambiar_modalidad_atencion would deliver them. Call it before finishing any line.
  void mostrador() { ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET modalidad_atencion = 'mostrador'"), ""); }

  apoyo::BaseDeMesas b;
  int64_t ana = 0, coci = 0, nueve = 0, cinco = 0;
};

// Follows one line through finish, repeated finish, return to the stove and a last finish. A
// single waiting dish must survive all of it.
TEST_F(EstadosDeLinea, EnServicioDeMesaTerminarHaceUnPlatoQueEspera) {
  const int64_t l = b.linea(nueve, 1, 1000);
  {
    // `hora` sets the clock only until the closing brace, so each step can have its own time and
    // the stamps tell which step wrote them.
    const auto hora = a_las(11, 50);
    auto r = poner(l, "en_preparacion", coci, "produccion");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r), "{\"estado\":\"en_preparacion\",\"id_detalle\":" + n(l) + "}\n");
  }
  EXPECT_EQ(platos(l), "None");
  EXPECT_EQ(columna(l, "id_usuario_estado || ' ' || rol_estado || ' ' || fecha_estado"),
            n(coci) + " produccion 2025-03-01 11:50:00");
  EXPECT_EQ(ultima_accion(), "None");  // only finishing is undoable

  ASSERT_EQ(b.ejecutar("INSERT INTO apuros (id_detalle, id_usuario) VALUES (" + n(l) + ", " + n(ana) + ")"), "");
  {
    const auto hora = a_las(12, 0);
    ASSERT_TRUE(poner(l, "terminado", coci, "produccion"));
  }
  // The 0 marks a dish that was not born delivered, and NULL that nobody has resolved it yet.
  EXPECT_EQ(platos(l), "pendiente/0/NULL");
  EXPECT_EQ(b.texto("SELECT estado || ' ' || fecha_resolucion FROM apuros"), "cerrado 2025-03-01 12:00:00");
  // For a finish, id_hecho is the line's id; for a delivery it is the dish's id.
  EXPECT_EQ(ultima_accion(), n(coci) + " terminado_cocina " + n(l));
  EXPECT_EQ(columna(l, "terminado_en"), "2025-03-01 12:00:00");

  // Finishing again: no second dish, the first finish time kept, a new rush request closed.
  ASSERT_EQ(b.ejecutar("INSERT INTO apuros (id_detalle) VALUES (" + n(l) + ")"), "");
  {
    const auto hora = a_las(12, 5);
    ASSERT_TRUE(poner(l, "terminado", ana, "mozo"));
  }
  EXPECT_EQ(platos(l), "pendiente/0/NULL");
  // The repeated finish moves fecha_estado to 12:05 but leaves terminado_en at 12:00, so the
  // kitchen time is measured to the first finish.
  EXPECT_EQ(columna(l, "terminado_en || ' ' || fecha_estado"), "2025-03-01 12:00:00 2025-03-01 12:05:00");
  EXPECT_EQ(b.entero("SELECT count(*) FROM apuros WHERE estado = 'vigente'"), 0);
  EXPECT_EQ(ultima_accion(), n(coci) + " terminado_cocina " + n(l));  // nothing new was finished

  // Back to the stove: the waiting dish stays, and finishing once more makes no other.
  ASSERT_TRUE(poner(l, "en_preparacion", coci));
  // Leaving 'terminado' clears the finish time, so the next finish counts as a new one. The dish
  // is kept because only dishes born delivered are undone.
  EXPECT_EQ(columna(l, "quote(terminado_en)"), "NULL");
  EXPECT_EQ(platos(l), "pendiente/0/NULL");
  ASSERT_TRUE(poner(l, "terminado", coci));
  EXPECT_EQ(platos(l), "pendiente/0/NULL");
}

// Closing needs both conditions: the dish is delivered at once and nothing is owed. Table 5 meets
// both, while table 9 meets only the first.
TEST_F(EstadosDeLinea, EnMostradorElPlatoNaceEntregadoYLaCuentaSeCierraSola) {
  mostrador();
  // Table 5: its only line is paid; finishing it delivers it and the account closes.
  const int64_t pagada =
      b.linea(cinco, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}, {"estado_linea", "'en_preparacion'"}});
  {
    const auto hora = a_las(12, 0);
    ASSERT_TRUE(poner(pagada, "terminado", ana, "mozo"));
  }
  EXPECT_EQ(platos(pagada), "entregado/1/" + n(ana));
  // No filter by line is needed yet: this is the only dish in the database at this point.
  EXPECT_EQ(b.texto("SELECT rol_resuelve || ' ' || fecha_resolucion FROM platos_listos"), "mozo 2025-03-01 12:00:00");
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 2"), "cerrada");

  // Table 9 still owes money: it stays open. Leaving 'terminado' undoes the born-delivered dish.
  const int64_t l = b.linea(nueve, 1, 1000);
  ASSERT_TRUE(poner(l, "terminado", coci));
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "abierta");
  ASSERT_TRUE(poner(l, "pendiente", coci));
  EXPECT_EQ(platos(l), "deshecho/1/" + n(coci));
  ASSERT_TRUE(poner(l, "terminado", coci));
  // An undone dish is not revived. The second finish adds a new one, unlike at tables, where the
  // waiting dish is reused.
  EXPECT_EQ(platos(l), "deshecho/1/" + n(coci) + ",entregado/1/" + n(coci));
}

// The counterpart of the counter case: the line is just as paid, but its dish still waits for a
// waiter, and that alone keeps the account open.
TEST_F(EstadosDeLinea, EnServicioDeMesaLaCuentaEsperaAlMozo) {
  const int64_t pagada = b.linea(cinco, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  ASSERT_TRUE(poner(pagada, "terminado", coci));
  EXPECT_EQ(platos(pagada), "pendiente/0/NULL");
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 2"), "abierta");
}

// Every refusal leaves everything as it was: the line, its dishes, its rush
// request and the last action.
TEST_F(EstadosDeLinea, RechazosQueNoTocanNada) {
  const int64_t pendiente = b.linea(nueve, 1, 1000);
  const int64_t cancelada = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  const int64_t pagada =
      b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'terminado'"}, {"estado_pago", "'pagado'"}});
  const int64_t pagada_sin_hacer = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  // Half of this line is refunded and the other half settled without refund, 1000 + 1000 of 2000,
  // so nothing is left to cook. The cash account and shift below are there so that the second
  // record has a shift to point to.
  const int64_t reintegrada = b.linea(nueve, 1, 2000, "unidad", {{"estado_linea", "'en_preparacion'"}});
  ASSERT_EQ(
      b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja de prueba', 'efectivo');"
                 "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 90, 0);"
                 "INSERT INTO reintegros_item (id_detalle, cantidad_base, monto, motivo, idempotency_key) VALUES (" +
                 n(reintegrada) +
                 ", 1000, 9000, 'frío', 'r1');"
                 "INSERT INTO no_reintegrados_item (id_detalle, cantidad_base, motivo, idempotency_key, "
                 "id_turno_caja) VALUES (" +
                 n(reintegrada) +
                 ", 1000, 'se cayó', 'n1', 1);"
                 "INSERT INTO apuros (id_detalle) VALUES (" +
                 n(reintegrada) + ")"),
      "");
  const std::string invalido = "Estado inválido. Permitidos: pendiente, en_preparacion, terminado, cancelado";
  const std::string cancelar =
      "Cancelar no es un paso de cocina: la línea la cancela la caja, o el mozo propone la cancelación";
  struct Caso {
    int64_t linea;
    ValorPy estado;
    std::string error;
  } casos[] = {
      {pendiente, ValorPy::Str("listo"), invalido},
      {pendiente, ValorPy::Int(3), invalido},
      {pendiente, ValorPy::None(), invalido},
      {pendiente, ValorPy::Str("Terminado"), invalido},
      {pendiente, ValorPy::Str("cancelado"), cancelar},
      {cancelada, ValorPy::Str("cancelado"), cancelar},
      {cancelada, ValorPy::Str("pendiente"), "La línea está cancelada"},
      {cancelada, ValorPy::Str("terminado"), "La línea está cancelada"},
      {pagada, ValorPy::Str("pendiente"), "La línea ya está pagada"},
      {pagada_sin_hacer, ValorPy::Str("en_preparacion"), "La línea ya está pagada"},
      {999, ValorPy::Str("pendiente"), "Línea 999 no existe"},
      {999, ValorPy::Str("cancelado"), "Línea 999 no existe"},
      {reintegrada, ValorPy::Str("terminado"), kRefundida},
  };
  // The nullable columns go through quote() so that a line without stamps still appears in the
  // snapshot; otherwise a change to it could go unnoticed.
  const std::string consulta =
      "SELECT group_concat(id || estado_linea || quote(fecha_estado) || quote(terminado_en) || "
      "quote(id_usuario_estado), '|') FROM detalle_pedido";
  const std::string lineas = b.texto(consulta);
  {
    const auto hora = a_las(13, 0);  // any write would stamp this hour
    for (const Caso& c : casos) {
      auto r = cambiar_estado_linea(b.ruta(), c.linea, c.estado, ana, "mozo");
      ASSERT_FALSE(r) << c.error;
      EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
    }
  }
  EXPECT_EQ(b.texto(consulta), lineas);
  // Even `pagada` has no dish, because it was inserted as finished instead of being moved there.
  EXPECT_EQ(b.entero("SELECT count(*) FROM platos_listos"), 0);
  // The rush request belongs to the fully settled line. Finishing closes requests, so one still
  // open shows that the refused finish stopped before that or was rolled back.
  EXPECT_EQ(b.entero("SELECT count(*) FROM apuros WHERE estado = 'vigente'"), 1);
  EXPECT_EQ(ultima_accion(), "None");

  // A paid line may still be finished.
  ASSERT_TRUE(poner(pagada_sin_hacer, "terminado", ana));
  EXPECT_EQ(platos(pagada_sin_hacer), "pendiente/0/NULL");
  // Finishing a paid line that is already finished is accepted too; the paid rule stops only the
  // other states.
  ASSERT_TRUE(poner(pagada, "terminado", ana));
}

TEST_F(EstadosDeLinea, SinUsuarioOSinRegistrarNoQuedaUltimaAccion) {
  const int64_t l = b.linea(nueve, 1, 1000);
  ASSERT_TRUE(poner(l, "terminado", std::nullopt));
  // Both columns are NULL, so a step without a user is stored as such and not given to anybody.
  // The dish is made all the same.
  EXPECT_EQ(columna(l, "quote(id_usuario_estado) || quote(rol_estado)"), "NULLNULL");
  EXPECT_EQ(platos(l), "pendiente/0/NULL");

  // Order creation finishes lines that need no kitchen without recording anything.
  const int64_t bebida = b.linea(nueve, 1, 1000);
  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  // Ana is passed as the user on purpose: it is the flag, not a missing user, that keeps the last
  // action from being recorded.
  auto r = aplicar_estado_linea(*s, bebida, "terminado", ana, std::string("mozo"), /*registrar_ultima_accion=*/false);
  ASSERT_TRUE(r) << r.error();
  // aplicar_estado_linea never commits, so the session has to be closed, keeping its writes,
  // before the checks below can see the dish.
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true));
  EXPECT_EQ(platos(bebida), "pendiente/0/NULL");
  EXPECT_EQ(ultima_accion(), "None");
}

// A second finish sent later would be accepted, as the first test shows. It is refused here only
// because the line's state changed between its read and its write.
TEST_F(EstadosDeLinea, DeDosTerminadosALaVezElSegundoSeEntera) {
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'en_preparacion'"}});
  // Both read 'en_preparacion'; one finishes the line and the other finds it changed.
  const auto r = b.a_la_vez(
      [&](int i) { return cambiar_estado_linea(b.ruta(), l, ValorPy::Str("terminado"), i == 0 ? ana : coci, "mozo"); });
  // Exactly one call may win, and either user can be the winner, so the loser is picked by result
  // and not by position.
  ASSERT_NE(r[0].ok(), r[1].ok());
  const auto& perdio = r[0].ok() ? r[1] : r[0];
  EXPECT_EQ(perdio.error(), ErrorNegocio::Valor("La línea cambió mientras tanto (ahora está 'terminado'). Actualizá "
                                                "la pantalla y volvé a intentar."));
  EXPECT_EQ(platos(l), "pendiente/0/NULL");
  EXPECT_EQ(b.entero("SELECT count(*) FROM ultima_accion"), 1);
}

// The row is deleted last because the updates before it need a row to change.
TEST_F(EstadosDeLinea, ElModoSeLeeComoMesaSalvoMostradorExacto) {
  const struct {
    const char* sql;
    const char* modo;
  } casos[] = {
      {"UPDATE configuracion_local SET modalidad_atencion = NULL", "mesa"},
      {"UPDATE configuracion_local SET modalidad_atencion = 'mostrador'", "mostrador"},
      {"UPDATE configuracion_local SET modalidad_atencion = 'mesa'", "mesa"},
      {"DELETE FROM configuracion_local", "mesa"},
  };
  for (const auto& c : casos) {
    ASSERT_EQ(b.ejecutar(c.sql), "");
    auto s = nucleo::abrir_conexion(b.ruta());
    ASSERT_TRUE(s);
    // "?" is neither mode, so a failed read shows up as a mismatch and can't pass for 'mesa'.
    EXPECT_EQ(modalidad_atencion(s->conexion).valor_o("?"), c.modo) << c.sql;
  }
}

// Three dishes wait at two tables; table 9 owes nothing else, table 5 still
// owes money.
TEST_F(EstadosDeLinea, PasarAMostradorEntregaTodoLoQueEspera) {
  // The lines are finished in the order table 9, table 5, table 9, so the ids expected below
  // follow the dishes and are not grouped by account.
  const int64_t a = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  const int64_t c5 = b.linea(cinco, 1, 1000);
  const int64_t c = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  for (int64_t l : {a, c5, c}) ASSERT_TRUE(poner(l, "terminado", coci));
  const std::string ids = b.texto("SELECT group_concat(id) FROM (SELECT id FROM platos_listos ORDER BY id)");

  auto s = nucleo::abrir_conexion(b.ruta());
  ASSERT_TRUE(s);
  auto mesa = cambiar_modalidad_atencion(*s, "mesa", ana, std::string("admin"));
  ASSERT_TRUE(mesa) << mesa.error();
  EXPECT_TRUE(mesa->empty());  // switching to table service only stores the mode
  {
    const auto hora = a_las(12, 30);
    auto r = cambiar_modalidad_atencion(*s, "mostrador", ana, std::string("admin"));
    ASSERT_TRUE(r) << r.error();
    std::string entregados;
    // Joined with commas to match the text group_concat gave for `ids`, which makes the order of
    // the returned list part of the check.
    for (int64_t id : *r) entregados += (entregados.empty() ? "" : ",") + n(id);
    EXPECT_EQ(entregados, ids);
  }
  // The switch works inside this session, so its writes must be committed here before they are
  // read back through `b`.
  ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true));
  EXPECT_EQ(b.texto("SELECT group_concat(estado || ' ' || nacio_entregado || ' ' || id_usuario_resuelve || ' ' || "
                    "rol_resuelve || ' ' || fecha_resolucion, '|') FROM platos_listos"),
            "entregado 0 " + n(ana) + " admin 2025-03-01 12:30:00|entregado 0 " + n(ana) +
                " admin 2025-03-01 12:30:00|entregado 0 " + n(ana) + " admin 2025-03-01 12:30:00");
  // Both tables had all their dishes delivered, but table 5 still has an unpaid line, so only
  // table 9 closes.
  EXPECT_EQ(b.texto("SELECT group_concat(estado) FROM (SELECT estado FROM sesiones_mesa ORDER BY id)"),
            "cerrada,abierta");
  EXPECT_EQ(b.texto("SELECT modalidad_atencion FROM configuracion_local"), "mostrador");
  // Delivered by the switch, not born delivered: reopening the line keeps them.
  ASSERT_TRUE(poner(c5, "pendiente", coci));
  // nacio_entregado is 0 here, and reopening a line undoes only dishes marked 1. Compare
  // "deshecho/1" in the counter test.
  EXPECT_EQ(platos(c5), "entregado/0/" + n(ana));
}

// Goes through the settings update, with cambio_de_modalidad handed in as the callback, to show
// that saving the mode has the same effects as calling the change directly: the waiting dish is
// delivered and the paid account closes.
TEST_F(EstadosDeLinea, ElCambioDeModoLlegaPorLaConfiguracion) {
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  ASSERT_TRUE(poner(l, "terminado", coci));
  auto cuerpo = nucleo::leer_json(R"({"modalidad_atencion": "mostrador"})");
  ASSERT_TRUE(cuerpo && cuerpo->como_dict());
  auto r =
      configuracion::guardar_configuracion(b.ruta(), Actor{ana, "admin"}, *cuerpo->como_dict(), &cambio_de_modalidad);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(platos(l), "entregado/0/" + n(ana));
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");
}

// Delivery by a waiter at table service: the line is paid and this was its only waiting dish, so
// handing it over also closes table 9.
TEST_F(EstadosDeLinea, EntregarUnPlatoListo) {
  const int64_t l = b.linea(nueve, 1, 1000, "unidad", {{"estado_pago", "'pagado'"}});
  ASSERT_TRUE(poner(l, "terminado", coci));
  const int64_t plato = b.entero("SELECT id FROM platos_listos");
  {
    const auto hora = a_las(12, 10);
    auto r = db::entregar_plato_listo(b.ruta(), plato, ana, "mozo");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r),
              "{\"entregado_por\":\"Ana\",\"estado\":\"entregado\",\"fecha_resolucion\":\"2025-03-01 "
              "12:10:00\",\"id_detalle\":" +
                  n(l) + ",\"id_plato\":" + n(plato) + ",\"id_usuario\":" + n(ana) + "}\n");
  }
  EXPECT_EQ(b.texto("SELECT rol_resuelve FROM platos_listos"), "mozo");
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");
  // Here id_hecho is the dish, not the line.
  EXPECT_EQ(b.texto("SELECT accion || ' ' || id_hecho FROM ultima_accion WHERE id_usuario = " + n(ana)),
            "entregado " + n(plato));

  const int64_t sin_nombre = b.usuario("", "mozo");
  const int64_t otra = b.linea(cinco, 1, 1000, "unidad", {{"estado_linea", "'terminado'"}});
  // These dishes are written directly to reach resolved states that are awkward to produce through
  // the calls. Ids from 50 up stay clear of the dish made above.
  ASSERT_EQ(b.ejecutar("INSERT INTO platos_listos (id, id_detalle, estado, id_usuario_resuelve) VALUES (50, " +
                       n(otra) + ", 'entregado', NULL), (51, " + n(otra) + ", 'entregado', " + n(sin_nombre) +
                       "), (52, " + n(otra) + ", 'deshecho', NULL)"),
            "");
  const struct {
    int64_t plato;
    std::string error;
  } casos[] = {
      {plato, "Ese plato ya lo entregó Ana"},    {50, "Ese plato ya lo entregó otro mozo"},
      {51, "Ese plato ya lo entregó otro mozo"}, {52, "Ese plato listo ya no está pendiente"},
      {999, "Ese plato listo (999) no existe"},
  };
  for (const auto& c : casos) {
    auto r = db::entregar_plato_listo(b.ruta(), c.plato, coci, "produccion");
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
  }
  // Coci's refused attempt must not replace Ana as the one who delivered the dish.
  EXPECT_EQ(b.texto("SELECT id_usuario_resuelve FROM platos_listos WHERE id = " + n(plato)), n(ana));
  EXPECT_EQ(b.entero("SELECT count(*) FROM ultima_accion WHERE id_usuario = " + n(coci)), 1);  // its finish only
}

// Hurrying is repeatable: the second call gives the same answer and adds no row, so the query
// after the loop finds a single request.
TEST_F(EstadosDeLinea, ApurarUnaLinea) {
  const int64_t l = b.linea(nueve, 1, 1000);
  const int64_t hecha = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'terminado'"}});
  const int64_t cancelada = b.linea(nueve, 1, 1000, "unidad", {{"estado_linea", "'cancelado'"}});
  for (int i = 0; i < 2; ++i) {
    auto r = db::apurar_linea(b.ruta(), l, ana, "mozo");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(js(*r), "{\"apurado\":true,\"id_detalle\":" + n(l) + "}\n");
  }
  EXPECT_EQ(b.texto("SELECT group_concat(estado || ' ' || id_usuario || ' ' || rol) FROM apuros"),
            "vigente " + n(ana) + " mozo");
  // Finished and cancelled lines share one refusal, since neither is in the kitchen any more.
  for (int64_t id : {hecha, cancelada}) {
    auto r = db::apurar_linea(b.ruta(), id, ana, "mozo");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErrorNegocio::Valor("Esa línea ya salió de cocina: no hay nada que apurar"));
  }
  auto r = db::apurar_linea(b.ruta(), 999, std::nullopt, std::nullopt);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("Línea 999 no existe"));

  // Finished and sent back, the line can be hurried again.
  ASSERT_TRUE(poner(l, "terminado", coci));
  ASSERT_TRUE(poner(l, "en_preparacion", coci));
  ASSERT_TRUE(db::apurar_linea(b.ruta(), l, std::nullopt, std::nullopt));
  // Finishing closed the first request, so the new call opens a second one instead of reusing the
  // old row. It is accepted without a user or role.
  EXPECT_EQ(b.texto("SELECT group_concat(estado) FROM (SELECT estado FROM apuros ORDER BY id)"), "cerrado,vigente");
}

}  // namespace
}  // namespace caja::mesas::cocina
