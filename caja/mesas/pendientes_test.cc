/*
 * Checks the automatic closing of sessions and the pending-work SQL against a database prepared by
 * apoyo::BaseDeMesas. Rows are inserted with plain SQL, the functions run on connections to the
 * same path, and the outcome is read back as one concatenated string. The tests on empty tables
 * fix the thread's clock so that a session's age is exact; the others depend only on the state of
 * the rows.
 */
#include "caja/mesas/pendientes.h"

#include <gtest/gtest.h>

#include "caja/db/sesiones.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/sesiones.h"
#include "puro/tiempo.h"

namespace caja::mesas {
namespace {

using puro::ValorPy;

// 2025-03-01 12:00:00 UTC for every connection of the thread.
puro::tiempo::HoraFijaDelHilo mediodia() { return puro::tiempo::HoraFijaDelHilo({{2025, 3, 1}, 12 * 3600, 0}); }

// At noon with a limit of 10 minutes, sessions 1 and 3 are exactly 10 minutes old, session 2 is 9,
// and session 4 is four hours old but has an order. Session 1 also carries a diner and a call,
// neither of which may keep it open.
TEST(MesasVacias, CierranPasadosLosMinutosYSoloEntoncesEscriben) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET minutos_mesa_vacia = 10;"
                       "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                       "INSERT INTO sesiones_mesa (id, mesa, tipo, fecha_apertura) VALUES "
                       "(1, '1', 'mesa', '2025-03-01 11:50:00'), (2, '2', 'mesa', '2025-03-01 11:51:00'), "
                       "(3, 'LLEVAR', 'llevar', '2025-03-01 11:50:00'), (4, '4', 'mesa', '2025-03-01 08:00:00');"
                       "INSERT INTO comensales (id_sesion, etiqueta) VALUES (1, 'Ana');"
                       "INSERT INTO llamados (id_sesion, tipo) VALUES (1, 'consulta');"
                       "INSERT INTO pedidos (id_sesion) VALUES (4)"),
            "");
  // Noon holds for the rest of the test, except in the inner block. There the clock reads 11:59,
  // so sessions 1 and 3 are only 9 minutes old.
  auto hora = mediodia();
  {
    // Nothing old enough yet: a read only, no write lock.
    puro::tiempo::HoraFijaDelHilo antes({{2025, 3, 1}, 11 * 3600 + 59 * 60, 0});
    // The function is called directly on an open connection here so that en_escritura can be
    // inspected afterwards.
    auto s = nucleo::abrir_conexion(b.ruta());
    ASSERT_TRUE(s);
    // The fallback of -1 keeps an error from passing as "nothing closed".
    EXPECT_EQ(cerrar_mesas_vacias(*s).valor_o(-1), 0);
    EXPECT_FALSE(s->en_escritura);
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), true));
  }
  // A refused opening rolls its closing back with it.
  const ValorPy setenta = ValorPy::Int(77);
  EXPECT_EQ(abrir_sesion(b.ruta(), std::nullopt, ValorPy::None(), &setenta, {}).error(),
            nucleo::ErrorNegocio::Valor("El canal 77 no existe"));
  EXPECT_EQ(b.texto("SELECT estado FROM sesiones_mesa WHERE id = 1"), "abierta");
  // The next opening closes the table of 10 minutes (diners and calls do not
  // keep it) and the old account; 9 minutes and a session with an order stay.
  ASSERT_TRUE(abrir_sesion(b.ruta(), "9", ValorPy::None(), nullptr, {}));
  // quote() writes a missing date as the word NULL; a plain NULL would swallow the whole
  // concatenated entry. The filter on id leaves out the session just opened for table 9.
  EXPECT_EQ(b.texto("SELECT group_concat(id || estado || quote(fecha_cierre), ' ') FROM sesiones_mesa WHERE id < 5"),
            "1cerrada'2025-03-01 12:00:00' 2abiertaNULL 3cerrada'2025-03-01 12:00:00' 4abiertaNULL");
  // The opening above has already closed what was due, so there is nothing left at noon. One
  // minute later session 2 reaches 10 minutes and is the one closed, while session 4 is still held
  // by its order.
  EXPECT_EQ(db::limpiar_mesas_vacias(b.ruta()).valor_o(-1), 0);
  puro::tiempo::HoraFijaDelHilo despues({{2025, 3, 1}, 12 * 3600 + 60, 0});
  EXPECT_EQ(db::limpiar_mesas_vacias(b.ruta()).valor_o(-1), 1);
  // A closed table opens again.
  EXPECT_TRUE(abrir_sesion(b.ruta(), "1", ValorPy::None(), nullptr, {}));
}

