/*
 * Exercises sugerencias_limpieza on a test database that each test fills row by row through the
 * fixture's insert helpers. A test then asks for a window in months and compares the answer as
 * JSON text, so the order, the ids and the reason texts are checked together. The clock is fixed,
 * so the purchase and sale dates written in the tests fall on known sides of the window. One test
 * covers the six kinds of record at once, one the exact edge of the window, and one a database
 * error.
 */
#include "caja/informes/limpieza.h"

#include <gtest/gtest.h>

#include <string>

#include "caja/informes/apoyo_pruebas.h"

namespace caja::informes {
namespace {

using apoyo::js;
using nucleo::ErrorNegocio;

std::string n(int64_t x) { return std::to_string(x); }

// Members are built in declaration order, so the hour is already fixed when the database is
// created and stays fixed until it is gone. The helpers splice their text arguments into the SQL
// unescaped, so a name with a single quote would break the statement.
class Limpieza : public ::testing::Test {
 protected:
  puro::tiempo::HoraFijaDelHilo hora = apoyo::mediodia();  // 'now' is 2025-03-15 15:00:00 UTC
  apoyo::BaseDeInformes b;

  // The caller picks the id and gets it back, so the call can be nested inside movimiento and the
  // expected text can name the same number.
  int64_t ingrediente(int64_t id, std::string_view nombre, int activo = 1) {
    b.sql("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, activo) VALUES (" + n(id) +
          ", '" + std::string(nombre) + "', '" + std::string(nombre) + "', 'kg', " + n(activo) + ")");
    return id;
  }
  // The date is a 'YYYY-MM-DD HH:MM:SS' text in UTC, the same form SQLite's datetime() gives, so
  // that comparing the two as text follows time order.
  void movimiento(int64_t id_ingrediente, std::string_view tipo, std::string_view fecha) {
    b.sql("INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base, fecha) VALUES (" +
          n(id_ingrediente) + ", '" + std::string(tipo) + "', 1, '" + std::string(fecha) + "')");
  }
  // An estacion of 0 is written as NULL, which makes a dish without a station.
  int64_t plato(int64_t id, std::string_view nombre, int activo = 1, int64_t estacion = 0) {
    b.sql("INSERT INTO productos (id, nombre_plato, precio_venta, activo, id_estacion) VALUES (" + n(id) + ", '" +
          std::string(nombre) + "', 1000, " + n(activo) + ", " + (estacion ? n(estacion) : "NULL") + ")");
    return id;
  }
  // The sale has to exist first, because its id links the detail line to the date and state given
  // here.
  void vendido(int64_t id_producto, std::string_view fecha, std::string_view estado = "pagada") {
    const int64_t v = b.venta(fecha, 1000, estado);
    b.sql("INSERT INTO detalle_ventas (id_venta, id_producto, cantidad_base, vendido_por, precio_cobrado, "
          "costo_total_linea) VALUES (" + n(v) + ", " + n(id_producto) + ", 1000, 'unidad', 1000, 0)");
  }
  // Here the database assigns the id and ultimo reads it back, so tests keep the result in a
  // variable instead of assuming a number.
  int64_t preparado(std::string_view nombre, int activo = 1) {
    b.sql("INSERT INTO preparados (nombre, nombre_normalizado, unidad_medida, activo) VALUES ('" +
          std::string(nombre) + "', '" + std::string(nombre) + "', 'kg', " + n(activo) + ")");
    return b.ultimo("preparados");
  }
  // A recipe line of the dish (or, with de_preparado, of that prepared item)
  // that uses the prepared item `sub`.
  void usa(int64_t de, int64_t sub, bool de_preparado = false) {
    b.sql(std::string("INSERT INTO recetas (") + (de_preparado ? "id_preparado" : "id_producto") +
          ", id_subreceta, cantidad_base, por_base) VALUES (" + n(de) + ", " + n(sub) + ", 1, 1)");
  }
  int64_t proveedor(std::string_view nombre, int activo = 1) {
    b.sql("INSERT INTO proveedores (nombre, activo) VALUES ('" + std::string(nombre) + "', " + n(activo) + ")");
    return b.ultimo("proveedores");
  }
  int64_t estacion(std::string_view nombre, int activo = 1) {
    b.sql("INSERT INTO estaciones (nombre_interno, activo) VALUES ('" + std::string(nombre) + "', " + n(activo) +
          ")");
    return b.ultimo("estaciones");
  }
  // The name serves as both clave and label; the expected texts show it as nombre.
  int64_t etiqueta(std::string_view nombre, int activo = 1) {
    b.sql("INSERT INTO etiquetas (clave, label, activo) VALUES ('" + std::string(nombre) + "', '" +
          std::string(nombre) + "', " + n(activo) + ")");
    return b.ultimo("etiquetas");
  }
  // The id goes into the SQL without quotes, so it must be the text of a number, such as "31".
  void mantener(std::string_view tipo, std::string_view id_entidad) {
    b.sql("INSERT INTO limpieza_mantenidos (tipo, id_entidad) VALUES ('" + std::string(tipo) + "', " +
          std::string(id_entidad) + ")");
  }
  // A failure becomes its diagnostic text instead of a list, so a comparison that fails prints the
  // error itself.
  std::string sugerencias(int64_t meses) {
    const auto r = sugerencias_limpieza(b.ruta(), meses);
    return r ? js(*r) : nucleo::forma_diagnostica(r.error());
  }
  // Spells out one entry exactly as js prints it, with the keys in their fixed order. Nothing is
  // escaped, so names and reasons must not hold double quotes or backslashes.
  static std::string una(std::string_view tipo, int64_t id, std::string_view nombre, std::string_view motivo) {
    return R"({"tipo": ")" + std::string(tipo) + R"(", "id": )" + n(id) + R"(, "nombre": ")" + std::string(nombre) +
           R"(", "motivo": ")" + std::string(motivo) + R"("})";
  }
};

