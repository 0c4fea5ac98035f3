/*
 * Checks which number each diner gets as shifts open and sessions close or reopen, and how that
 * number shows in a session's title. The fixture holds a database with numbered diners and no
 * shift; each test adds the shifts it needs. Functions under test run through en_sesion, which
 * gives them a connection of their own and closes it after success, and the results are then read
 * back with SQL. The expected numbers follow from the fixture's 1, 2 and 4 in open sessions, so a
 * change there shifts most of them.
 */
#include "caja/mesas/cuentas.h"

#include <gtest/gtest.h>

#include "caja/db/sesiones.h"
#include "caja/mesas/apoyo_pruebas.h"
#include "caja/mesas/sesiones.h"

namespace caja::mesas {
namespace {

// Sessions 1 (open: diners 1, 2 with numbers 1, 2), 2 (open: diner 3 with
// 4), 3 (closed: diner 4 with 3); a bank account and a cash account.
class NumerosDeCuenta : public ::testing::Test {
 protected:
  // Number 3 belongs to the closed session, so it is the lowest free one at the start. No shift is
  // inserted, so nobody can be numbered until a test adds one.
  void SetUp() override {
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo'), (2, "
                         "'Banco', 'banco');"
                         "INSERT INTO sesiones_mesa (id, mesa, estado) VALUES (1, '1', 'abierta'), (2, '2', "
                         "'abierta'), (3, '3', 'cerrada');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'a', 1), "
                         "(2, 1, 'b', 2), (3, 2, 'c', 4), (4, 3, 'd', 3)"),
              "");
  }
  // Returns an empty string on success and the error message otherwise, so that a failed EXPECT_EQ
  // prints the reason. If f fails, the function returns before cerrar_conexion, and cuantos keeps
  // its old value.
  std::string en_sesion(const std::function<puro::Resultado<int64_t, nucleo::ErrorNegocio>(nucleo::ConexionBd&)>& f,
                        int64_t* cuantos = nullptr) {
    auto s = nucleo::abrir_conexion(b.ruta());
    if (!s) return s.error().mensaje;
    auto r = f(*s);
    if (!r) return r.error().mensaje;
    if (cuantos) *cuantos = *r;
    auto c = nucleo::cerrar_conexion(std::move(s).valor(), true);
    return c ? "" : c.error().mensaje;
  }
  // Adds a diner and asks for a number at once, each through its own connection work. The lambda
  // returns a dummy 0 only to fit the result type that en_sesion expects.
  int64_t nuevo(int64_t id_sesion) {
    EXPECT_EQ(b.ejecutar("INSERT INTO comensales (id_sesion, etiqueta) VALUES (" + std::to_string(id_sesion) + ", 'n')"),
              "");
    const int64_t id = b.entero("SELECT max(id) FROM comensales");
    EXPECT_EQ(en_sesion([&](nucleo::ConexionBd& s) -> puro::Resultado<int64_t, nucleo::ErrorNegocio> {
                PROBAR(dar_numero_de_cuenta(s, id));
                return int64_t{0};
              }),
              "");
    return id;
  }
  std::string numero(int64_t id_comensal) {
    // quote turns NULL into the text NULL; without it, one NULL column would make the whole
    // concatenation NULL. Number 3 from shift 5 reads "3 5".
    return b.texto("SELECT quote(numero_cuenta) || ' ' || quote(id_turno_numero) FROM comensales WHERE id = " +
                   std::to_string(id_comensal));
  }
  apoyo::BaseDeMesas b;
};

TEST_F(NumerosDeCuenta, ElMenorLibreMientrasHayTurnoEnEfectivo) {
  // A shift on the bank account only numbers nobody.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 2, 0)"), "");
  EXPECT_EQ(numero(nuevo(1)), "NULL NULL");
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (5, 1, 0), (6, 1, 0)"), "");
  EXPECT_EQ(numero(nuevo(1)), "3 5");  // the closed session's 3 is free; the oldest cash shift counts
  // Now 1, 2, 3 and 4 are taken, so 5 is next, although this diner sits in another session:
  // numbers are shared by all open ones.
  EXPECT_EQ(numero(nuevo(2)), "5 5");
  // Closing session 1 releases 1, 2 and 3 without touching its rows; only 4 and 5 remain in use.
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'cerrada' WHERE id = 1"), "");
  EXPECT_EQ(numero(nuevo(2)), "1 5");
}