TEST(MesasVacias, SinMinutosCierraTodaSesionSinPedidos) {
  apoyo::BaseDeMesas b;
  // Truncated to 2, the limit puts the cutoff at 11:58:00: the first session lies exactly on it
  // and the second is 30 seconds older, so both close. Used as 2.9 the cutoff would be 11:57:06,
  // and neither would.
  ASSERT_EQ(b.ejecutar("UPDATE configuracion_local SET minutos_mesa_vacia = 2.9;"
                       "INSERT INTO sesiones_mesa (mesa, fecha_apertura) VALUES ('1', '2025-03-01 11:58:00'), "
                       "('2', '2025-03-01 11:57:30')"),
            "");
  auto hora = mediodia();
  EXPECT_EQ(db::limpiar_mesas_vacias(b.ruta()).valor_o(-1), 2);  // 2.9 reads as 2
}

// The cases share one database and one session id. Those about the kitchen use paid lines, so that
// what keeps the session open is the delivery condition and not the unpaid amount.
TEST(SesionCompleta, CierraCuandoNadaQuedaPendiente) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                       "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo');"
                       "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0)"),
            "");
  // Each case: the statements that shape session 1's lines, whether it
  // closes, and what the board's summary reads before.
  struct Caso {
    // lineas is SQL run after the wipe, and nota appears only in failure messages.
    std::string lineas, nota;
    bool cierra;
    // The amount prints as "18000.0" when a line contributes to it and as "0" when the COALESCE
    // fallback supplies it. A quantity of 2000 at 9000 making 18000 shows that 1000 base units are
    // one 'unidad'.
    std::string resumen;  // falta_cobrar renglones falta_entregar falta_atender pidio_cuenta
  } casos[] = {
      {"", "sin pedidos nunca cierra", false, "0 0 0 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1)", "un pedido vacío cierra", true, "0 0 0 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO detalle_pedido (id_pedido, id_producto, "
       "cantidad_base, vendido_por, precio_cobrado, estado_linea) VALUES (1, 1, 1, 'unidad', 9000, 'cancelado')",
       "todo cancelado", true, "0 0 0 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO detalle_pedido (id_pedido, id_producto, "
       "cantidad_base, vendido_por, precio_cobrado, estado_linea) VALUES (1, 1, 2000, 'unidad', 9000, 'terminado')",
       "sin cobrar", false, "18000.0 1 0 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO detalle_pedido (id, id_pedido, id_producto, "
       "cantidad_base, vendido_por, precio_cobrado, estado_linea, estado_pago) VALUES (1, 1, 1, 1, 'unidad', 9000, "
       "'terminado', 'pagado'); INSERT INTO platos_listos (id_detalle, estado) VALUES (1, 'pendiente')",
       "plato listo sin entregar", false, "0 0 1 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO detalle_pedido (id, id_pedido, id_producto, "
       "cantidad_base, vendido_por, precio_cobrado, estado_linea, estado_pago) VALUES (1, 1, 1, 3, 'unidad', 9000, "
       "'en_preparacion', 'pagado')",
       "en preparación", false, "0 0 1 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO detalle_pedido (id, id_pedido, id_producto, "
       "cantidad_base, vendido_por, precio_cobrado, estado_linea, estado_pago) VALUES (1, 1, 1, 3, 'unidad', 9000, "
       "'en_preparacion', 'pagado'); INSERT INTO reintegros_item (id_detalle, cantidad_base, monto, "
       "motivo, idempotency_key) VALUES (1, 2, 1, 'x', 'a'); INSERT INTO no_reintegrados_item (id_detalle, "
       "cantidad_base, motivo, idempotency_key, id_turno_caja) VALUES (1, 1, 'x', 'b', 1)",
       "reintegros que cubren la línea", true, "0 0 0 0 0"},
      {"INSERT INTO pedidos (id, id_sesion) VALUES (1, 1); INSERT INTO llamados (id_sesion, tipo) VALUES (1, 'cobro')",
       "pidió la cuenta", false, "0 0 0 1 1"},
  };
  for (const auto& c : casos) {
    // Rows that refer to others go before the rows they refer to, with the session last. The
    // product, the account and the shift inserted at the start stay for every case.
    ASSERT_EQ(b.ejecutar("DELETE FROM platos_listos; DELETE FROM reintegros_item; DELETE FROM "
                         "no_reintegrados_item; DELETE FROM llamados; DELETE FROM detalle_pedido; DELETE FROM "
                         "pedidos; DELETE FROM sesiones_mesa; INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '1');" +
                         c.lineas),
              "")
        << c.nota;
    // The columns go in an inner SELECT so that the outer one can join them by alias; "s.id" ties
    // each subquery to the session row read there.
    const std::string columnas = sql_resumen_pendientes("s.id");
    EXPECT_EQ(b.texto("SELECT falta_cobrar || ' ' || renglones_sin_cobrar || ' ' || falta_entregar || ' ' || "
                      "falta_atender || ' ' || pidio_cuenta FROM (SELECT " +
                      columnas + " FROM sesiones_mesa s WHERE s.id = 1)"),
              c.resumen)
        << c.nota;
    auto s = nucleo::abrir_conexion(b.ruta());
    ASSERT_TRUE(s);
    // The fallback is the opposite of the expected value, so an error fails the check whichever
    // way the case goes.
    EXPECT_EQ(cerrar_sesion_si_completa(*s, 1).valor_o(!c.cierra), c.cierra) << c.nota;
    // After a closing, the session is no longer 'abierta' and the update matches nothing; in the
    // other cases the pending work still blocks it. Either way the answer is false.
    EXPECT_EQ(cerrar_sesion_si_completa(*s, 1).valor_o(true), false) << c.nota;  // at most once
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(s).valor(), true));
    // The trailing digit tells whether a closing date was stored, so state and date are checked
    // together. No WHERE is needed, as each case leaves a single session.
    EXPECT_EQ(b.texto("SELECT estado || (fecha_cierre IS NOT NULL) FROM sesiones_mesa"),
              c.cierra ? "cerrada1" : "abierta0")
        << c.nota;
  }
}

