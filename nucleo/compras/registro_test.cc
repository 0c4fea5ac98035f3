/*
 * Drives the recording of purchases end to end on a test database and checks both the JSON answer
 * and the rows behind it. The fixture seeds a supplier, an account and three ingredients that
 * differ in unit, stock and archived state, and its helpers build items by name or by id. Several
 * tests record more than one purchase on the same database, so their later expectations, purchase
 * ids included, depend on the earlier steps. Beyond plain recording they cover rollback, dates
 * under a fixed clock, alias learning, a competing writer and the listing. The price conversion is
 * tested alone, without a database.
 */
#include "nucleo/compras/registro.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/json_respuesta.h"
#include "nucleo/py/filas.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "puro/pyrepr.h"

namespace nucleo::compras {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

TEST(ConvertirPrecioUnidad, UnSoloRedondeo) {
  // The factors are base units per unit, 1,000,000 for kg and 1000 for g. A pair of 1000 and
  // 1,000,000 therefore turns a price per kg into one per g, a thousandth of it.
  struct Caso {
    double precio;
    int64_t ingrediente, item;
    std::string esperado;
  } casos[] = {
      {50.0, 1000000, 1000, "50000.0"},  // 50 per g is 50,000 per kg
      {5000.0, 1000000, 1000000, "5000.0"},
      // The exact ratio rounded once, not the price times one factor and
      // then divided by the other.
      {2232.2111, 1000, 1000000, "2.2322111"},
      {79709.76, 1000, 1000000, "79.70975999999999"},
      {1e306, 1000000, 1000, "inf"},
      {5e-324, 1000, 1000000, "0.0"},
  };
  // Python's repr is the shortest text that reads back as the same double, so comparing the texts
  // also catches a difference in the last bit.
  for (const auto& c : casos)
    EXPECT_EQ(puro::pyrepr::repr_float(convertir_precio_unidad(c.precio, c.ingrediente, c.item)), c.esperado)
        << c.precio;
}

class RegistroCompra : public ::testing::Test {
 protected:
  void SetUp() override {
    // Azúcar has stock and a cost, so buying it averages. Queso is archived and counted in units,
    // and Leche is kept in kg, so buying it in g forces a conversion. The balance is in
    // hundredths: 5,000,000 stands for 50,000.
    ASSERT_EQ(base.ejecutar("INSERT INTO proveedores (id, nombre) VALUES (1, 'Molino');"
                            "INSERT INTO cuentas_financieras (id, nombre, tipo, saldo_actual) VALUES (4, 'Banco', "
                            "'banco', 5000000);"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                            "costo_valor, costo_por_base, activo) VALUES (10, 'Azúcar', 'azucar', 'g', 1000, 2, 1, 1), "
                            "(11, 'Queso', 'queso', 'unidad', 0, 0, 1, 0), (12, 'Leche', 'leche', 'kg', 0, 0, 1, 1)"),
              "");
  }
  // An item to be resolved by name, with its quantity as decimal text. The defaults leave
  // `sin_cargo` false, so a price of 0 is refused unless the test sets the flag.
  static ItemCompraNuevo item(std::string nombre, std::string unidad, std::string cantidad, double precio) {
    return {std::move(nombre), std::nullopt, std::nullopt, ValorPy::Str(std::move(unidad)),
            ValorPy::Str(std::move(cantidad)), ValorPy::Float(precio), false};
  }
  // The name is still needed with an id, because error labels and the answer's lists use the
  // item's name and not the stored one.
  static ItemCompraNuevo por_id(int64_t id, std::string nombre, std::string unidad, std::string cantidad, double precio,
                                std::optional<std::string> texto = std::nullopt) {
    ItemCompraNuevo i = item(std::move(nombre), std::move(unidad), std::move(cantidad), precio);
    i.id_ingrediente = puro::Entero(id);
    i.texto_original = std::move(texto);
    return i;
  }
  // The answer as JSON, or the error's message.
  std::string registrar(const std::vector<ItemCompraNuevo>& items, std::optional<int64_t> cuenta = std::nullopt,
                        ValorPy fecha = ValorPy::None()) {
    // The note is "" in every call, which is stored as NULL.
    auto r = registrar_compra(base.ruta(), ValorPy::Int(1), items, cuenta, ValorPy::Str(""), fecha,
                              puro::tiempo::reloj_sistema());
    // The outcome is a plain string either way, so a test can compare a refusal and an answer
    // alike. An error without a message gives "".
    if (!r) return r.error().mensaje;
    auto t = serializar_json(*r);
    // Drops the last character of the serialised text, so that the expected literals end at the
    // closing brace.
    return t ? t->substr(0, t->size() - 1) : "<sin JSON>";
  }
  std::string celda(const std::string& sql) { return base.celda(sql); }
  BaseDePrueba base;
};

TEST_F(RegistroCompra, IngredientesCantidadesYPrecios) {
  ASSERT_EQ(registrar({item("Harina", "kg", "2", 5000)}),
            R"({"alias_no_aprendidos":[],"id_compra":1,"ingredientes_actualizados":[],"ingredientes_creados":["Harina"]})");
  // 2 kg at 5000 make 10,000. The total is in whole units, while the price pair below counts
  // hundredths per base unit: 5000 / 1,000,000 is 0.005, or 1/2 of a hundredth.
  EXPECT_EQ(celda("SELECT total || ' ' || id_proveedor || ' ' || quote(nota) FROM compras"), "10000 1 NULL");
  EXPECT_EQ(celda("SELECT cantidad_base || ' ' || precio_valor || '/' || precio_por_base FROM detalle_compras"),
            "2000000 1/2");
  EXPECT_EQ(celda("SELECT tipo || ' ' || cantidad_base || ' ' || tipo_referencia || '/' || id_referencia || ' ' || nota "
                  "FROM movimientos_inventario"),
            "compra 2000000 compras/1 Compra #1");
  // Stock 1000 at (2, 1) getting "1" g at 40 averages to (6000, 2000); 500 g
  // at 50 per g for an ingredient kept in kg is 50,000 per kg; the same new
  // name twice creates it once, listed under the first item's name; an
  // archived ingredient bought by id is active again; a name already bought
  // is listed once.
  ASSERT_EQ(registrar({item("azúcar", "g", "1", 40), item("Leche", "g", "500", 50), item("Sal fina", "kg", "1", 1),
                       item("SAL FINA", "g", "1", 1), por_id(11, "Queso", "unidad", "3", 100),
                       item("Harina", "kg", "1.5", 5000), item("harina", "kg", "1", 5000)}),
            "{\"alias_no_aprendidos\":[],\"id_compra\":2,\"ingredientes_actualizados\":[\"az\\u00facar\",\"Leche\","
            "\"Queso\",\"Harina\"],\"ingredientes_creados\":[\"Sal fina\"]}");
  // A "unidad" is 1000 base units, so 3 of them are 3000, and 100 each is 0.1 per base unit, the
  // pair 10/1. Queso and Leche had no stock and take the price of their line as it is.
  EXPECT_EQ(celda("SELECT group_concat(id || ':' || stock_base || ':' || costo_valor || '/' || costo_por_base || ':' || "
                  "activo, ' ') FROM ingredientes WHERE id IN (10, 11, 12)"),
            "10:2000:6000/2000:1 11:3000:10/1:1 12:500000:5/1:1");
  // The two Sal fina lines keep prices of their own: 1 per kg is 1/10000 of a hundredth per base
  // unit, and 1 per g is 1/10. The second was bought in g but goes through 1000 per kg, the unit
  // the ingredient was created with.
  EXPECT_EQ(celda("SELECT group_concat(cantidad_base || '@' || precio_valor || '/' || precio_por_base, ' ') FROM "
                  "detalle_compras WHERE id_compra = 2"),
            "1000@4/1 500000@5/1 1000000@1/10000 1000@1/10 3000@10/1 1500000@1/2 1000000@1/2");
  // 40 + 25,000 + 1 + 1 + 300 + 7,500 + 5,000
  EXPECT_EQ(celda("SELECT total FROM compras WHERE id = 2"), "37842");
  EXPECT_EQ(celda("SELECT count(*) FROM ingredientes WHERE nombre_normalizado = 'sal fina'"), "1");
}

TEST_F(RegistroCompra, RechazosSinRastro) {
  // All the cases run on one database in sequence, so a row left behind by one of them would show
  // in the counts taken after the loop.
  struct Caso {
    std::vector<ItemCompraNuevo> items;
    std::string esperado;
  } casos[] = {
      {{}, "La compra no tiene items"},
      {{item("Leche", "ml", "1", 1)},
       "'Leche' ya está registrado con unidad 'kg', no 'ml' (sin conversión disponible entre esas unidades)."},
      {{por_id(11, "Queso", "unidad", "1.5", 1)}, "Ítem 1 (Queso): la cantidad en unidad va entera (recibido '1.5')"},
      {{item("Pan", "KG", "1", 1)}, "unidad_medida inválida: KG"},
      {{item("Pan", "kg", "1", 0)},
       "Ítem 1 (Pan): el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio"},
      {{por_id(99, "Pan", "kg", "1", 1)}, "El ingrediente elegido (id=99) no existe"},
      // The first item created its ingredient; the third fails and takes it
      // with it.
      {{item("Pan", "kg", "1", 1), item("Leche", "kg", "1", 1), item("Sal", "g", "0", 1)},
       "Ítem 3 (Sal): la cantidad tiene que ser mayor que cero"},
  };
  for (const auto& c : casos) EXPECT_EQ(registrar(c.items), c.esperado) << c.esperado;
  // Quantities are accepted as integers or decimal text, so the float 1.5 is refused. Only the
  // start of the message is compared, through `rfind` at position 0.
  ItemCompraNuevo flotante = item("Leche", "kg", "1", 1);
  flotante.cantidad = ValorPy::Float(1.5);
  EXPECT_EQ(registrar({flotante}).rfind("Ítem 1 (Leche): la cantidad", 0), 0u);
  ItemCompraNuevo enorme = por_id(1, "Pan", "kg", "1", 1);
  // 2^64 is the smallest power of two that no 64-bit integer, signed or unsigned, can hold.
  enorme.id_ingrediente = puro::Entero(1) << 64;
  EXPECT_EQ(registrar({enorme}), "");  // FueraDeRango carries no message
  // The 3 are the seeded ingredients: "Pan", created by the first item of the last case, went away
  // with the rollback.
  EXPECT_EQ(celda("SELECT (SELECT count(*) FROM compras) || ' ' || (SELECT count(*) FROM ingredientes) || ' ' || "
                  "(SELECT count(*) FROM movimientos_inventario)"),
            "0 3 0");
  // The same zero price that was refused for "Pan" passes once the item is marked as free of
  // charge. Its id is 1, as the refused purchases left none behind.
  ItemCompraNuevo gratis = item("Leche", "kg", "1", 0);
  gratis.sin_cargo = true;
  EXPECT_NE(registrar({gratis}).find("\"id_compra\":1"), std::string::npos);
}

TEST_F(RegistroCompra, FechaYCuenta) {
  // Fixes the time at 15:00 UTC, noon in Paraguay, on 10 March 2026 while the object lives. The
  // purchases below go through the system clock and would otherwise depend on the day the test
  // runs.
  const puro::tiempo::HoraFijaDelHilo hora({{2026, 3, 10}, 15 * 3600, 0});
  // Refused while the date is read, before a session is opened, so the next purchase still gets id
  // 1.
  EXPECT_EQ(registrar({item("Leche", "kg", "1", 1)}, std::nullopt, ValorPy::Str("2026-03-11")),
            "La fecha no puede ser futura: hoy es 10/03/2026 y pusiste 11/03/2026");
  // Yesterday is 12:00 in Paraguay (UTC-3), on the purchase and on every
  // movement of its lines.
  ASSERT_NE(registrar({item("Leche", "kg", "1", 7000), item("leche", "kg", "2", 7000)}, 4, ValorPy::Str("2026-03-09"))
                .find("\"id_compra\":1"),
            std::string::npos);
  // A past date carries no time of day, and noon local time is stored for it: 12:00 at UTC-3 is
  // 15:00 UTC.
  EXPECT_EQ(celda("SELECT fecha_compra || ' ' || id_cuenta_origen FROM compras"), "2026-03-09 15:00:00 4");
  EXPECT_EQ(celda("SELECT group_concat(fecha, ' ') FROM movimientos_inventario"),
            "2026-03-09 15:00:00 2026-03-09 15:00:00");
  // Two lines make a single account movement for the whole purchase: 7000 x 1 + 7000 x 2 = 21,000,
  // or 2,100,000 hundredths. The reference type is "compra" here but "compras" on stock movements,
  // so a query across both tables has to use both spellings.
  EXPECT_EQ(celda("SELECT tipo || ' ' || monto || ' ' || tipo_referencia || '/' || id_referencia || ' ' || nota FROM "
                  "movimientos_cuenta"),
            "compra -2100000 compra/1 Compra #1");
  // 5,000,000 - 2,100,000 = 2,900,000.
  EXPECT_EQ(celda("SELECT saldo_actual FROM cuentas_financieras"), "2900000");
  // Today is the time of recording; "" is no date at all.
  ASSERT_NE(registrar({item("Leche", "kg", "1", 1)}, std::nullopt, ValorPy::Str("2026-03-10")).find("\"id_compra\":2"),
            std::string::npos);
  ASSERT_NE(registrar({item("Leche", "kg", "1", 1)}, std::nullopt, ValorPy::Str("")).find("\"id_compra\":3"),
            std::string::npos);
  // Both rows read 15:00 because that is the fixed present moment, not because noon was filled in.
  EXPECT_EQ(celda("SELECT group_concat(fecha_compra, ' ') FROM compras WHERE id > 1"),
            "2026-03-10 15:00:00 2026-03-10 15:00:00");
}

TEST_F(RegistroCompra, AliasAprendidos) {
  ASSERT_EQ(registrar({por_id(12, "Leche", "kg", "1", 1, "LECHE entera x 1L"),
                       // An ingredient's exact name is never an alias, and
                       // is not reported.
                       por_id(12, "Leche", "kg", "1", 1, "Azúcar"),
                       // Resolved by name: nothing to learn.
                       item("Queso", "unidad", "1", 1)}),
            R"({"alias_no_aprendidos":[],"id_compra":1,"ingredientes_actualizados":["Leche","Queso"],)"
            R"("ingredientes_creados":[]})");
  // Just one row: "Azúcar" normalises to "azucar", the stored name of ingredient 10, and is
  // refused even though the item pointed at 12. The text is stored in lower case, which is what
  // lets other spellings match it later.
  EXPECT_EQ(celda("SELECT group_concat(texto_normalizado || ':' || id_ingrediente || ':' || veces_confirmado) FROM "
                  "alias_ingredientes"),
            "leche entera x 1l:12:1");
  // Confirmed again for another ingredient: pointed there, counted twice;
  // the next purchase by that name finds it.
  ASSERT_NE(registrar({por_id(10, "Azúcar", "g", "1", 1, "leche ENTERA x 1l")}).find("\"alias_no_aprendidos\":[]"),
            std::string::npos);
  // The new spelling has the same normalised form, so it updates the row instead of adding one:
  // the ingredient goes from 12 to 10 and the count from 1 to 2.
  EXPECT_EQ(celda("SELECT id_ingrediente || ':' || veces_confirmado FROM alias_ingredientes"), "10:2");
  // Found through the alias and therefore not created. The answer still shows the name as typed,
  // and buying in kg is fine because ingredient 10 is kept in g, the same dimension.
  ASSERT_NE(registrar({item("Leche entera x 1L", "kg", "1", 1)})
                .find("\"ingredientes_actualizados\":[\"Leche entera x 1L\"]"),
            std::string::npos);
  EXPECT_EQ(celda("SELECT id_ingrediente FROM detalle_compras WHERE id_compra = 3"), "10");
}

TEST_F(RegistroCompra, UnAliasQueFallaNoTumbaLaCompra) {
  // The trigger makes each alias insert fail with an error that is not of class Valor, the kind
  // that has to be reported instead of skipped.
  ASSERT_EQ(base.ejecutar("CREATE TRIGGER sin_alias BEFORE INSERT ON alias_ingredientes BEGIN SELECT RAISE(ABORT, "
                          "'alias cerrados'); END;"),
            "");
  // Two aliases are sent so that the test also proves the loop goes on after the first failure,
  // and lists both in item order.
  EXPECT_EQ(registrar({por_id(12, "Leche", "kg", "1", 1, "leche x1"), por_id(10, "Azúcar", "g", "1", 1, "azucar x1")}),
            "{\"alias_no_aprendidos\":[{\"motivo\":\"Interno(\\\"alias cerrados\\\")\",\"texto\":\"leche x1\"},"
            "{\"motivo\":\"Interno(\\\"alias cerrados\\\")\",\"texto\":\"azucar x1\"}],\"id_compra\":1,"
            "\"ingredientes_actualizados\":[\"Leche\",\"Az\\u00facar\"],\"ingredientes_creados\":[]}");
  EXPECT_EQ(celda("SELECT count(*) FROM compras"), "1");
}

// The lookup by name runs under the write lock: an ingredient another
// connection is creating is waited for and bought, not inserted twice.
TEST_F(RegistroCompra, NombreCreadoPorOtraConexion) {
  // The item is typed in lower case and comes back as updated, not created, so the lookup must
  // have seen the row the other connection wrote.
  const std::string r = rutas::apoyo::mientras_otro_escribe(
      base.ruta(),
      "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (20, 'Harina', 'harina', 'kg')",
      [&] { return registrar({item("harina", "kg", "1", 1)}); });
  EXPECT_EQ(r, R"({"alias_no_aprendidos":[],"id_compra":1,"ingredientes_actualizados":["harina"],)"
               R"("ingredientes_creados":[]})");
  // Id 20 is the one given by the other connection, which rules out a second row for the same
  // name.
  EXPECT_EQ(celda("SELECT id_ingrediente FROM detalle_compras"), "20");
}

TEST_F(RegistroCompra, ListarCompras) {
  std::string lote = "INSERT INTO compras (id, total) VALUES ";
  // Builds "(1, 1), (2, 2), ..." with the total equal to the id, so a row mixed up with another
  // would show. Only purchase 25 gets a supplier, an account, a note and lines.
  for (int i = 1; i <= 25; ++i) lote += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i) + ")";
  ASSERT_EQ(base.ejecutar(lote + "; UPDATE compras SET id_proveedor = 1, id_cuenta_origen = 4, nota = 'n' WHERE id = 25;"
                                 "INSERT INTO detalle_compras (id_compra, id_ingrediente, cantidad_base, precio_valor, "
                                 "precio_por_base) VALUES (25, 10, 1, 1, 1), (25, 12, 1, 1, 1)"),
            "");
  // Each id is followed by a space, the last one too, which is why the expected text ends in one.
  // The result is dereferenced unchecked, as a read of this database is expected to succeed.
  auto ids = [&](int64_t limite) {
    std::string r;
    const auto filas = listar_compras(base.ruta(), limite);
    for (const FilaPy& f : *filas) r += py::valor_sql_a_texto(f.celda("id")) + " ";
    return r;
  };
  EXPECT_EQ(ids(20), "25 24 23 22 21 20 19 18 17 16 15 14 13 12 11 10 9 8 7 6 ");
  EXPECT_EQ(ids(0), "");
  // SQLite takes a negative LIMIT as no limit, so -1 gives the same 25 rows as asking for 25.
  EXPECT_EQ(ids(-1), ids(25));
  const std::vector<FilaPy> filas = *listar_compras(base.ruta(), 2);
  std::string columnas;
  // Walks the row's entries in order, so the names and the sequence of the columns are checked
  // along with the values. `fecha_compra` is left out because it is filled in at insertion and
  // changes from run to run.
  for (const auto& [nombre, valor] : filas[0].entradas)
    if (nombre != "fecha_compra") columnas += nombre + "=" + py::valor_sql_a_texto(valor) + " ";
  EXPECT_EQ(columnas, "id=25 total=25 nota=n proveedor=Molino cuenta=Banco items=2 ");
  // Purchase 24 has neither supplier nor lines, yet it is listed: the missing name is NULL, shown
  // as "None", and the count is 0.
  EXPECT_EQ(py::valor_sql_a_texto(filas[1].celda("proveedor")) + " " + py::valor_sql_a_texto(filas[1].celda("items")),
            "None 0");
}

}  // namespace
}  // namespace nucleo::compras
