/*
 * Exercises refunds, settlements without refund and stock outcomes against a real database that
 * the fixture fills before each test. The tests act through the public functions and then read the
 * tables with SQL, so they check both the answer and what was left written. A refund comes first
 * and its stock outcome later, by the id of the refund. The failure tests force an error or close
 * the shift and then look for rows that should not be there.
 */
#include "caja/mesas/reintegros.h"

#include <gtest/gtest.h>

#include "caja/mesas/apoyo_pruebas.h"
#include "nucleo/api.h"

namespace caja::mesas::reintegro {
namespace {

using apoyo::n;
using nucleo::ErrorNegocio;
using puro::ValorPy;

// Table 9 with a paid line of two Pizzas at 1000, each taking 150 g of cheese, which
// the line consumed when it was ordered. A cash shift is open.
class Reintegros : public ::testing::Test {
 protected:
  // One unit is 1000 in cantidad_base, so the line of 2000 is two pizzas. The recipe asks 150000
  // of ingredient 1 per 1000, hence the line consumes 150000 * 2000 / 1000 = 300000 and the stock
  // goes from 1000000 to 700000.
  void SetUp() override {
    caro = b.usuario("Caro", "cajero");
    ASSERT_EQ(b.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                         "costo_por_base, stock_base) VALUES (1, 'Queso', 'queso', 'kg', 5, 2, 1000000);"
                         "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (10, 'Pizza', 30000);"
                         "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (10, 1, "
                         "150000, 1000);"
                         "INSERT INTO sesiones_mesa (id, mesa, tipo) VALUES (1, '9', 'mesa');"
                         "INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (90, 'Caja', 'efectivo');"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 90, 0)"),
              "");
    linea = b.linea(b.pedido(1), 10, 2000, "unidad", {{"estado_pago", "'pagado'"}});
    auto s = nucleo::abrir_conexion(b.ruta());
    ASSERT_TRUE(s);
    // The consumption has to be tied to this line, because a refund resolved 'devuelto' gives back
    // what the line took.
    const nucleo::inventario::LineaAConsumir lineas[] = {{10, 2000, linea}};
    ASSERT_TRUE(nucleo::api::consumir_insumos_venta(*s, lineas, "Pedido", true));
    // The stock must be committed here: the calls under test open the database by its path and
    // have to find the consumption done.
    ASSERT_TRUE(nucleo::cerrar_conexion(std::move(*s), true));
  }

  // `unidades` counts whole pizzas, not base quantity. Each call in a test needs its own `clave`:
  // with a repeated one the second call would answer the first refund and write nothing.
  Res<nucleo::ValorRespuesta> reintegrar(const std::string& clave, int64_t unidades = 1) {
    const ValorPy motivo = ValorPy::Str("se cayó");
    return reintegrar_item(b.ruta(), linea, ValorPy::Int(unidades), &motivo, ValorPy::Str(clave), Quien{caro, "cajero"});
  }
  // Call it right after the refund of interest, since the next one takes over the highest id.
  int64_t ultimo() { return b.entero("SELECT max(id) FROM reintegros_item"); }
  // group_concat over no rows is NULL; COALESCE turns that into an empty text, so "nothing
  // returned" can be compared directly.
  std::string devoluciones() {
    return b.texto("SELECT COALESCE(group_concat(cantidad_base || ' ' || nota, '|'), '') FROM movimientos_inventario "
                   "WHERE tipo = 'devolucion'");
  }