// One line for each outcome: 1 is waiting in the kitchen, 2 has a dish ready, 3 has it delivered,
// and 4 is finished with no dish recorded, which gives NULL. None of them is paid, because payment
// plays no part in these conditions.
TEST(SesionCompleta, EstadoDeEntregaDeUnaLinea) {
  apoyo::BaseDeMesas b;
  ASSERT_EQ(b.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000);"
                       "INSERT INTO sesiones_mesa (id, mesa) VALUES (1, '1'); INSERT INTO pedidos VALUES (1, 1, "
                       "CURRENT_TIMESTAMP, 'en_cocina', NULL, NULL);"
                       "INSERT INTO detalle_pedido (id, id_pedido, id_producto, cantidad_base, vendido_por, "
                       "precio_cobrado, estado_linea) VALUES (1, 1, 1, 1, 'unidad', 1, 'pendiente'), (2, 1, 1, 1, "
                       "'unidad', 1, 'terminado'), (3, 1, 1, 1, 'unidad', 1, 'terminado'), (4, 1, 1, 1, 'unidad', 1, "
                       "'terminado');"
                       "INSERT INTO platos_listos (id_detalle, estado) VALUES (2, 'pendiente'), (3, 'entregado')"),
            "");
  EXPECT_EQ(b.texto("SELECT group_concat(ifnull(" + sql_estado_entrega() + ", '-') || (" +
                    sql_linea_debida_por_cocina() + "), ' ') FROM (SELECT * FROM detalle_pedido ORDER BY id) dp"),
            "en_cocina1 listo1 entregado0 -0");
}

}  // namespace
}  // namespace caja::mesas
