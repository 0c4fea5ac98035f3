/*
 * Runs the undo of a user's last action against a test database and checks the answer, the rows
 * put back and the trace left behind. A Local builds the scene and wraps the calls: a test
 * finishes a line, delivers a dish or attends a call through the program's own functions, reads
 * the remembered action with leer, then reverses it with deshacer. Times come from a_las values
 * kept alive in a scope, so timestamps can be written out in the expected texts. The last test
 * goes through a table of refusals, each prepared in a Local of its own, and checks the exact
 * error and that the action can still be read.
 */
#include "caja/db/ultima_accion.h"

#include <gtest/gtest.h>

#include <functional>

#include "caja/db/cocina.h"
#include "caja/db/llamados.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/cancelaciones.h"

namespace caja::db {
namespace {

using mesas::apoyo::a_las;
using mesas::apoyo::js;
using mesas::apoyo::n;
using nucleo::ErrorNegocio;
using nucleo::ValorRespuesta;

// Ana waits on table 9 (session 1), where Juan sits; Coci cooks; Caja
// works the cash desk. Sopa goes to the kitchen.
class Local {
 public:
  // The order matters: the session row stores Ana's id, so the users come first, and Juan can only
  // be added once session 1 is there.
  Local() {
    ana = b.usuario("Ana", "mozo");
    coci = b.usuario("Coci", "produccion");
    caja = b.usuario("Caja", "cajero");
    // The checks are EXPECT and not ASSERT because ASSERT returns from the function, which a
    // constructor does not allow. A broken setup is reported and the test goes on.
    EXPECT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo, id_usuario) VALUES (1, '9', 'mesa', " +
                         n(ana) + ");"
                         "INSERT INTO comensales (id, id_sesion, etiqueta) VALUES (1, 1, 'Juan')"),
              "");
    pedido = b.pedido(1);
  }
  // A line of Juan's, two units.
  int64_t linea(const std::string& estado = "en_preparacion", const std::string& pago = "pendiente") {
    // The quantity is passed in thousandths: 2000 is read back as "cantidad":2.0 in the
    // descriptions below. The states go in as SQL text, hence the inner quotes.
    return b.linea(pedido, 1, 2000, "unidad",
                   {{"id_comensal", "1"}, {"estado_linea", "'" + estado + "'"}, {"estado_pago", "'" + pago + "'"}});
  }
  // Goes through poner_estado_linea and not a plain UPDATE, because that call is what creates the
  // dish row and leaves the action that the undo looks for.
  Res<ValorRespuesta> terminar(int64_t l, int64_t quien, const char* rol = "produccion") {
    return poner_estado_linea(b.ruta(), l, "terminado", quien, rol);
  }
  // A line finished twice has two dish rows, the older one no longer current, so the highest id is
  // the dish of the latest finish.
  int64_t plato_de(int64_t l) { return b.entero("SELECT max(id) FROM platos_listos WHERE id_detalle = " + n(l)); }
  Res<ValorRespuesta> entregar(int64_t plato, int64_t quien) {
    return entregar_plato_listo(b.ruta(), plato, quien, "mozo");
  }
  // The diner is pasted in as SQL, so "1" is Juan and "NULL" is a call from the table as a whole.
  // The highest id is the new row because nothing else inserts calls in between.
  int64_t llamado(int64_t sesion, const std::string& comensal, const std::string& tipo) {
    EXPECT_EQ(b.ejecutar("INSERT INTO llamados (id_sesion, id_comensal, tipo) VALUES (" + n(sesion) + ", " + comensal +
                         ", '" + tipo + "')"),
              "");
    return b.entero("SELECT max(id) FROM llamados");
  }
  Res<ValorRespuesta> deshacer(int64_t quien, const char* rol) { return deshacer_ultima_accion(b.ruta(), quien, rol); }
  // An error comes back between angle brackets, so it can't be mistaken for the JSON of an action
  // and its message shows up in the failed comparison.
  std::string leer(int64_t quien) {
    auto r = leer_ultima_accion(b.ruta(), quien);
    return r ? js(*r) : "<" + r.error().mensaje + ">";
  }
  // Everything an undo may touch, as one text.
  std::string todo() {
    return b.texto(
        "SELECT (SELECT group_concat(id_usuario || accion || id_hecho, '|') FROM ultima_accion) || ' ' || (SELECT "
        "group_concat(id || estado || quote(fecha_resolucion) || quote(id_usuario_resuelve), '|') FROM llamados) || ' "
        "' || coalesce((SELECT group_concat(id || estado || quote(fecha_resolucion) || quote(id_usuario_resuelve), "
        "'|') FROM platos_listos), '') || ' ' || (SELECT group_concat(id || estado_linea || quote(terminado_en) || "
        "quote(id_usuario_estado), '|') FROM detalle_pedido) || ' ' || (SELECT group_concat(id || estado || "
        "quote(fecha_cierre), '|') FROM sesiones_mesa) || ' ' || (SELECT group_concat(id || quote(numero_cuenta), "
        "'|') FROM comensales) || ' ' || (SELECT count(*) FROM deshechos)");
  }
  std::string deshechos() {
    // One entry per undo, with two sets of user, role and time: first those of the action, then
    // those of the undo. quote() turns a null into the word NULL; without it a single null would
    // make the whole joined entry null.
    return b.texto(
        "SELECT group_concat(accion || ' ' || id_hecho || ' ' || quote(id_usuario_accion) || ' ' || quote(rol_accion) "
        "|| ' ' || quote(fecha_accion) || ' ' || id_usuario || ' ' || quote(rol) || ' ' || fecha, '|') FROM deshechos");
  }

