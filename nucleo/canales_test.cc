/*
 * Checks the two lookups that work on a caller's connection: first in the middle of a write, where
 * they must see rows not yet committed, then on a database without tables, where only channel 1
 * can still answer.
 */
#include "nucleo/canales.h"

#include <gtest/gtest.h>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::canales {
namespace {

// The table service's lookups work on its open connection, inside its
// transaction.
TEST(CanalesDelServicio, LeerCanalYPrecioEnCanal) {
  rutas::apoyo::BaseDePrueba base;
  ASSERT_EQ(base.ejecutar("INSERT INTO canales_venta (id, nombre, activo) VALUES (2, 'Delivery', 0), (3, 'App', 1); "
                          "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Sopa', 9000); "
                          "INSERT INTO precios_canal VALUES (1, 3, 11000)"),
            "");
  auto s = abrir_conexion(base.ruta());
  ASSERT_TRUE(s);
  ASSERT_TRUE(iniciar_escritura(*s));
  // Inserted after iniciar_escritura and still uncommitted, so channel 4 can be found only through
  // this same connection.
  ASSERT_TRUE(s->conexion.ejecutar_lote("INSERT INTO canales_venta (id, nombre) VALUES (4, 'Nuevo')"));
  const Conexion& c = s->conexion;
  auto leido = leer_canal(c, puro::ValorPy::Int(4));
  ASSERT_TRUE(leido);
  EXPECT_EQ(leido->nombre, "Nuevo");
  EXPECT_EQ(leer_canal(c, puro::ValorPy::Int(2)).error(), ErrorNegocio::Valor("El canal «Delivery» está desactivado"));
  EXPECT_EQ(leer_canal(c, puro::ValorPy::Int(77)).error(), ErrorNegocio::Valor("El canal 77 no existe"));
  // Channel 3 exists, but its number sent as text is refused and not converted.
  EXPECT_EQ(leer_canal(c, puro::ValorPy::Str("3")).error(),
            ErrorNegocio::Valor("El canal tiene que ser un número entero (recibido '3')"));

  EXPECT_EQ(precio_en_canal(c, 1, 3, 9000).valor_o(0), 11000);
  // Channel 4 has no row in precios_canal, so the normal price comes back.
  EXPECT_EQ(precio_en_canal(c, 1, 4, 9000).valor_o(0), 9000);
  ASSERT_TRUE(cerrar_conexion(std::move(s).valor(), false));

  // Channel 1 reads nothing: not even a database without tables fails it.
  pruebas::CarpetaTemporal t;
  auto vacia = abrir_conexion(t / "vacia.db");
  ASSERT_TRUE(vacia);
  EXPECT_EQ(precio_en_canal(vacia->conexion, 1, 1, 9000).valor_o(0), 9000);
  // Any other channel has to read precios_canal, and the missing table must surface as an error,
  // not as the normal price.
  EXPECT_FALSE(precio_en_canal(vacia->conexion, 1, 3, 9000).ok());
}

}  // namespace
}  // namespace nucleo::canales
