/*
 * Checks the menu against a small database in which each product stands for one rule of the reads.
 * The fixture fills the database before each test. The first test compares the whole customers'
 * JSON, so a change in any field, order or null shows up; the second boils each menu down to ids,
 * prices and one suggestion count, to compare audiences and channels. The JSON text lists keys
 * alphabetically, so only the second test, which reads dict entries by position, depends on the
 * order in which armar_menu puts them.
 */
#include "nucleo/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::productos {
namespace {

using rutas::apoyo::BaseDePrueba;

// Bebidas (top, first) holds Agua and the subtype Gaseosas with Coca,
// sorted together by the category's own order and then name;
// Comidas holds Pizza (photo, a current thumbnail, channel price) and
// Tarta (photo, a stale thumbnail); Sopa has no category. Oculta is hidden
// from customers, Cruda has no recipe, Vieja is archived.
class Menu : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so each one fills its own base and no test sees
  // another's rows.
  void SetUp() override {
    // Pizza carries most of the cases. Its suggestions, by orden, are Coca, Agua, Oculta (hidden),
    // Cruda (no recipe), Vieja (archived) and Sopa (the suggestion itself inactive), so customers
    // get 2 and staff 3. Its tags are linked as 102, 103, 101 with 103 inactive, which leaves
    // Vegano before Picante. Its thumbnail names photo version f1, the current one, while Tarta's
    // names another than f6 and so yields no thumbnail address. Recipes are selected from
    // productos, so they must be inserted after the products.
    ASSERT_EQ(
        base.ejecutar(
            "INSERT INTO categorias_productos (id, nombre, id_padre, orden) VALUES (1, 'Comidas', NULL, 2), "
            "(2, 'Bebidas', NULL, 1), (3, 'Gaseosas', 2, 1);"
            "INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
            "INSERT INTO productos (id, nombre_plato, precio_venta, id_categoria, orden, visible_menu, se_prepara, "
            "imagen_url, descripcion) VALUES "
            "(1, 'Pizza', 50000, 1, 1, 1, NULL, NULL, 'Muzza'), (2, 'Coca', 8000, 3, 1, 1, 0, 'http://x/c.png', NULL), "
            "(3, 'Agua', 5000, 2, 2, 1, 0, NULL, NULL), (4, 'Oculta', 1, 1, 2, 0, 1, NULL, NULL), "
            "(5, 'Cruda', 1, 1, 3, 1, 1, NULL, NULL), (6, 'Tarta', 30000, 1, 4, 1, 1, NULL, NULL), "
            "(7, 'Sopa', 20000, NULL, 1, 1, 1, NULL, NULL);"
            "INSERT INTO productos (id, nombre_plato, precio_venta, activo) VALUES (8, 'Vieja', 1, 0);"
            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', 'g');"
            "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, 1, 1, 1000 FROM "
            "productos WHERE id <> 5;"
            "INSERT INTO precios_canal VALUES (1, 2, 55000), (2, 2, 9000);"
            "INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) VALUES "
            "(1, x'00', 800, 600, 1, 'f1'), (6, x'00', 10, 20, 1, 'f6');"
            "INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) VALUES "
            "(1, x'00', 8, 6, 1, 'm1', 'f1'), (6, x'00', 1, 2, 1, 'm6', 'vieja');"
            "INSERT INTO etiquetas (id, clave, label, icono, color, activo) VALUES (101, 'x_picante', 'Picante', 'fuego', "
            "'#FF0000', 1), (102, 'x_vegano', 'Vegano', NULL, NULL, 1), (103, 'x_viejo', 'Viejo', NULL, NULL, 0);"
            "INSERT INTO producto_etiquetas VALUES (1, 102), (1, 103), (1, 101);"
            "INSERT INTO sugeridos (id, id_producto, id_producto_sugerido, orden, activo) VALUES "
            "(1, 1, 3, 2, 1), (2, 1, 2, 1, 1), (3, 1, 4, 3, 1), (4, 1, 5, 4, 1), (5, 1, 8, 5, 1), (6, 1, 7, 6, 0);"),
        "");
  }
  // A failure comes back as text in angle brackets, so the comparison that fails also prints the
  // reason.
  std::string menu(bool personal, int64_t canal) {
    auto r = armar_menu(base.ruta(), personal, canal);
    if (!r) return "<" + r.error().mensaje + ">";
    return serializar_json(*r).value_or("<sin JSON>");
  }
  BaseDePrueba base;
};