  mesas::apoyo::BaseDeMesas b;
  int64_t ana = 0, coci = 0, caja = 0, pedido = 0;
};

// Shared by the three cases below in which the rows no longer match the remembered action and no
// more precise reason applies.
const std::string kCambio = "Esa acción ya no se puede deshacer: cambió mientras tanto. Actualizá la pantalla.";

// Follows one undo from end to end: finished at 12:00, read and undone at 12:07, refused a second
// time, then the line is finished again.
TEST(UltimaAccion, DeshacerUnaLineaTerminada) {
  Local x;
  const int64_t l = x.linea();
  {
    // The block ends this clock before the 12:07 one starts. The variable is not read anywhere; it
    // only has to stay alive while the line is finished.
    const auto hora = a_las(12, 0);
    ASSERT_TRUE(x.terminar(l, x.coci));
  }
  const auto hora = a_las(12, 7);
  // The keys are in alphabetical order, as the answer prints them. For a finished line id_hecho is
  // the id of the line, and minutos is 7, from 12:00 to 12:07.
  const std::string descripcion = "\"accion\":\"terminado_cocina\",\"cantidad\":2.0,\"comensal\":\"Juan\","
                                  "\"etiqueta\":\"Mesa 9\",\"id_hecho\":" +
                                  n(l) +
                                  ",\"id_sesion\":1,\"mesa\":\"9\",\"minutos\":7,\"numero_cuenta\":null,\"producto\":"
                                  "\"Sopa\",\"tipo\":\"mesa\"";
  // The memory is per user: Coci finished the line, so Ana has nothing to undo although she serves
  // the same table.
  EXPECT_EQ(x.leer(x.coci), "{" + descripcion + "}\n");
  EXPECT_EQ(x.leer(x.ana), "null\n");

  auto r = x.deshacer(x.coci, "produccion");
  ASSERT_TRUE(r) << r.error();
  // The description sorts "estado" and "mesa_reabierta" into it.
  EXPECT_EQ(js(*r), "{\"accion\":\"terminado_cocina\",\"cantidad\":2.0,\"comensal\":\"Juan\",\"estado\":\"pendiente\","
                    "\"etiqueta\":\"Mesa 9\",\"id_hecho\":" +
                        n(l) +
                        ",\"id_sesion\":1,\"mesa\":\"9\",\"mesa_reabierta\":false,\"minutos\":7,\"numero_cuenta\":"
                        "null,\"producto\":\"Sopa\",\"tipo\":\"mesa\"}\n");
  // The line was en_preparacion before it was finished, yet the undo leaves it pendiente: it goes
  // back to the start of the kitchen's work and not to its earlier state. The finish time is
  // cleared, while the state's time, user and role become those of the undo.
  EXPECT_EQ(x.b.texto("SELECT estado_linea || ' ' || quote(terminado_en) || ' ' || fecha_estado || ' ' || "
                      "id_usuario_estado || ' ' || rol_estado FROM detalle_pedido WHERE id = " +
                      n(l)),
            "pendiente NULL 2025-03-01 12:07:00 " + n(x.coci) + " produccion");
  // The dish row is kept and marked, not deleted, so finishing the line again adds a second row.
  EXPECT_EQ(x.b.texto("SELECT group_concat(estado) FROM platos_listos"), "deshecho");
  // The trace keeps both moments: 12:00:00 for the finish and 12:07:00 for the undo.
  EXPECT_EQ(x.deshechos(), "terminado_cocina " + n(l) + " " + n(x.coci) + " 'produccion' '2025-03-01 12:00:00' " +
                               n(x.coci) + " 'produccion' 2025-03-01 12:07:00");

  // A successful undo uses up the remembered action. No older one takes its place, so a second
  // undo is refused instead of reaching further back.
  EXPECT_EQ(x.leer(x.coci), "null\n");
  EXPECT_EQ(x.deshacer(x.coci, "produccion").error(), ErrorNegocio::Valor("No tenés ninguna acción para deshacer"));
  // The line can be finished again, with a new dish.
  ASSERT_TRUE(x.terminar(l, x.coci));
  // The inner query sorts by id before the states are joined, so the old dish comes first and the
  // new one second.
  EXPECT_EQ(x.b.texto("SELECT group_concat(estado) FROM (SELECT estado FROM platos_listos ORDER BY id)"),
            "deshecho,pendiente");
}

