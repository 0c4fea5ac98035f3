/*
 * Follows expenses through both doors, the administration and the drawer, and checks what each one
 * leaves in the database: the expense or movement row, the account movement and the account
 * balance. The fixture prepares accounts, an open shift and categories with known ids, which the
 * tests then use as literals. Refusals are compared by message and followed by a count of the
 * tables that should have stayed empty. The drawer test also moves dates by hand, so that the
 * listing's window and order can be predicted.
 */
#include "caja/contabilidad/gastos.h"

#include <gtest/gtest.h>

#include "caja/contabilidad/apoyo_pruebas.h"
#include "caja/valor_json.h"

namespace caja::contabilidad {
namespace {

using namespace apoyo;
using puro::ValorPy;

// Cash account 1 with shift 1 open, bank account 2; categories 1
// (Alquiler, fijo) and 2 (Limpieza, variable).
class Gastos : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. The ids are asserted because the
  // tests write 1 and 2 directly, and account 1 is the one tied to the open shift.
  void SetUp() override {
    ana = b.usuario("Ana", "admin");
    ASSERT_EQ(b.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo) VALUES (1, 'Caja', 'efectivo'), (2, "
                         "'Banco', 'banco');"
                         "INSERT INTO turnos_caja (id, id_cuenta, monto_apertura) VALUES (1, 1, 0)"),
              "");
    ASSERT_EQ(*crear_categoria_gasto(b.ruta(), T(" Alquiler "), T("fijo"), "local"), 1);
    ASSERT_EQ(*crear_categoria_gasto(b.ruta(), T("Limpieza"), T("variable"), ""), 2);
  }
  // With its defaults this is a valid expense paid from the bank through the administration, in
  // category 1. The arguments are ordered by how often the tests change them, not as
  // registrar_gasto takes them.
  Res<int64_t> gasto(ValorPy monto, ValorPy cuenta = I(2), ValorPy cajon = B(false), ValorPy descripcion = N,
                     ValorPy categoria = I(1), ValorPy recurrente = B(false)) {
    return registrar_gasto(b.ruta(), categoria, cuenta, monto, descripcion, recurrente, ana, std::string("admin"),
                           cajon);
  }
  // In hundredths, while expense amounts are whole guaraníes: an expense of 150 lowers it by
  // 15000.
  int64_t saldo(int cuenta) {
    return b.entero("SELECT saldo_actual FROM cuentas_financieras WHERE id = " + std::to_string(cuenta));
  }
  mesas::apoyo::BaseDeMesas b;
  int64_t ana = 0;
};

TEST_F(Gastos, PorLaAdministracionMueveLaCuentaElegida) {
  ASSERT_EQ(error(gasto(F(150.0))), "");
  // Without the outer spaces the text has 201 characters, so the final b is cut and ñ becomes the
  // 200th. As ñ takes two bytes in UTF-8, a cut made by bytes would split it.
  const std::string larga = "  " + std::string(199, 'a') + "ñb  ";
  ASSERT_EQ(error(gasto(I(20), I(2), B(false), T(larga), I(2), B(true))), "");
  EXPECT_EQ(saldo(2), -15000 - 2000);
  // The expense row keeps whole guaraníes and an empty description when none was given.
  EXPECT_EQ(b.texto("SELECT group_concat(g, ' / ') FROM (SELECT monto || '|' || quote(descripcion) || '|' || "
                    "recurrente || '|' || id_usuario || '|' || rol AS g FROM gastos ORDER BY id)"),
            "150|''|0|1|admin / 20|'" + std::string(199, 'a') + "ñ'|1|1|admin");
  // The matching account movements are negative, in hundredths, and point back to the expense by
  // its id. Their note reads "Gasto" where the description was empty.
  EXPECT_EQ(b.texto("SELECT group_concat(m, ' / ') FROM (SELECT monto || '|' || tipo_referencia || '|' || "
                    "id_referencia || '|' || nota AS m FROM movimientos_cuenta ORDER BY id)"),
            "-15000|gasto|1|Gasto / -2000|gasto|2|" + std::string(199, 'a') + "ñ");
  // An expense from the administration leaves no trace in the drawer.
  EXPECT_EQ(b.entero("SELECT count(*) FROM movimientos_caja"), 0);
}