  apoyo::BaseDeMesas b;
  int64_t caro = 0, linea = 0;
};

// A refund resolved 'devuelto' returns the ingredients of the quantities so
// resolved, this one included; a 'merma' returns nothing and does not count.
TEST_F(Reintegros, ElStockVuelveSoloPorLoDevuelto) {
  ASSERT_TRUE(reintegrar("a"));
  const int64_t primero = ultimo();
  ASSERT_TRUE(reintegrar("b"));
  const int64_t segundo = ultimo();
  EXPECT_EQ(b.texto("SELECT stock_base FROM ingredientes"), "700000");

  // The first refund is lost before the second is returned, so a sum that wrongly took in the lost
  // one would show up below as 300000 instead of 150000.
  ASSERT_TRUE(resolver_reintegro(b.ruta(), primero, false, Quien{caro, "cajero"}));
  EXPECT_EQ(devoluciones(), "");
  auto r = resolver_reintegro(b.ruta(), segundo, true, Quien{caro, "cajero"});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(apoyo::js(*r), "{\"id_detalle\":" + n(linea) + ",\"id_reintegro\":" + n(segundo) +
                               ",\"resolucion_stock\":\"devuelto\"}\n");
  EXPECT_EQ(devoluciones(), "150000 Devolucion reintegro #" + n(segundo));
  // 700000 left after the order plus the 150000 of one pizza.
  EXPECT_EQ(b.texto("SELECT stock_base FROM ingredientes"), "850000");
  EXPECT_EQ(b.texto("SELECT group_concat(resolucion_stock || ' ' || id_usuario_resuelve_stock || ' ' || "
                    "rol_resuelve_stock, '|') FROM reintegros_item"),
            "merma " + n(caro) + " cajero|devuelto " + n(caro) + " cajero");
  // The outcome is final: asking again with the same value is refused too, not answered as a
  // repeat.
  EXPECT_EQ(resolver_reintegro(b.ruta(), segundo, true, Quien{}).error(), ErrorNegocio::Valor("Ese reintegro ya se resolvió"));
}

// A failed stock return leaves the refund unresolved.
TEST_F(Reintegros, UnaDevolucionFallidaNoResuelve) {
  ASSERT_TRUE(reintegrar("a"));
  ASSERT_EQ(b.ejecutar("UPDATE detalle_pedido SET cantidad_base = 500 WHERE id = " + n(linea)), "");  // below what is refunded
  EXPECT_FALSE(resolver_reintegro(b.ruta(), ultimo(), true, Quien{}));
  // quote() makes the NULL visible as text. The refund stays open to a later resolution.
  EXPECT_EQ(b.texto("SELECT quote(resolucion_stock) FROM reintegros_item"), "NULL");
  EXPECT_EQ(devoluciones(), "");
}

// Two cashiers refunding the last unit at once with their own keys: one
// refund, one cash movement.
TEST_F(Reintegros, DosReintegrosDeLoUltimoALaVez) {
  // Uses up one of the two units, so the two calls that follow compete for a single one.
  ASSERT_TRUE(reintegrar("a"));
  auto r = b.a_la_vez([&](int i) { return reintegrar("ultimo-" + n(i)); });
  // Exactly one of the two may succeed; which one depends on the threads.
  EXPECT_NE(r[0].ok(), r[1].ok());
  for (const auto& x : r) {
    if (!x) {
      EXPECT_EQ(x.error(), ErrorNegocio::Valor("Esa línea ya se reintegró entera"));
    }
  }
  // Two rows of 1000: the refund made before the race and the winner's. A double refund would read
  // "3 3000".
  EXPECT_EQ(b.texto("SELECT count(*) || ' ' || sum(monto) FROM reintegros_item"), "2 2000");
  EXPECT_EQ(b.texto("SELECT count(*) || ' ' || sum(monto) FROM movimientos_caja WHERE tipo = 'reintegro'"), "2 2000");
}

// A refund that fails after its cash movement leaves no movement behind.
TEST_F(Reintegros, UnReintegroFallidoNoMueveLaCaja) {
  // The trigger makes the insert of the refund row abort, so the cash movement has to be undone
  // with it, and the account balance stays at 0.
  ASSERT_EQ(b.ejecutar("CREATE TRIGGER t BEFORE INSERT ON reintegros_item BEGIN SELECT RAISE(ABORT, 'no'); END"), "");
  EXPECT_FALSE(reintegrar("a"));
  EXPECT_EQ(b.texto("SELECT count(*) || ' ' || (SELECT saldo_actual FROM cuentas_financieras) FROM movimientos_caja"), "0 0");
}

// Without an open cash shift nothing is refunded or settled, and the
// refusals come in their order.
TEST_F(Reintegros, SinCajaAbiertaNoSeEscribeNada) {
  // The kitchen notice is needed for the last case below: without it the call would stop at
  // "nothing reported" before it looked at the shift.
  ASSERT_EQ(b.ejecutar("INSERT INTO no_entregados_item (id_detalle, cantidad_base) VALUES (" + n(linea) + ", 1000);"
                       "UPDATE turnos_caja SET estado = 'cerrado'"),
            "");
  const ValorPy motivo = ValorPy::Str("x"), nada = ValorPy::Str("  ");
  EXPECT_EQ(reintegrar("a").error(), ErrorNegocio::CajaCerrada("No hay caja abierta: abrí la caja para reintegrar. No se reintegró nada."));
  // The shift is closed in all four cases, yet the first three answer with the key or the reason,
  // which shows that those are checked earlier. A blank reason and a missing one are refused
  // alike.
  struct Caso {
    const ValorPy* motivo;
    ValorPy clave;
    ErrorNegocio error;
  } casos[] = {
      {&motivo, ValorPy::Int(1), ErrorNegocio::Valor("Falta la clave de la operación (idempotency_key)")},
      {&nada, ValorPy::Str("n"), ErrorNegocio::Valor("Falta el motivo: «No se reintegra» siempre dice por qué")},
      {nullptr, ValorPy::Str("n"), ErrorNegocio::Valor("Falta el motivo: «No se reintegra» siempre dice por qué")},
      {&motivo, ValorPy::Str("n"), ErrorNegocio::CajaCerrada("No hay caja abierta: abrí la caja para resolverlo.")},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(no_reintegrar_item(b.ruta(), linea, nullptr, c.motivo, c.clave, Quien{}).error(), c.error) << c.error.mensaje;
  EXPECT_EQ(b.texto("SELECT (SELECT count(*) FROM reintegros_item) + (SELECT count(*) FROM no_reintegrados_item) + "
                    "(SELECT count(*) FROM movimientos_caja)"),
            "0");
}

}  // namespace
}  // namespace caja::mesas::reintegro