// The same path for a waiter's delivery. What is undone here is a dish and not a line, so id_hecho
// holds the id in platos_listos.
TEST(UltimaAccion, DeshacerUnPlatoEntregado) {
  Local x;
  const int64_t l = x.linea("en_preparacion");
  // Finished outside any fixed clock, because no text expected below contains the time of the
  // finish.
  ASSERT_TRUE(x.terminar(l, x.coci));
  const int64_t plato = x.plato_de(l);
  {
    const auto hora = a_las(12, 10);
    ASSERT_TRUE(x.entregar(plato, x.ana));
  }
  const auto hora = a_las(12, 31);
  // minutos counts from the delivery at 12:10 to 12:31, which is 21. The earlier finish by Coci
  // plays no part in it.
  EXPECT_EQ(x.leer(x.ana), "{\"accion\":\"entregado\",\"cantidad\":2.0,\"comensal\":\"Juan\",\"etiqueta\":\"Mesa "
                           "9\",\"id_hecho\":" +
                               n(plato) +
                               ",\"id_sesion\":1,\"mesa\":\"9\",\"minutos\":21,\"numero_cuenta\":null,\"producto\":"
                               "\"Sopa\",\"tipo\":\"mesa\"}\n");
  auto r = x.deshacer(x.ana, "mozo");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(mesas::apoyo::clave(*r, "estado"), ValorRespuesta::texto("pendiente"));
  // Unlike the undo of a finish, this one uses the same dish row again: it returns to pendiente
  // and loses the time, user and role of its delivery.
  EXPECT_EQ(x.b.texto("SELECT estado || quote(fecha_resolucion) || quote(id_usuario_resuelve) || quote(rol_resuelve) "
                      "FROM platos_listos WHERE id = " +
                      n(plato)),
            "pendienteNULLNULLNULL");
  EXPECT_EQ(x.deshechos(), "entregado " + n(plato) + " " + n(x.ana) + " 'mozo' '2025-03-01 12:10:00' " + n(x.ana) +
                               " 'mozo' 2025-03-01 12:31:00");
  // Back among the dishes to deliver, it can be delivered again.
  ASSERT_TRUE(x.entregar(plato, x.ana));
}