// Each kind gets records that must be suggested next to others that must not, either because they
// are in use, inactive or marked as kept. The single expected list then proves both what is
// included and what is left out.
TEST_F(Limpieza, SugiereLoQuePareceSinUsoMenosLoMantenido) {
  // The fresh database's station and three labels are idle; nothing else.
  b.sql("DELETE FROM etiquetas WHERE id > 1");
  EXPECT_EQ(sugerencias(2), "[" + una("estacion", 1, "Cocina", "sin productos asignados") + ", " +
                                una("etiqueta", 1, "Veggie", "ningún plato activo la lleva") + "]");

  // With one month the window opens at 2025-02-15 15:00:00: the purchase of Harina on the 20th
  // falls inside it and the one of Sal on the 10th outside. Azúcar has a recent movement, but a
  // sale does not count as a purchase.
  movimiento(ingrediente(20, "Harina"), "compra", "2025-02-20 15:00:00");
  movimiento(ingrediente(21, "Sal"), "compra", "2025-02-10 15:00:00");     // over a month old
  movimiento(ingrediente(22, "Azúcar"), "venta", "2025-03-14 15:00:00");  // no purchase
  ingrediente(23, "Viejo", 0);

  const int64_t bar = estacion("Bar"), parrilla = estacion("Parrilla");
  estacion("Apagada", 0);
  // Placing Pizza in station 1 takes Cocina off the list. Bar stays off it too, although its one
  // dish is inactive, so only Parrilla is expected.
  const int64_t pizza = plato(30, "Pizza", 1, 1);
  vendido(pizza, "2025-03-10 15:00:00");
  plato(31, "Sopa");
  vendido(plato(32, "Flan"), "2025-03-01 15:00:00", "cancelada");  // any sale state counts
  plato(33, "Guiso", 0, bar);                                      // the bar's only dish, inactive
  vendido(plato(34, "Tarta"), "2025-02-01 15:00:00");

  // Masa is used by a dish and Salsa by Masa, which leaves Caldo as the only unused one.
  const int64_t masa = preparado("Masa"), salsa = preparado("Salsa"), caldo = preparado("Caldo");
  preparado("Retirado", 0);
  usa(pizza, masa);
  usa(masa, salsa, true);  // used only inside another prepared item

  const int64_t lejano = proveedor("Lejano"), cercano = proveedor("Cercano");
  proveedor("Baja", 0);
  b.sql("INSERT INTO compras (id_proveedor, fecha_compra) VALUES (" + n(cercano) + ", '2025-03-01 15:00:00')");
  b.sql("INSERT INTO compras (id_proveedor, fecha_compra) VALUES (" + n(lejano) + ", '2025-01-01 15:00:00')");

  const int64_t solo_inactivos = etiqueta("Solo inactivos"), sin_platos = etiqueta("Sin platos");
  etiqueta("Apagada", 0);
  // Label 1 is carried by the active Pizza and drops out. The other label is only on dish 33,
  // which is inactive, and unlike a station a label needs an active dish to count as used.
  b.sql("INSERT INTO producto_etiquetas VALUES (" + n(pizza) + ", 1), (33, " + n(solo_inactivos) + ")");

  // Kept: dish 31 only; the ingredient of the dish's id and an unknown kind
  // hide nothing.
  mantener("producto", "31");
  mantener("ingrediente", "34");
  mantener("cosa", "21");

  EXPECT_EQ(sugerencias(1), "[" + una("ingrediente", 21, "Sal", "sin compras en 1 meses") + ", " +
                                una("ingrediente", 22, "Azúcar", "sin compras en 1 meses") + ", " +
                                una("producto", 34, "Tarta", "sin ventas en 1 meses") + ", " +
                                una("preparado", caldo, "Caldo", "no está en ningún plato") + ", " +
                                una("proveedor", lejano, "Lejano", "sin compras en 1 meses") + ", " +
                                una("estacion", parrilla, "Parrilla", "sin productos asignados") + ", " +
                                una("etiqueta", solo_inactivos, "Solo inactivos", "ningún plato activo la lleva") +
                                ", " + una("etiqueta", sin_platos, "Sin platos", "ningún plato activo la lleva") + "]");

  // A negative count makes every window NULL: every active ingredient, dish
  // and supplier is suggested.
  const std::string r = sugerencias(-3);
  // These three had recent activity and were missing from the one-month list above, so finding
  // them here shows that the window no longer excludes anything.
  for (const std::string& s : {una("ingrediente", 20, "Harina", "sin compras en -3 meses"),
                               una("producto", 30, "Pizza", "sin ventas en -3 meses"),
                               una("proveedor", cercano, "Cercano", "sin compras en -3 meses")})
    EXPECT_NE(r.find(s), std::string::npos) << s;
}

