/*
 * Checks the walk from ingredients up to products, and the stations derived from it, against small
 * databases built with SQL. Two helpers open a connection, read the recipe lines anew and return
 * either the result or the error message as text, so that one EXPECT_EQ covers both outcomes.
 * Reading anew on each call also lets a test change the data between expectations. The cases cover
 * shared items, a stored cycle, stations that are missing, and the exact depth limit.
 */
#include "nucleo/ingredientes/uso.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::ingredientes {
namespace {

using rutas::apoyo::BaseDePrueba;

// The products found, or the error's text.
std::string productos(const BaseDePrueba& base, int64_t id_ingrediente) {
  auto s = abrir_conexion(base.ruta());
  // A fresh set and list for each call: a set left over from an earlier walk would make this one
  // skip the items it holds.
  std::unordered_set<int64_t> recorridos;
  std::vector<int64_t> encontrados;
  auto usos = UsosDeRecetas::leer(s->conexion);
  if (!usos) return usos.error().mensaje;
  auto r = productos_que_usan_ingrediente(*usos, Componente::Ingrediente, id_ingrediente, recorridos, 0, encontrados,
                                          id_ingrediente);
  if (!r) return r.error().mensaje;
  std::string t;
  for (int64_t p : encontrados) t += (t.empty() ? "" : ",") + std::to_string(p);
  // The brackets tell an empty result, "[]", apart from an error message.
  return "[" + t + "]";
}

// Unlike the helper above, this one lets estaciones_que_usan do the walk, and it needs the
// connection for the station query as well.
std::string estaciones(const BaseDePrueba& base, int64_t id_ingrediente) {
  auto s = abrir_conexion(base.ruta());
  auto usos = UsosDeRecetas::leer(s->conexion);
  if (!usos) return usos.error().mensaje;
  auto r = estaciones_que_usan(s->conexion, *usos, id_ingrediente);
  if (!r) return r.error().mensaje;
  return serializar_json(ValorRespuesta::dict(std::move(*r))).value_or("?");
}

// n prepared items 1..n, item k inside item k+1, the ingredient 1 in item 1
// and item n in product 1.
std::string cadena(int n) {
  std::string sql = "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Plato', 1);"
                    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', 'g');";
  for (int k = 1; k <= n; ++k)
    sql += "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (" + std::to_string(k) +
           ", 'P', 'p" + std::to_string(k) + "', 'g');";
  sql += "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 1, 1);";
  // Adds n - 1 links. For n = 1 it adds none, and item 1 both holds the ingredient and is held by
  // the product.
  for (int k = 1; k < n; ++k)
    sql += "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (" + std::to_string(k + 1) +
           ", " + std::to_string(k) + ", 1, 1);";
  sql += "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (1, " + std::to_string(n) +
         ", 1, 1);";
  return sql;
}

TEST(UsoIngrediente, ProductosDirectosYPorPreparados) {
  BaseDePrueba base;
  // Station 1 is updated, not inserted, so the base must already hold it. The order of the recipe
  // inserts matters too, because the walk follows the lines by id.
  ASSERT_EQ(base.ejecutar(
                "UPDATE estaciones SET nombre_interno = 'cocina' WHERE id = 1;"
                "INSERT INTO estaciones (id, nombre_interno) VALUES (2, 'Barra'), (3, 'parrilla');"
                "INSERT INTO productos (id, nombre_plato, precio_venta, id_estacion) VALUES (3, 'Tres', 1, 1), "
                "(5, 'Cinco', 1, 2), (6, 'Seis', 1, 1), (7, 'Siete', 1, NULL);"
                "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', "
                "'g'), (2, 'Ajo', 'ajo', 'g'), (3, 'Nada', 'nada', 'g'), (4, 'Aceite', 'aceite', 'ml');"
                "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'A', 'a', 'g'), "
                "(2, 'B', 'b', 'g');"
                // Sal: in product 3 and in A, which products 3 and 5 use.
                "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (3, 1, 1, 1);"
                "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 1, 1);"
                "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (3, 1, 1, 1), "
                "(5, 1, 1, 1);"
                // Ajo: in B; B holds A and A holds B (a stored cycle); product 6 uses B.
                "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES (2, 2, 1, 1);"
                "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (2, 1, 1, 1), "
                "(1, 2, 1, 1);"
                "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (6, 2, 1, 1);"
                // Aceite: products 6 and 7, and 7 has no station.
                "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (6, 4, 1, 1), "
                "(7, 4, 1, 1)"),
            "");
  EXPECT_EQ(productos(base, 1), "[3,5,6]");  // via A, then B (which holds A), then A again: stopped
  // B's owners are read in line order: A comes first and yields 3 and 5, A's own owner B is
  // already marked, and only then comes product 6. That is why 6 is last although it uses B
  // directly.
  EXPECT_EQ(productos(base, 2), "[3,5,6]");
  // An ingredient with no recipe lines is an empty list, not an error.
  EXPECT_EQ(productos(base, 3), "[]");
  // Products 3 and 6 share station 1, which is listed once. Station 3 has no product here and does
  // not appear.
  EXPECT_EQ(estaciones(base, 1),
            "{\"estaciones\":[{\"id\":2,\"nombre_interno\":\"Barra\"},{\"id\":1,\"nombre_interno\":\"cocina\"}],"
            "\"todas\":false}\n");
  EXPECT_EQ(estaciones(base, 3), "{\"estaciones\":[],\"todas\":false}\n");
  // Product 6 has station 1, but product 7 has none, so the list is emptied and todas is true.
  EXPECT_EQ(estaciones(base, 4), "{\"estaciones\":[],\"todas\":true}\n");
  // A station row that is gone: alone it keeps its null name, beside
  // another it cannot be sorted.
  ASSERT_EQ(base.ejecutar("PRAGMA foreign_keys = OFF; UPDATE productos SET id_estacion = 9 WHERE id = 5;"
                          "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (5, 'Miel', "
                          "'miel', 'g'); INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) "
                          "VALUES (5, 5, 1, 1)"),
            "");
  EXPECT_EQ(estaciones(base, 5), "{\"estaciones\":[{\"id\":9,\"nombre_interno\":null}],\"todas\":false}\n");
  // Product 5 now brings the nameless station 9 beside "cocina" from products 3 and 6, so there
  // are two stations to sort and one has no text to compare.
  EXPECT_EQ(estaciones(base, 1), "TypeError: '<' not supported between instances");
}

// Forty levels of two prepared items, each holding both of the level
// below: 2^40 paths, 80 items. Walking each item once ends at once.
TEST(UsoIngrediente, PreparadosCompartidosSeRecorrenUnaVez) {
  BaseDePrueba base;
  std::string sql = "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Plato', 1);"
                    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', "
                    "'g');";
  for (int k = 1; k <= 80; ++k) {
    const std::string id = std::to_string(k);
    sql += "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (" + id + ", 'P', 'p" + id +
           "', 'g');";
    // Items 1 and 2 form the lowest level. For a higher k the pair below starts at 2 * ((k - 1) /
    // 2) - 1: k = 5 and k = 6 both give 3 and 4, and k = 80 gives 77 and 78.
    if (k <= 2)
      sql += "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES (" + id + ", 1, 1, 1);";
    else
      for (int abajo : {2 * ((k - 1) / 2) - 1, 2 * ((k - 1) / 2)})
        sql += "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (" + id + ", " +
               std::to_string(abajo) + ", 1, 1);";
  }
  // The product uses both items of the top level, so it is reached twice and must still be listed
  // once.
  sql += "INSERT INTO recetas (id_producto, id_subreceta, cantidad_base, por_base) VALUES (1, 79, 1, 1), (1, 80, 1, 1)";
  ASSERT_EQ(base.ejecutar(sql), "");
  EXPECT_EQ(productos(base, 1), "[1]");
}

// Tests both sides of the limit. In the chain of 200 the last item is walked at depth 200, which
// is allowed, and its owner is the product. In the chain of 201 the last item is reached at depth
// 201, before the product is found.
TEST(UsoIngrediente, LimiteDeProfundidad) {
  BaseDePrueba doscientos;
  ASSERT_EQ(doscientos.ejecutar(cadena(200)), "");
  EXPECT_EQ(productos(doscientos, 1), "[1]");
  BaseDePrueba doscientos_uno;
  ASSERT_EQ(doscientos_uno.ejecutar(cadena(201)), "");
  // The message names ingredient 1, where the walk began, and not the prepared item at which it
  // stopped.
  EXPECT_EQ(productos(doscientos_uno, 1),
            "ErrorProfundidadReceta: _productos_que_usan_ingrediente: pasó los 200 niveles derivando el ingrediente 1");
}

}  // namespace
}  // namespace nucleo::ingredientes