// Attending Juan's call closed the paid and served table; meanwhile table
// 4 opened and its diner took number 1, Juan's. The undo reopens table 9:
// Juan gets the lowest free number, Luz keeps hers.
TEST(UltimaAccion, DeshacerUnLlamadoReabreLaMesa) {
  Local x;
  // Juan starts with number 1 and Luz with 2, so the numbers after the reopening can be told apart
  // from those before it.
  ASSERT_EQ(x.b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja de prueba', 'efectivo');"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, estado) VALUES (1, 90, 0, 'abierto');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (2, 1, 'Luz', 2);"
                         "UPDATE comensales SET numero_cuenta = 1 WHERE id = 1"),
            "");
  // Inserted as already finished and paid, without passing through the kitchen, so its delivered
  // dish has to be added by hand. This way the only action remembered in this test is Ana's.
  const int64_t l = x.linea("terminado", "pagado");
  ASSERT_EQ(x.b.ejecutar("INSERT INTO platos_listos (id_detalle, estado) VALUES (" + n(l) + ", 'entregado')"), "");
  const int64_t llamado = x.llamado(1, "1", "cobro");
  {
    const auto hora = a_las(21, 0);
    ASSERT_TRUE(atender_llamado(x.b.ruta(), llamado, x.ana, "mozo"));
  }
  // Checked before the undo: if the table had not closed, finding it open afterwards would prove
  // nothing.
  ASSERT_EQ(x.b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "cerrada");
  // Happens while table 9 is closed, which is what lets Pedro take a number that Juan had before.
  ASSERT_EQ(x.b.ejecutar("INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (2, '4', 'mesa');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (3, 2, 'Pedro', 1)"),
            "");
  const auto hora = a_las(21, 2);
  auto r = x.deshacer(x.ana, "mozo");
  ASSERT_TRUE(r) << r.error();
  // A call is described by motivo, its type, in place of producto and cantidad. numero_cuenta is
  // null in the answer although Juan has number 3 in the database by then, as checked below.
  EXPECT_EQ(js(*r), "{\"accion\":\"atendido\",\"comensal\":\"Juan\",\"estado\":\"pendiente\",\"etiqueta\":\"Mesa "
                    "9\",\"id_hecho\":" +
                        n(llamado) +
                        ",\"id_sesion\":1,\"mesa\":\"9\",\"mesa_reabierta\":true,\"minutos\":1,\"motivo\":\"cobro\","
                        "\"numero_cuenta\":null,\"tipo\":\"mesa\"}\n");
  EXPECT_EQ(x.b.texto("SELECT estado || quote(fecha_cierre) FROM sesiones_mesa WHERE id = 1"), "abiertaNULL");
  // Pedro holds 1 and Luz 2, so the lowest number left for Juan is 3.
  EXPECT_EQ(x.b.texto("SELECT group_concat(etiqueta || numero_cuenta, ' ') FROM comensales"), "Juan3 Luz2 Pedro1");
  // The call is pending again with no trace of who attended it; that is kept only in deshechos.
  EXPECT_EQ(x.b.texto("SELECT estado || quote(fecha_resolucion) || quote(id_usuario_resuelve) || quote(rol_resuelve) "
                      "FROM llamados"),
            "pendienteNULLNULLNULL");
  EXPECT_EQ(x.deshechos(), "atendido " + n(llamado) + " " + n(x.ana) + " 'mozo' '2025-03-01 21:00:00' " + n(x.ana) +
                               " 'mozo' 2025-03-01 21:02:00");
}

