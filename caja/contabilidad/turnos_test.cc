/*
 * Covers opening shifts, finding the open one and telling who opened it, on a real database. Tests
 * of the opening go through abrir_turno and look at the rows and at the diners' numbers it leaves;
 * tests of the reads insert shifts directly, which allows several open ones at once.
 */
#include "caja/contabilidad/turnos.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "caja/contabilidad/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::contabilidad {
namespace {

using namespace apoyo;

// A cash account (1), an inactive cash account (2), a bank account (3); two
// open table sessions whose diners 1 and 3 have no number and diner 2 has 1.
class Turnos : public ::testing::Test {
 protected:
  // Diner 2 already holds number 1, so an opening has to number the other two around it.
  void SetUp() override {
    ana = b.usuario("Ana", "cajero");
    beto = b.usuario("Beto", "cajero");
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, activo) VALUES (1, 'Caja', 'efectivo', "
                         "1), (2, 'Vieja', 'efectivo', 0), (3, 'Banco', 'banco', 1);"
                         "INSERT INTO sesiones_mesa (id, mesa, estado) VALUES (1, '1', 'abierta'), (2, '2', "
                         "'abierta');"
                         "INSERT INTO comensales (id, id_sesion, etiqueta, numero_cuenta) VALUES (1, 1, 'a', NULL), "
                         "(2, 2, 'b', 1), (3, 2, 'c', NULL)"),
              "");
  }
  // quote turns a missing number into the word NULL; group_concat skips nulls, and without it the
  // position of a diner without a number would be lost.
  std::string numeros() {
    return b.texto("SELECT group_concat(n) FROM (SELECT quote(numero_cuenta) AS n FROM comensales ORDER BY id)");
  }
  mesas::apoyo::BaseDeMesas b;
  int64_t ana = 0, beto = 0;
};

TEST_F(Turnos, AbrirGuardaElMontoYNumeraLasCuentas) {
  auto id = abrir_turno(b.ruta(), 1, 150000.0, ana, std::string("cajero"));
  ASSERT_TRUE(id) << id.error().mensaje;
  // typeof shows that the amount given as a double was stored as an integer.
  EXPECT_EQ(b.texto("SELECT id_cuenta || '|' || typeof(monto_apertura) || '|' || monto_apertura || '|' || estado || "
                    "'|' || id_usuario || '|' || rol_abre FROM turnos_caja WHERE id = " + std::to_string(*id)),
            "1|integer|150000|abierto|" + std::to_string(ana) + "|cajero");
  // Diner 2 keeps its 1, and diners 1 and 3 take the next free numbers, 2 and 3, in order of id.
  EXPECT_EQ(numeros(), "2,1,3");
  // Two and not three: the diner who already had a number is not tied to the new shift.
  EXPECT_EQ(b.entero("SELECT count(*) FROM comensales WHERE id_turno_numero = " + std::to_string(*id)), 2);
}

TEST_F(Turnos, AbrirRechazaSinDejarNada) {
  // A bank account and an unknown one share a message; the two amounts fail in the conversion, one
  // for its decimals and one for its size.
  struct Caso {
    int64_t cuenta;
    double monto;
    std::string error;
  } casos[] = {
      {3, 0, "Solo se arquean cuentas de efectivo"},
      {99, 0, "Solo se arquean cuentas de efectivo"},
      {1, 1500.5, "El monto de apertura (1500.5) tiene decimales: los guaraníes se escriben sin decimales"},
      {1, 1e300, "El monto de apertura es demasiado grande para guardarse"},
  };
  for (const Caso& c : casos) EXPECT_EQ(error(abrir_turno(b.ruta(), c.cuenta, c.monto, ana, {})), c.error);
  EXPECT_EQ(b.entero("SELECT count(*) FROM turnos_caja"), 0);

  // An inactive cash account opens; then nobody else can open, on any
  // account, and no diner gets a number from the refused opening.
  ASSERT_EQ(error(abrir_turno(b.ruta(), 2, 0, ana, {})), "");
  // The successful opening above has just numbered the diners. Clearing the numbers makes any
  // numbering done by the refused opening visible.
  ASSERT_EQ(b.ejecutar("UPDATE comensales SET numero_cuenta = NULL"), "");
  EXPECT_EQ(error(abrir_turno(b.ruta(), 1, 0, beto, {})), "Ya hay una caja abierta: pedile a la caja que lo cargue.");
  EXPECT_EQ(numeros(), "NULL,NULL,NULL");
  EXPECT_EQ(b.entero("SELECT count(*) FROM turnos_caja"), 1);
}