// Sopa leads because its category keys are NULL. Agua and Coca tie on Bebidas and on their
// categories' orden, 1 for both, so the category name decides: Bebidas before Gaseosas. Coca has
// no stored photo and keeps its own imagen_url, while Pizza's address is built from its id and
// photo version.
TEST_F(Menu, ClientesEnOrdenConPreciosFotosEtiquetasYSugeridos) {
  EXPECT_EQ(menu(false, 1),
            "[{\"categoria\":null,\"descripcion\":null,\"foto_alto\":null,\"foto_ancho\":null,\"id\":7,"
            "\"imagen_mini_url\":null,\"imagen_url\":null,\"nombre_plato\":\"Sopa\",\"precio_venta\":20000,"
            "\"subtipo\":null,\"sugeridos\":[],\"tags\":[],\"tipo\":null,\"va_a_cocina\":true,\"vendido_por\":"
            "\"unidad\"},"
            "{\"categoria\":\"Bebidas\",\"descripcion\":null,\"foto_alto\":null,\"foto_ancho\":null,\"id\":3,"
            "\"imagen_mini_url\":null,\"imagen_url\":null,\"nombre_plato\":\"Agua\",\"precio_venta\":5000,"
            "\"subtipo\":null,\"sugeridos\":[],\"tags\":[],\"tipo\":\"Bebidas\",\"va_a_cocina\":false,"
            "\"vendido_por\":\"unidad\"},"
            "{\"categoria\":\"Gaseosas\",\"descripcion\":null,\"foto_alto\":null,\"foto_ancho\":null,\"id\":2,"
            "\"imagen_mini_url\":null,\"imagen_url\":\"http://x/c.png\",\"nombre_plato\":\"Coca\",\"precio_venta\":"
            "8000,\"subtipo\":\"Gaseosas\",\"sugeridos\":[],\"tags\":[],\"tipo\":\"Bebidas\",\"va_a_cocina\":false,"
            "\"vendido_por\":\"unidad\"},"
            "{\"categoria\":\"Comidas\",\"descripcion\":\"Muzza\",\"foto_alto\":600,\"foto_ancho\":800,\"id\":1,"
            "\"imagen_mini_url\":\"/api/productos/1/foto/mini?v=m1\",\"imagen_url\":\"/api/productos/1/foto?v=f1\","
            "\"nombre_plato\":\"Pizza\",\"precio_venta\":50000,\"subtipo\":null,\"sugeridos\":["
            "{\"foto_alto\":null,\"foto_ancho\":null,\"id\":2,\"imagen_mini_url\":null,\"imagen_url\":"
            "\"http://x/c.png\",\"nombre_plato\":\"Coca\",\"precio_venta\":8000},"
            "{\"foto_alto\":null,\"foto_ancho\":null,\"id\":3,\"imagen_mini_url\":null,\"imagen_url\":null,"
            "\"nombre_plato\":\"Agua\",\"precio_venta\":5000}],"
            "\"tags\":[{\"clave\":\"x_vegano\",\"color\":null,\"icono\":null,\"label\":\"Vegano\"},"
            "{\"clave\":\"x_picante\",\"color\":\"#FF0000\",\"icono\":\"fuego\",\"label\":\"Picante\"}],"
            "\"tipo\":\"Comidas\",\"va_a_cocina\":true,\"vendido_por\":\"unidad\"},"
            "{\"categoria\":\"Comidas\",\"descripcion\":null,\"foto_alto\":20,\"foto_ancho\":10,\"id\":6,"
            "\"imagen_mini_url\":null,\"imagen_url\":\"/api/productos/6/foto?v=f6\",\"nombre_plato\":\"Tarta\","
            "\"precio_venta\":30000,\"subtipo\":null,\"sugeridos\":[],\"tags\":[],\"tipo\":\"Comidas\","
            "\"va_a_cocina\":true,\"vendido_por\":\"unidad\"}]\n");
}

TEST_F(Menu, PersonalVeLoOcultoYElCanalPoneSusPrecios) {
  // Sums up a menu as "id:price " per dish, with Pizza's suggestion count in brackets. An error
  // gives an empty string, which matches none of the expectations.
  auto ids = [&](bool personal, int64_t canal) {
    auto r = armar_menu(base.ruta(), personal, canal);
    std::string s;
    if (!r) return s;
    for (const auto& plato : *r->si_lista()) {
      // Entries are read by position: 0 is id, 2 precio_venta and 13 sugeridos. Moving a key in
      // armar_menu means changing these numbers too.
      const auto& d = *plato.si_dict();
      std::string precio = serializar_json(d[2].valor).value_or("");
      // The JSON text ends in a newline, dropped here for the price; for the id, the first
      // character is enough because the fixture's ids have one digit.
      precio.pop_back();
      s += serializar_json(d[0].valor).value_or("").substr(0, 1) + ":" + precio + " ";
      if (d[0].valor == ValorRespuesta::entero(1)) s += "(" + std::to_string(d[13].valor.si_lista()->size()) + ") ";
    }
    return s;
  };
  // Staff also see Oculta, both as a dish and as Pizza's third suggestion, but still neither Cruda
  // nor Vieja.
  EXPECT_EQ(ids(true, 1), "7:20000 3:5000 2:8000 1:50000 (3) 4:1 6:30000 ");
  // Channel 2 has prices for Pizza and Coca alone; the others keep their own.
  EXPECT_EQ(ids(true, 2), "7:20000 3:5000 2:9000 1:55000 (3) 4:1 6:30000 ");
  // Channel 99 does not exist, so the prices equal those of channel 1, which has no price rows
  // either.
  EXPECT_EQ(ids(false, 99), "7:20000 3:5000 2:8000 1:50000 (2) 6:30000 ");
  auto salon = armar_menu_salon(base.ruta(), true);
  ASSERT_TRUE(salon);
  EXPECT_EQ(salon->si_lista()->size(), 6u);
  // With no products the answer is an empty list. An error would turn into a null value here and
  // fail the comparison.
  BaseDePrueba vacia;
  EXPECT_EQ(serializar_json(armar_menu_salon(vacia.ruta(), true).valor_o(ValorRespuesta::nulo())).value_or(""),
            "[]\n");
}

}  // namespace
}  // namespace nucleo::productos