TEST_F(Gastos, RechazosSinEscribirNada) {
  // Most cases fail on the form of one value: 1 and "true" do not count as booleans, and 2.0 is no
  // account id. The last four are well formed and fail against the data instead: an unknown
  // category or account, a drawer expense on the bank account, which has no open shift, and an
  // unknown category at the drawer.
  struct Caso {
    ValorPy monto, cuenta, cajon, descripcion, categoria, recurrente;
    std::string error;
  } casos[] = {
      {F(150.5), I(2), B(false), N, I(1), B(false),
       "El monto tiene que ser un número entero de guaraníes (sin decimales)"},
      {I(0), I(2), B(false), N, I(1), B(false), "El monto tiene que ser mayor a cero"},
      {T("5"), I(2), B(false), N, I(1), B(false), "El monto tiene que ser un número (recibido '5')"},
      {I(5), I(2), I(1), N, I(1), B(false), "«salio_del_cajon» tiene que ser true o false"},
      {I(5), I(2), T("true"), N, I(1), B(false), "«salio_del_cajon» tiene que ser true o false"},
      {I(5), I(2), B(false), N, I(1), I(1), "'recurrente' tiene que ser true o false (recibido 1)"},
      {I(5), I(2), B(false), I(3), I(1), B(false), "La descripción tiene que ser texto"},
      {I(5), I(2), B(false), N, N, B(false), "La categoría tiene que ser un número entero (recibido None)"},
      {I(5), F(2.0), B(false), N, I(1), B(false), "La cuenta tiene que ser un número entero (recibido 2.0)"},
      {I(5), I(2), B(false), N, I(9), B(false), "La categoría de gasto no existe"},
      {I(5), I(9), B(false), N, I(1), B(false), "La cuenta no existe"},
      {I(5), I(2), B(true), N, I(1), B(false), "Esa cuenta ya no tiene un turno de caja abierto: revisá la operación."},
      {I(5), I(1), B(true), N, I(9), B(false), "La categoría de gasto no existe"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(error(gasto(c.monto, c.cuenta, c.cajon, c.descripcion, c.categoria, c.recurrente)), c.error) << c.error;
  // The fixture adds nothing to these three tables, so a sum of zero means that each one is still
  // empty.
  EXPECT_EQ(b.entero("SELECT (SELECT count(*) FROM gastos) + (SELECT count(*) FROM movimientos_caja) + (SELECT "
                     "count(*) FROM movimientos_cuenta)"),
            0);
}

TEST_F(Gastos, DesdeElCajonEsUnMovimientoDeCajaYSeListaConLosDemas) {
  // Paid from account 1, the one with the open shift, as the drawer requires.
  auto id = gasto(I(150), I(1), B(true), T("  hielo "), I(2));
  ASSERT_TRUE(id) << id.error().mensaje;
  EXPECT_EQ(b.texto("SELECT id || '|' || tipo || '|' || monto || '|' || motivo || '|' || id_categoria FROM "
                    "movimientos_caja"),
            std::to_string(*id) + "|gasto|150|hielo|2");
  EXPECT_EQ(b.entero("SELECT count(*) FROM gastos"), 0);
  // The drawer's door moves the account balance as well, by the same hundred-to-one conversion.
  EXPECT_EQ(saldo(1), -15000);
  ASSERT_TRUE(gasto(I(40), I(1), B(true), N));  // motivo "Gasto"
  // An expense cannot be registered without a category, so the uncategorised one has to be made by
  // hand.
  ASSERT_EQ(b.ejecutar("UPDATE movimientos_caja SET id_categoria = NULL WHERE id = 2"), "");
  ASSERT_TRUE(gasto(I(70)));
  ASSERT_TRUE(gasto(I(80)));
  // Sets up the listing's edge cases. A retiro must stay out of it, expense 1 takes exactly the
  // time of movement 1 to create a tie, movement 2 goes two days back, and expense 2 goes eight
  // days back, outside a seven-day window.
  ASSERT_EQ(b.ejecutar("INSERT INTO movimientos_caja (id_turno_caja, id_cuenta, tipo, monto, motivo) VALUES (1, 1, "
                       "'retiro', 5, 'no es gasto');"
                       "UPDATE movimientos_caja SET fecha = datetime('now', '-1 hours') WHERE id = 1;"
                       "UPDATE movimientos_caja SET fecha = datetime('now', '-2 days') WHERE id = 2;"
                       "UPDATE gastos SET fecha_gasto = (SELECT fecha FROM movimientos_caja WHERE id = 1) WHERE id = 1;"
                       "UPDATE gastos SET fecha_gasto = datetime('now', '-8 days') WHERE id = 2"),
            "");
  auto lista = listar_gastos(b.ruta(), 7);
  ASSERT_TRUE(lista) << lista.error().mensaje;
  std::string vistos;
  for (const auto& g : *lista->si_lista()) {
    const auto& d = *g.si_dict();
    // Positions 0, 1 and 10 are puerta, id and categoria; the column order is checked just below.
    vistos += *d[0].valor.si_texto() + ":" + valor_a_json(d[1].valor) + ":" + valor_a_json(d[10].valor) + " ";
  }
  // At the tied time the administration comes first, then the older drawer expense, whose missing
  // category is null and does not drop the row.
  EXPECT_EQ(vistos, "admin:1:\"Alquiler\" caja:1:\"Limpieza\" caja:2:null ");
  std::string claves;
  for (const auto& e : *lista->si_lista()->at(2).si_dict()) claves += e.clave + " ";
  // The first ten columns come from the two doors' combined query, the last three from the joined
  // category and user.
  EXPECT_EQ(claves,
            "puerta id fecha monto id_categoria detalle id_cuenta id_usuario rol id_turno_caja categoria "
            "tipo_categoria usuario ");
  // A wider window brings back the expense from eight days ago, and the retiro is still left out.
  EXPECT_EQ(listar_gastos(b.ruta(), 30)->si_lista()->size(), 4u);

  // The uncategorised one gets its category; a retiro or an unknown
  // category are refused.
  auto recategorizado = recategorizar_gasto_de_caja(b.ruta(), 1, 2);
  ASSERT_TRUE(recategorizado) << recategorizado.error().mensaje;
  // The column's name is checked before its value, so a change in the table's column order shows
  // up as such.
  EXPECT_EQ(recategorizado->si_dict()->at(9).clave, "id_categoria");
  EXPECT_EQ(valor_a_json(recategorizado->si_dict()->at(9).valor), "1");
  // Movement 3 is the retiro and 99 does not exist; both get the same answer.
  EXPECT_EQ(error(recategorizar_gasto_de_caja(b.ruta(), 1, 3)), "Ese movimiento no es un gasto desde caja");
  EXPECT_EQ(error(recategorizar_gasto_de_caja(b.ruta(), 1, 99)), "Ese movimiento no es un gasto desde caja");
  // Movement 2 is a valid expense, so the unknown category is what gets reported.
  EXPECT_EQ(error(recategorizar_gasto_de_caja(b.ruta(), 9, 2)), "La categoría de gasto no existe");
  // The refused calls left the category set earlier in place.
  EXPECT_EQ(b.entero("SELECT id_categoria FROM movimientos_caja WHERE id = 2"), 1);
}

TEST_F(Gastos, Categorias) {
  // The name is compared after stripping, and a different tipo does not make it a new category.
  EXPECT_EQ(error(crear_categoria_gasto(b.ruta(), T("  Alquiler\t"), T("variable"), "")),
            "Ya existe una categoría de gasto llamada «Alquiler»");
  EXPECT_EQ(error(crear_categoria_gasto(b.ruta(), T("  "), T("fijo"), "")), "Falta el nombre de la categoría");
  EXPECT_EQ(error(crear_categoria_gasto(b.ruta(), I(1), T("fijo"), "")), "Falta el nombre de la categoría");
  EXPECT_EQ(error(crear_categoria_gasto(b.ruta(), T("Luz"), T("Fijo"), "")),
            "El tipo de la categoría tiene que ser 'fijo' o 'variable'");
  ASSERT_TRUE(crear_categoria_gasto(b.ruta(), T("Agua"), T("variable"), ""));
  // Within 'variable', Agua (id 3) comes before Limpieza (id 2), which shows the order is by name
  // and not by creation.
  EXPECT_EQ(valor_a_json(*listar_categorias_gasto(b.ruta())),
            "[{\"id\": 1, \"nombre\": \"Alquiler\", \"tipo\": \"fijo\", \"descripcion\": \"local\"}, {\"id\": 3, "
            "\"nombre\": \"Agua\", \"tipo\": \"variable\", \"descripcion\": \"\"}, {\"id\": 2, \"nombre\": "
            "\"Limpieza\", \"tipo\": \"variable\", \"descripcion\": \"\"}]");
}

}  // namespace
}  // namespace caja::contabilidad