TEST_F(Turnos, DeVariasAperturasAlMismoTiempoGanaUna) {
  constexpr int kHilos = 5;
  std::vector<std::string> errores(kHilos);
  std::vector<std::thread> hilos;
  // The accounts alternate 1, 2, 1, 2, 1, so the threads compete across two accounts and a limit
  // kept per account would let two of them through. Each thread writes its own element of errores.
  for (int i = 0; i < kHilos; ++i)
    hilos.emplace_back([&, i] { errores[i] = error(abrir_turno(b.ruta(), 1 + i % 2, 0, ana, {})); });
  for (auto& h : hilos) h.join();
  int abiertas = 0;
  for (const std::string& e : errores) {
    if (e.empty())
      ++abiertas;
    else
      EXPECT_EQ(e, "Ya hay una caja abierta: pedile a la caja que lo cargue.");
  }
  EXPECT_EQ(abiertas, 1);
  EXPECT_EQ(b.entero("SELECT count(*) FROM turnos_caja"), 1);
  // The same numbers as after a single opening, so the losing threads numbered nobody.
  EXPECT_EQ(numeros(), "2,1,3");
}

TEST_F(Turnos, ElTurnoAbiertoEsElMenorEnEfectivo) {
  EXPECT_FALSE(*leer_turno_abierto(b.ruta()));
  EXPECT_EQ(*contar_turnos_abiertos(b.ruta()), 0);
  // Inserted directly because abrir_turno allows one open shift. Shift 4 has the lowest id but
  // sits on the bank account; of the two cash shifts, 5 goes before 6.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, fecha_apertura, id_usuario) VALUES "
                       "(4, 3, 0, '2026-01-01 08:00:00', NULL), (5, 1, 100, '2026-01-02 09:30:00', 1), "
                       "(6, 1, 200, '2026-01-02 10:00:00', 2)"),
            "");
  auto turno = turno_abierto(b.ruta());
  ASSERT_TRUE(turno && *turno);
  std::string texto;
  // The row keeps the order of the selected columns, so the joined text pins both names and order.
  for (const auto& [k, v] : (*turno)->entradas) texto += k + "=" + py::celda_a_str(v) + " ";
  EXPECT_EQ(texto, "id=5 id_cuenta=1 cuenta=Caja monto_apertura=100 fecha_apertura=2026-01-02 09:30:00 id_usuario=1 ");
  // All three, the bank one included.
  EXPECT_EQ(*contar_turnos_abiertos(b.ruta()), 3);
}

TEST_F(Turnos, QuienAbrio) {
  // One shift per case: a normal one, one without a user, one whose date is text that is no date,
  // and one whose date is a number.
  ASSERT_EQ(b.ejecutar("INSERT INTO turnos_caja (id, id_cuenta, monto_apertura, fecha_apertura, id_usuario) VALUES "
                       "(1, 1, 0, '2026-03-04 21:07:59', " + std::to_string(ana) + "), (2, 1, 0, '2026-03-04 "
                       "08:00:00', NULL), (3, 1, 0, 'ayer', " + std::to_string(ana) + "), (4, 1, 0, 5, " +
                       std::to_string(beto) + ")"),
            "");
  // The stored UTC time is shown in Paraguay time (UTC-3 in 2026), as every
  // stored time stamp is.
  auto otro = quien_abrio_el_turno(b.ruta(), 1, beto);
  ASSERT_TRUE(otro && *otro);
  EXPECT_EQ(valor_a_json(**otro), "{\"nombre\": \"Ana\", \"hora\": \"18:07\"}");
  EXPECT_TRUE(quien_abrio_el_turno(b.ruta(), 1, std::nullopt)->has_value());
  EXPECT_FALSE(quien_abrio_el_turno(b.ruta(), 1, ana)->has_value());
  EXPECT_FALSE(quien_abrio_el_turno(b.ruta(), 2, beto)->has_value());
  EXPECT_FALSE(quien_abrio_el_turno(b.ruta(), 99, beto)->has_value());
  // Unreadable text is an error, while the numeric date of shift 4 just leaves the hour null.
  EXPECT_EQ(error(quien_abrio_el_turno(b.ruta(), 3, beto)), "time data 'ayer' does not match format '%Y-%m-%d %H:%M:%S'");
  EXPECT_EQ(valor_a_json(**quien_abrio_el_turno(b.ruta(), 4, ana)), "{\"nombre\": \"Beto\", \"hora\": null}");
  // Foreign keys are switched off so that Ana can be deleted while shifts still point at her. The
  // answer must stay, with a null name, because the shift keeps her id.
  ASSERT_EQ(b.ejecutar("PRAGMA foreign_keys = OFF; DELETE FROM usuario_roles; DELETE FROM usuarios WHERE id = " +
                       std::to_string(ana)),
            "");
  EXPECT_EQ(valor_a_json(**quien_abrio_el_turno(b.ruta(), 1, beto)), "{\"nombre\": null, \"hora\": \"18:07\"}");
}

}  // namespace
}  // namespace caja::contabilidad
