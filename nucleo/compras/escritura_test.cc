/*
 * Exercises the price check and the purchase writer against a test database, comparing written
 * rows as text that SQL puts together. The price table needs no database, while the fixture seeds
 * one account, one supplier and three ingredients whose stock is zero, positive and negative, one
 * for each costing case. Its helper does what the writer leaves to its caller: it opens the
 * session, and ends it by commit or rollback according to the result. Accepted purchases are then
 * read back table by table, and refused ones must leave the tables as they were seeded.
 */
#include "nucleo/compras/escritura.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/entrada.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/pyrepr.h"

namespace nucleo::compras {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

// Each price goes in as JSON text, so null, a string, an integer and a float reach the check as
// the distinct types a request could carry.
TEST(ValidarPrecioItem, Mensajes) {
  // `esperado` holds either the refusal or the Python repr of the accepted price, so one column
  // serves both outcomes. An accepted integer 7 reads "7.0" because the result is a double.
  struct Caso {
    std::string precio;
    bool sin_cargo;
    std::string esperado;
  } casos[] = {
      {"null", true, "Ítem 1 (Sal): falta el precio unitario"},
      {"\"\"", true, "Ítem 1 (Sal): falta el precio unitario"},
      {"\"5\"", false, "Ítem 1 (Sal): el precio unitario tiene que ser un número (recibido '5')"},
      {"Infinity", false, "Ítem 1 (Sal): el precio unitario tiene que ser un número finito"},
      {"-0.1", false, "Ítem 1 (Sal): el precio no puede ser negativo (recibido -0.1)"},
      {"-123456789012345", false, "Ítem 1 (Sal): el precio no puede ser negativo (recibido -1.23456789012e+14)"},
      {"0", false, "Ítem 1 (Sal): el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio"},
      {"0.0", true, "0.0"},
      {"7", true, "7.0"},  // sin_cargo only permits zero
      {"2.5", false, "2.5"},
  };
  for (const auto& c : casos) {
    // `leer_json` is dereferenced unchecked, so a new case needs text that it can parse, as it
    // does the bare word Infinity.
    auto r = validar_precio_item(*leer_json(c.precio), c.sin_cargo, "Ítem 1 (Sal)");
    EXPECT_EQ(r ? puro::pyrepr::repr_float(*r) : r.error().mensaje, c.esperado) << c.precio;
  }
}

// Amounts of money in accounts are in hundredths, whereas a purchase's total is in whole units: a
// total of 10040 moves the account by -1004000.
class EscrituraCompra : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sal starts archived (activo 0) with 1000 in stock, so one purchase line shows both the
    // averaging and the reactivation. Ajo starts at -50 to reach the branch where the old cost of
    // 9 is dropped.
    ASSERT_EQ(base.ejecutar("INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (1, 'Caja', "
                            "'efectivo', 500); INSERT INTO proveedores (id, nombre) VALUES (2, 'Molino');"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                            "costo_valor, costo_por_base, activo) VALUES (1, 'Queso', 'queso', 'kg', 0, 0, 1, 1), "
                            "(2, 'Sal', 'sal', 'g', 1000, 2, 1, 0), (3, 'Ajo', 'ajo', 'g', -50, 9, 1, 1)"),
              "");
  }
  // The purchase on a session of its own, committed when it succeeded.
  std::string insertar(const std::vector<LineaCompraValidada>& lineas, std::optional<int64_t> cuenta = std::nullopt,
                       std::optional<std::string> fecha = std::nullopt, ValorPy nota = ValorPy::Str("n"),
                       ValorPy proveedor = ValorPy::Int(2)) {
    auto s = abrir_conexion(base.ruta());
    auto r = insertar_compra(*s, proveedor, lineas, cuenta, nota, fecha);
    // The second argument decides between commit and rollback, so it has to be the writer's own
    // outcome. Passing true after a refusal would keep the rows written before the failing line.
    auto c = cerrar_conexion(std::move(s).valor(), r.ok());
    // The writer's message takes precedence over one from closing; a failed commit shows up only
    // when the writer itself succeeded.
    if (!r) return r.error().mensaje;
    return c ? std::to_string(*r) : c.error().mensaje;
  }
  std::string celda(const std::string& sql) { return base.celda(sql); }
  BaseDePrueba base;
};