TEST_F(NumerosDeCuenta, AlAbrirElTurnoSeNumeranLosQueNoTienen) {
  // The order of creation matters: x gets a lower diner id than y although its session id is
  // higher, which tells the two orders apart.
  const int64_t x = nuevo(2), y = nuevo(1), z = nuevo(3);  // no shift: no numbers
  // Starts at a value no count can have, so the 0 expected below must really have been written.
  int64_t cuantos = -1;
  EXPECT_EQ(en_sesion(numerar_cuentas_sin_numero, &cuantos), "");
  EXPECT_EQ(cuantos, 0);
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0)"), "");
  EXPECT_EQ(en_sesion(numerar_cuentas_sin_numero, &cuantos), "");
  EXPECT_EQ(cuantos, 2);
  // With 1, 2 and 4 in use, x takes 3 and y then has to skip to 5.
  EXPECT_EQ(numero(x), "3 1");  // ascending diner id
  EXPECT_EQ(numero(y), "5 1");
  EXPECT_EQ(numero(z), "NULL NULL");  // closed session
}

TEST_F(NumerosDeCuenta, UnaSesionReabiertaRecuperaNumerosLibres) {
  // Session 3 now has one diner for each case: 4 whose number will be taken, 5 whose 6 stays free,
  // and 6 without a number.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0);"
                       "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (5, 3, 'e', 6), (6, "
                       "3, 'f', NULL)"),
            "");
  const int64_t otro = nuevo(2);  // takes the closed session's 3
  EXPECT_EQ(numero(otro), "3 1");
  ASSERT_EQ(b.ejecutar("UPDATE sesiones_mesa SET estado = 'abierta' WHERE id = 3"), "");
  int64_t cuantos = -1;
  EXPECT_EQ(en_sesion([](nucleo::ConexionBd& s) { return renumerar_cuentas_reabiertas(s, 3); }, &cuantos), "");
  // Diners 4 and 6 are renumbered. Other diners hold 1, 2, 3, 4 and 6 by then, so they get 5 and
  // 7.
  EXPECT_EQ(cuantos, 2);
  EXPECT_EQ(numero(4), "5 1");           // its 3 was taken: the lowest free
  EXPECT_EQ(b.texto("SELECT numero_cuenta FROM comensales WHERE id = 5"), "6");  // still free: kept
  EXPECT_EQ(numero(6), "7 1");
  // Looks for a number held twice among open sessions; none may be left after the reopening.
  EXPECT_EQ(b.texto("SELECT count(*) FROM (SELECT c.numero_cuenta FROM comensales c JOIN sesiones_mesa s ON s.id = "
                     "c.id_sesion WHERE s.estado = 'abierta' GROUP BY c.numero_cuenta HAVING count(*) > 1)"),
            "0");
}

TEST_F(NumerosDeCuenta, ElTituloMuestraElNumeroDeLaCuenta) {
  ASSERT_EQ(b.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                       "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0)"),
            "");
  const puro::ValorPy dos = puro::ValorPy::Int(2);
  auto id = abrir_sesion(b.ruta(), std::nullopt, puro::ValorPy::None(), &dos, {});
  ASSERT_TRUE(id);
  nuevo(*id);
  // The new diner gets 3, the gap between the fixture's 2 and 4.
  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), *id).valor_o(""), "Delivery #3");
  // With the number cleared, the title has to fall back to the channel name alone.
  ASSERT_EQ(b.ejecutar("UPDATE turnos_caja SET estado = 'cerrado'; UPDATE comensales SET numero_cuenta = NULL WHERE "
                       "id_sesion = " +
                       std::to_string(*id)),
            "");
  EXPECT_EQ(db::titulo_de_sesion_por_id(b.ruta(), *id).valor_o(""), "Delivery");
}

}  // namespace
}  // namespace caja::mesas