TEST_F(Limpieza, LaVentanaPorDefectoYUnaBaseVacia) {
  // A fresh database brings a station and labels that would be suggested themselves, so they go
  // first to get an empty list.
  b.sql("DELETE FROM estaciones; DELETE FROM etiquetas");
  EXPECT_EQ(sugerencias(2), "[]");
  movimiento(ingrediente(5, "Sal"), "compra", "2024-12-15 15:00:00");  // three months old
  EXPECT_EQ(sugerencias(2), "[" + una("ingrediente", 5, "Sal", "sin compras en 2 meses") + "]");
  // Two months before 'now': 2025-01-15 15:00:00 counts, a second earlier does not.
  movimiento(5, "compra", "2025-01-15 14:59:59");
  EXPECT_EQ(sugerencias(2), "[" + una("ingrediente", 5, "Sal", "sin compras en 2 meses") + "]");
  movimiento(5, "compra", "2025-01-15 15:00:00");
  // The older purchases are still there; one inside the window is enough to clear the ingredient.
  EXPECT_EQ(sugerencias(2), "[]");
}

// Labels are the last kind in the answer, so losing their link table shows that an error replaces
// the whole list rather than cutting it short after the earlier kinds.
TEST_F(Limpieza, UnaSentenciaQueFallaNoDejaListaAMedias) {
  b.sql("DROP TABLE producto_etiquetas");
  EXPECT_NE(sugerencias(2).find("Interno(\"no such table"), std::string::npos) << sugerencias(2);
}

}  // namespace
}  // namespace caja::informes