// Counter service: the finished line was born delivered and closed the
// paid account; its undo takes the dish back and reopens the account.
TEST(UltimaAccion, EnMostradorElPlatoNacidoEntregadoSeDeshace) {
  Local x;
  // Turns the scene into counter service: the local's mode changes, and session 1 becomes a
  // takeaway account instead of table 9.
  ASSERT_EQ(x.b.ejecutar("UPDATE configuracion_local SET modalidad_atencion = 'mostrador';"
                         "UPDATE sesiones_mesa SET mesa = 'LLEVAR', tipo = 'llevar' WHERE id = 1"),
            "");
  // Paid before it is cooked, so finishing it is the last thing the account was waiting for.
  const int64_t l = x.linea("pendiente", "pagado");
  ASSERT_TRUE(x.terminar(l, x.coci));
  // Both conditions are checked first: the dish came out delivered with its nacio_entregado mark,
  // and the account closed by itself.
  ASSERT_EQ(x.b.texto("SELECT estado || nacio_entregado FROM platos_listos"), "entregado1");
  ASSERT_EQ(x.b.texto("SELECT estado FROM sesiones_mesa"), "cerrada");
  auto r = x.deshacer(x.coci, "produccion");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(mesas::apoyo::clave(*r, "mesa_reabierta"), ValorRespuesta::booleano(true));
  // The label of this takeaway session is "Salón" and is not built from its mesa value, LLEVAR.
  EXPECT_EQ(mesas::apoyo::clave(*r, "etiqueta"), ValorRespuesta::texto("Salón"));
  // A delivered dish normally stops the cook's undo, as a case below shows. This one was delivered
  // by the finish itself and not by another person, so it is withdrawn along with it.
  EXPECT_EQ(x.b.texto("SELECT estado FROM platos_listos"), "deshecho");
  // Only the kitchen state goes back; the payment stays as it was.
  EXPECT_EQ(x.b.texto("SELECT estado_linea || estado_pago FROM detalle_pedido"), "pendientepagado");
  EXPECT_EQ(x.b.texto("SELECT estado FROM sesiones_mesa"), "abierta");
}

