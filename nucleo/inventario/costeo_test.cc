#include "nucleo/inventario/costeo.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/api.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

// Cheese per kg at (5, 2) is 25,000 per kg; salt per g at (1, 3) is 10/3.
// Pizza: 150 g of cheese per unit, with waste. Queso al peso is sold by
// the kg: 1 kg of cheese and 1 g of salt per 3 kg. Fugazza: 2 g of salt and
// 100 g of dough per unit; the dough (per kg): 500 g of cheese.
const char kFixture[] =
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, costo_por_base) VALUES "
    "(1, 'Queso', 'queso', 'kg', 5, 2), (2, 'Sal', 'sal', 'g', 1, 3);"
    "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (10, 'Pizza', 1, 'unidad'), "
    "(11, 'Queso al peso', 1, 'kg'), (12, 'Agua', 1, 'unidad'), (13, 'Fugazza', 1, 'unidad');"
    "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Masa', 'masa', 'kg');"
    "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
    "merma_puntos_basicos) VALUES (10, NULL, 1, NULL, 150000, 1000, 2500), "
    "(11, NULL, 1, NULL, 1000000, 1000000, 0), (11, NULL, 2, NULL, 1000, 3000000, 0), "
    "(13, NULL, 2, NULL, 2000, 1000, 0), (13, NULL, NULL, 1, 100000, 1000, 0), "
    "(NULL, 1, 1, NULL, 500000, 1000000, 0)";

std::string texto(const CostoReceta& c) {
  std::string r = std::to_string(c.costo);
  for (const auto& d : c.detalle)
    r += " | " + d.tipo + " " + d.nombre + " " + d.unidad + " " + std::to_string(d.cantidad) + " x " +
         std::to_string(d.costo_unitario) + " = " + std::to_string(d.subtotal);
  return r;
}

TEST(CostoRecetaProducto, PorUnidadVendidaALosCostosDeHoy) {
  BaseDePrueba base;
  ASSERT_EQ(base.ejecutar(kFixture), "");
  struct Caso {
    int64_t id;
    std::string esperado;
  } casos[] = {
      // Waste changes no cost.
      {10, "3750.000000 | ingrediente Queso kg 0.150000 x 25000.000000 = 3750.000000"},
      // Per kg sold: 25,000 + 1/3 g x 10/3 = 1.111..., the line rounded to
      // 2 decimals, its unit cost to 4, the total to 2 from the unrounded
      // sum.
      {11, "25001.110000 | ingrediente Queso kg 1.000000 x 25000.000000 = 25000.000000 | ingrediente Sal g 0.333333 x "
           "3.333300 = 1.110000"},
      {12, "0.000000"},
      // A prepared item counts with its whole unit cost: 0.1 kg x 12,500.
      {13, "1256.670000 | ingrediente Sal g 2.000000 x 3.333300 = 6.670000 | preparado Masa kg 0.100000 x "
           "12500.000000 = 1250.000000"},
  };
  auto s = abrir_conexion(base.ruta());
  for (const auto& c : casos) {
    auto propia = costo_receta_producto(base.ruta(), c.id);
    ASSERT_TRUE(propia) << propia.error().mensaje;
    EXPECT_EQ(texto(*propia), c.esperado);
    // The same on the caller's session, which it leaves without writing.
    auto en_la_del_pedido = api::costo_receta_producto(s->conexion, c.id);
    ASSERT_TRUE(en_la_del_pedido);
    EXPECT_EQ(texto(*en_la_del_pedido), c.esperado);
  }
  EXPECT_FALSE(s->en_escritura);
  const CostoReceta sal = *costo_receta_producto(base.ruta(), 11);
  EXPECT_EQ(sal.detalle[1].cantidad, 1.0 / 3);  // left as computed
  EXPECT_EQ(sal.detalle[1].costo_unitario, 3.3333);
  EXPECT_EQ(sal.costo, 25001.11);

  EXPECT_EQ(costo_receta_producto(base.ruta(), 99).error(), ErrorNegocio::Valor("El producto 99 no existe"));
}

}  // namespace
}  // namespace nucleo::inventario
