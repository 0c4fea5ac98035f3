/*
 * Checks balance movements against a real database file built from the schema contract, with one
 * account that starts at 500 hundredths. The helpers open a session per call, so what a test reads
 * back is what was really committed. Errors come back as text, with an empty string for success,
 * and a prefix tells whether the session was already writing when the movement failed.
 */
#include "nucleo/inventario/cuentas.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "base/nueva.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace nucleo::inventario {
namespace {

class MoverSaldo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(ruta.parent_path());
    ASSERT_TRUE(base::nueva::crear_desde_contrato(ruta));
    ASSERT_EQ(correr("INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (1, 'Caja', "
                     "'efectivo', 500)"),
              "");
  }
  std::string correr(const std::string& sql) {
    auto s = abrir_conexion(ruta);
    auto r = s->conexion.ejecutar_lote(sql);
    return r ? "" : r.error().texto;
  }
  // The movement on a session of its own, committed when it succeeded; the
  // error's text otherwise.
  std::string mover(int64_t id, puro::numeros::NumeroSimple monto, std::string_view tipo = "venta",
                    std::optional<int64_t> ref = 7, std::string_view nota = "Venta #7") {
    auto s = abrir_conexion(ruta);
    auto r = mover_saldo_cuenta(*s, id, monto, tipo, ref, nota);
    // Read before the session is moved into the close below. The flag tells a refusal made by the
    // checks from a failure after writing began.
    const bool escribio = s->en_escritura;
    // Commits only if the movement succeeded; otherwise the close undoes whatever was written.
    auto c = cerrar_conexion(std::move(s).valor(), r.ok());
    if (!r) return (escribio ? "[escribía] " : "") + r.error().mensaje;
    return c ? "" : c.error().mensaje;
  }
  // First column of the first row as text; a failed query and an empty result both give "<nada>".
  std::string leer(const std::string& sql) {
    auto s = abrir_conexion(ruta);
    auto f = leer_una_fila(s->conexion, sql);
    return f && *f ? str_de_celda((*f)->entradas.at(0).second) : "<nada>";
  }
  // Must stay declared before ruta, whose initializer uses it.
  pruebas::CarpetaTemporal carpeta;
  std::filesystem::path ruta = carpeta / "datos" / "pos.db";
};

TEST_F(MoverSaldo, SumaCentesimosYEscribeUnRenglon) {
  EXPECT_EQ(mover(1, int64_t{10}), "");
  EXPECT_EQ(mover(1, 10.5, "gasto", std::nullopt, ""), "");
  EXPECT_EQ(mover(1, int64_t{-100}, "transferencia_out", 3, "Retiro de caja: x"), "");  // below zero: no floor
  // 500 + 1000 + 1050 - 10000 leaves -7450 hundredths.
  EXPECT_EQ(leer("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1"), std::to_string(500 + 1000 + 1050 - 10000));
  // quote() shows a real NULL as NULL and text within quotes, so an empty note stored as '' would
  // not pass for NULL.
  EXPECT_EQ(leer("SELECT group_concat(id_cuenta || '|' || tipo || '|' || monto || '|' || quote(fecha_liquidacion) || "
                 "'|' || liquidado || '|' || quote(id_referencia) || '|' || tipo_referencia || '|' || quote(nota), "
                 "' / ') FROM (SELECT * FROM movimientos_cuenta ORDER BY id)"),
            "1|venta|1000|NULL|1|7|venta|'Venta #7' / 1|gasto|1050|NULL|1|NULL|gasto|NULL / "
            "1|transferencia_out|-10000|NULL|1|3|transferencia_out|'Retiro de caja: x'");
}

TEST_F(MoverSaldo, VariosEnUnaTransaccionReusanSusSentencias) {
  auto s = abrir_conexion(ruta);
  ASSERT_TRUE(mover_saldo_cuenta(*s, 1, int64_t{1}, "venta", 1, "a"));
  ASSERT_TRUE(mover_saldo_cuenta(*s, 1, int64_t{2}, "compra", std::nullopt, ""));
  // A refusal in the middle of the transaction must not spoil the movements around it: the commit
  // still gives 500 + 100 + 200 = 800.
  EXPECT_FALSE(mover_saldo_cuenta(*s, 98, int64_t{2}, "venta", 1, "a"));
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), true));
  EXPECT_EQ(leer("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1"), "800");
  EXPECT_EQ(leer("SELECT group_concat(tipo || ' ' || quote(id_referencia) || ' ' || quote(nota)) FROM "
                 "movimientos_cuenta"),
            "venta 1 'a',compra NULL NULL");
}

TEST_F(MoverSaldo, RechazosSinEscribirNada) {
  // Account 2 starts 100 hundredths below the maximum: adding 2 guaraníes (200) overflows, while
  // taking 3 away fits.
  ASSERT_EQ(correr("INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (2, 'Tope', 'banco', " +
                   std::to_string(INT64_MAX - 100) + ")"),
            "");
  const std::string desborde =
      "El saldo de la cuenta se sale de lo que el sistema puede representar: la acumulación de movimientos de la "
      "cuenta da un número demasiado grande";
  struct Caso {
    int64_t cuenta;
    puro::numeros::NumeroSimple monto;
    std::string error;
  } casos[] = {
      {99, int64_t{1}, "Cuenta 99 no existe"},
      {1, 0.005,
       "El monto del movimiento de la cuenta (0.005) tiene más de dos decimales: no se puede guardar exacto en "
       "centésimos"},
      {2, int64_t{2}, desborde},
      {2, int64_t{-3}, ""},
  };
  for (const Caso& c : casos) EXPECT_EQ(mover(c.cuenta, c.monto), c.error) << c.cuenta;
  // The one row belongs to the accepted -3; the three refusals left none.
  EXPECT_EQ(leer("SELECT count(*) FROM movimientos_cuenta"), "1");
  // Exactly the top of the range still fits.
  ASSERT_EQ(correr("UPDATE cuentas_financieras SET saldo_actual = " + std::to_string(INT64_MAX - 100) + " WHERE id = 2"),
            "");
  // 1 guaraní is 100 hundredths, exactly the room left.
  EXPECT_EQ(mover(2, int64_t{1}), "");
  EXPECT_EQ(leer("SELECT saldo_actual FROM cuentas_financieras WHERE id = 2"), std::to_string(INT64_MAX));
}

TEST_F(MoverSaldo, UnTipoFueraDeLaListaEsInternoYSeDeshace) {
  // The type is checked by the table when the ledger row goes in, after the balance update, hence
  // the prefix.
  EXPECT_EQ(mover(1, int64_t{5}, "regalo"), "[escribía] CHECK constraint failed: tipo IN ('venta','gasto','compra',"
                                             "'liquidacion','ajuste','transferencia_in','transferencia_out')");
  // Back at 500, so the rollback also undid the balance update.
  EXPECT_EQ(leer("SELECT saldo_actual FROM cuentas_financieras WHERE id = 1"), "500");
}

}  // namespace
}  // namespace nucleo::inventario