// Each refusal rolls back: the remembered action and everything else stay.
TEST(UltimaAccion, DeshaceresRechazados) {
  // Each case pairs the exact refusal with a function that brings it about. The function gets a
  // fresh Local, so cases can't affect one another, and answers the user whose last action is to
  // be undone.
  const struct Caso {
    std::string error;
    // Records an action and what followed it; who undoes.
    std::function<int64_t(Local&)> preparar;
  } casos[] = {
      {"No se puede deshacer: Juan volvió a llamar por lo mismo, y ese llamado ya está en la lista",
       [](Local& x) {
         // Ana attends Juan's call and he calls again for the same thing. Putting the first call
         // back would show the same request twice.
         EXPECT_TRUE(atender_llamado(x.b.ruta(), x.llamado(1, "1", "cobro"), x.ana, "mozo"));
         x.llamado(1, "1", "cobro");
         x.llamado(1, "NULL", "consulta");  // another kind, or without diner, does not count
         return x.ana;
       }},
      {"No se puede deshacer: La mesa volvió a llamar por lo mismo, y ese llamado ya está en la lista",
       [](Local& x) {
         // Here the attended call belongs to the table and not to a diner. Juan's call of the same
         // type is added as a distraction: the refusal must speak of the table, so only the later
         // call without a diner may count as the repeat.
         EXPECT_TRUE(atender_llamado(x.b.ruta(), x.llamado(1, "NULL", "consulta"), x.ana, "mozo"));
         x.llamado(1, "1", "consulta");
         x.llamado(1, "NULL", "consulta");
         return x.ana;
       }},
      {"No se puede deshacer: ese plato se canceló después de entregarlo, y ya no vuelve a «Listos para entregar»",
       [](Local& x) {
         // The cashier cancels the line after Ana delivered it. Her action is still remembered,
         // but the dish has no place left on the list.
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(x.entregar(x.plato_de(l), x.ana));
         EXPECT_TRUE(mesas::cancelar_linea(x.b.ruta(), l, puro::ValorPy::None(), mesas::Quien{x.caja, "cajero"}));
         return x.ana;
       }},
      {"No se puede deshacer: la cocina volvió a marcar ese plato como listo, y ya está en «Listos para entregar»",
       [](Local& x) {
         // After the delivery the kitchen takes the line back and finishes it again, which creates
         // a second dish that is waiting. Returning Ana's dish as well would list the same line
         // twice.
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(x.entregar(x.plato_de(l), x.ana));
         EXPECT_TRUE(poner_estado_linea(x.b.ruta(), l, "en_preparacion", x.coci, "produccion"));
         EXPECT_TRUE(x.terminar(l, x.coci));
         return x.ana;
       }},
      {"No se puede deshacer: esa línea se canceló después de terminarla, y ya no vuelve a cocina",
       [](Local& x) {
         // The same cancellation, but before any delivery and seen from the cook, so the text
         // speaks of the line and the kitchen.
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(mesas::cancelar_linea(x.b.ruta(), l, puro::ValorPy::None(), mesas::Quien{x.caja, "cajero"}));
         return x.coci;
       }},
      {"No se puede deshacer: Ana ya entregó ese plato. Si hay que rehacerlo, el que lo deshace es quien lo entregó",
       [](Local& x) {
         // The dish has left the kitchen, so the cook can't undo the finish from under Ana. Her
         // own undo of the delivery has to come first.
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(x.entregar(x.plato_de(l), x.ana));
         return x.coci;
       }},
      {"No se puede deshacer: otra persona ya entregó ese plato. Si hay que rehacerlo, el que lo deshace es quien lo "
       "entregó",
       [](Local& x) {
         // Same situation as the case before, but the text says "otra persona" where that one
         // could name Ana.
         const int64_t sin_nombre = x.b.usuario("", "mozo");
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(x.entregar(x.plato_de(l), sin_nombre));
         return x.coci;
       }},
      {kCambio,
       [](Local& x) {  // the kitchen took the line back itself
         // Taking the line back does not clear Coci's remembered finish; otherwise the refusal
         // would be the one about having nothing to undo.
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(poner_estado_linea(x.b.ruta(), l, "en_preparacion", x.coci, "produccion"));
         return x.coci;
       }},
      {kCambio,
       [](Local& x) {  // another cook finished it again after that
         // The line reads terminado again, so its state alone would not give the change away. The
         // finish that counts now is Beto's, and Coci must not undo it.
         const int64_t otro = x.b.usuario("Beto", "produccion");
         const int64_t l = x.linea();
         EXPECT_TRUE(x.terminar(l, x.coci));
         EXPECT_TRUE(poner_estado_linea(x.b.ruta(), l, "pendiente", otro, "produccion"));
         EXPECT_TRUE(x.terminar(l, otro));
         return x.coci;
       }},
      {kCambio,
       [](Local& x) {  // the action points at nothing
         // Written straight into the table, since no normal action leaves a reference to dish 999,
         // which does not exist.
         EXPECT_EQ(x.b.ejecutar("INSERT INTO ultima_accion VALUES (" + n(x.ana) + ", 'entregado', 999)"), "");
         return x.ana;
       }},
      {"No se puede deshacer: la mesa 9 ya tiene otra sesión abierta",
       [](Local& x) {
         // Attending the call closes session 1, then a new party sits at table 9. Reopening the
         // old session would leave the table with two open ones.
         const int64_t l = x.linea("terminado", "pagado");
         EXPECT_EQ(x.b.ejecutar("INSERT INTO platos_listos (id_detalle, estado) VALUES (" + n(l) + ", 'entregado')"),
                   "");
         EXPECT_TRUE(atender_llamado(x.b.ruta(), x.llamado(1, "1", "cobro"), x.ana, "mozo"));
         EXPECT_EQ(x.b.ejecutar("INSERT INTO sesiones_mesa (mesa, tipo) VALUES ('9', 'mesa')"), "");
         return x.ana;
       }},
  };
  for (const Caso& c : casos) {
    Local x;
    const int64_t quien = c.preparar(x);
    const std::string antes = x.todo();
    const std::string ultima = x.leer(quien);
    // The role is "mozo" for the cooks' cases too; the expected errors still concern the dish or
    // the line, so the role is not what refuses them.
    auto r = x.deshacer(quien, "mozo");
    // A case that is undone by mistake ends the whole test here, because reading the error of a
    // successful result makes no sense. The text printed tells which case it was.
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor(c.error));
    EXPECT_EQ(x.todo(), antes) << c.error;
    // A refusal does not use up the action the way a successful undo does, so the user still sees
    // it offered.
    EXPECT_EQ(x.leer(quien), ultima) << c.error;
  }
}

}  // namespace
}  // namespace caja::db