TEST_F(EscrituraCompra, LineasPrecioCostoYFecha) {
  ASSERT_EQ(insertar({{"kg", 1, 2000000, 5000.0, ValorPy::Str("queso 2kg")},
                      {"g", 2, 1000, 40.0, ValorPy::None()},
                      {"g", 3, 10, 0.0, ValorPy::None()}},
                     1, "2026-01-02 15:00:00"),
            "1");
  // The total is 2,000,000 x 0.005 + 1000 x 0.04 + 0 = 10,040.
  EXPECT_EQ(celda("SELECT id_proveedor || '|' || id_cuenta_origen || '|' || total || '|' || nota || '|' || "
                  "fecha_compra FROM compras"),
            "2|1|10040|n|2026-01-02 15:00:00");
  // 5000 per kg is half a hundredth per base unit; 40 per g four hundredths.
  EXPECT_EQ(celda("SELECT group_concat(id_ingrediente || ':' || cantidad_base || ':' || precio_valor || '/' || "
                  "precio_por_base || ':' || quote(texto_original), ' ') FROM detalle_compras"),
            "1:2000000:1/2:'queso 2kg' 2:1000:4/1:NULL 3:10:0/1:NULL");
  // Stock 0 or below takes the line's pair; 1000 at 2 plus 1000 at 4 averages 3.
  EXPECT_EQ(celda("SELECT group_concat(stock_base || ':' || costo_valor || '/' || costo_por_base || ':' || activo, ' ') "
                  "FROM ingredientes"),
            "2000000:1/2:1 2000:6000/2000:1 -40:0/1:1");
  EXPECT_EQ(celda("SELECT group_concat(fecha || ':' || nota, ' ') FROM movimientos_inventario"),
            "2026-01-02 15:00:00:Compra #1 2026-01-02 15:00:00:Compra #1 2026-01-02 15:00:00:Compra #1");
  // The balance goes from 500 to -1,003,500: a purchase larger than the funds is accepted, and the
  // account is left negative.
  EXPECT_EQ(celda("SELECT saldo_actual FROM cuentas_financieras"), std::to_string(500 - 1004000));
  // A free purchase paid from an account still moves it by 0.
  ASSERT_EQ(insertar({{"g", 3, 10, 0.0, ValorPy::None()}}, 1, std::nullopt, ValorPy::Int(0), ValorPy::None()), "2");
  // Supplier 0 and a None note are both stored as NULL. Without a date the row gets some other
  // time, so the test only checks that it differs from the first purchase's.
  EXPECT_EQ(celda("SELECT quote(id_proveedor) || '|' || quote(nota) || '|' || (fecha_compra != '2026-01-02 15:00:00') "
                  "FROM compras WHERE id = 2"),
            "NULL|NULL|1");
  EXPECT_EQ(celda("SELECT group_concat(monto, ' ') FROM movimientos_cuenta"), "-1004000 0");
}

TEST_F(EscrituraCompra, RechazosSinRastro) {
  EXPECT_EQ(insertar({}), "La compra no tiene items");
  // 10^12 base units are 1,000,000 kg, which at 1e300 each come to 1e306, far beyond a 64-bit
  // integer.
  EXPECT_EQ(insertar({{"kg", 1, 1000000000000, 1e300, ValorPy::None()}}),
            "El total de la compra se sale de lo que el sistema puede representar: el precio por la cantidad da un "
            "número demasiado grande");
  EXPECT_EQ(insertar({{"kg", 1, 1, 1.0, ValorPy::None()}}, std::nullopt, std::nullopt, ValorPy::List({ValorPy::Int(1)})),
            "ProgrammingError: Error binding parameter: type 'list' is not supported");
  // A line whose ingredient is gone fails at its own insert, after the
  // first line was written: the rollback takes both.
  EXPECT_EQ(insertar({{"kg", 1, 1, 1.0, ValorPy::None()}, {"g", 9, 1, 1.0, ValorPy::None()}}),
            "FOREIGN KEY constraint failed");
  // The schema's foreign keys refuse an account or supplier that is not there.
  EXPECT_EQ(insertar({{"kg", 1, 1, 1.0, ValorPy::None()}}, 7), "FOREIGN KEY constraint failed");
  EXPECT_EQ(insertar({{"kg", 1, 1, 1.0, ValorPy::None()}}, std::nullopt, std::nullopt, ValorPy::Str("n"), ValorPy::Int(9)),
            "FOREIGN KEY constraint failed");
  // Neither count can be negative, so a sum of 0 proves that both tables are empty after all the
  // refusals above.
  EXPECT_EQ(celda("SELECT (SELECT count(*) FROM compras) + (SELECT count(*) FROM movimientos_inventario)"), "0");
  EXPECT_EQ(celda("SELECT stock_base FROM ingredientes WHERE id = 1"), "0");
}

}  // namespace
}  // namespace nucleo::compras
