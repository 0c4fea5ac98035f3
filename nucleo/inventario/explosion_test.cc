#include "nucleo/inventario/explosion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/api.h"
#include "nucleo/cantidades_plata.h"
#include "nucleo/inventario/apoyo_capas.h"
#include "nucleo/inventario/consumo.h"
#include "puro/cantidades.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::inventario {
namespace {

using puro::fraccion::desde_entero;
using puro::fraccion::FraccionPy;
using rutas::apoyo::BaseDePrueba;

// Product 1: 100 mg of ingredient 1 per unit with 5 % waste, then 1 g of
// prepared item S per unit, then 1 mg of ingredient 2 per 3 units, then
// 1 g more of S. S (per g): 2 mg of ingredient 2, then 1 mg of ingredient
// 1. Product 2 has no lines; product 3 uses T, which contains itself;
// product 4 uses S, then C, which uses S and D, which uses C.
const char kFixture[] =
    "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'I1', 'i1', 'g'), "
    "(2, 'I2', 'i2', 'g');"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'P1', 1), (2, 'P2', 1), (3, 'P3', 1);"
    "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (5, 'S', 's', 'g'), "
    "(6, 'T', 't', 'g'), (7, 'S2', 's2', 'g');"
    "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
    "merma_puntos_basicos) VALUES (1, NULL, 1, NULL, 100, 1000, 500), (1, NULL, NULL, 5, 1000, 1000, 0), "
    "(1, NULL, 2, NULL, 1, 3000, 0), (1, NULL, NULL, 7, 1000, 1000, 0), "
    "(NULL, 5, 2, NULL, 2, 1000, 0), (NULL, 5, 1, NULL, 1, 1000, 0), (NULL, 7, NULL, 5, 1, 1, 0), "
    "(3, NULL, NULL, 6, 1, 1, 0), (NULL, 6, NULL, 6, 1, 1, 0);"
    "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (4, 'P4', 1);"
    "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (8, 'C', 'c', 'g'), "
    "(9, 'D', 'd', 'g');"
    "INSERT INTO recetas (id_producto, id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
    "merma_puntos_basicos) VALUES (4, NULL, NULL, 5, 1, 1, 0), (4, NULL, NULL, 8, 1, 1, 0), "
    "(NULL, 8, NULL, 5, 1, 1, 0), (NULL, 8, NULL, 9, 1, 1, 0), (NULL, 9, NULL, 8, 1, 1, 0)";

FraccionPy fr(int64_t n, int64_t d) { return puro::fraccion::nueva(n, d).valor_o(FraccionPy{}); }

TEST(Explosion, ExactaEnElOrdenDelPrimerEncuentro) {
  BaseDePrueba base;
  ASSERT_EQ(base.ejecutar(kFixture), "");
  auto s = abrir_conexion(base.ruta());
  struct Caso {
    int64_t multiplicador;
    bool con_merma;
    std::vector<NecesidadIngrediente> esperado;
  } casos[] = {
      // Three units: 300 mg of I1 plus 3 mg through S and 3 more through S2
      // (reached again along another branch: no cycle); I2 first met in S,
      // 6 + 6 through S and S2 plus 1 for the line of its own.
      {3000, false, {{1, fr(306, 1)}, {2, fr(13, 1)}}},
      {1000, false, {{1, fr(102, 1)}, {2, fr(4 * 3 + 1, 3)}}},
      {1000, true, {{1, fr(107, 1)}, {2, fr(13, 3)}}},  // waste: 105 of 100
  };
  for (const auto& c : casos) {
    std::vector<NecesidadIngrediente> acumulador;
    ASSERT_TRUE(api::explotar_receta(s->conexion, 1, std::nullopt, desde_entero(c.multiplicador), acumulador,
                                     c.con_merma));
    EXPECT_EQ(acumulador, c.esperado) << c.multiplicador << c.con_merma;
  }
  // A product without lines adds nothing to what is there.
  std::vector<NecesidadIngrediente> acumulador{{9, fr(1, 2)}};
  ASSERT_TRUE(api::explotar_receta(s->conexion, 2, std::nullopt, desde_entero(1000), acumulador, false));
  EXPECT_EQ(acumulador, (std::vector<NecesidadIngrediente>{{9, fr(1, 2)}}));
  // The prepared item is the owner when both are given.
  acumulador.clear();
  ASSERT_TRUE(explotar_receta(s->conexion, 1, 5, desde_entero(1000), acumulador, {}, false));
  EXPECT_EQ(acumulador, (std::vector<NecesidadIngrediente>{{2, fr(2, 1)}, {1, fr(1, 1)}}));
}

TEST(Explosion, Negativas) {
  BaseDePrueba base;
  ASSERT_EQ(base.ejecutar(kFixture), "");
  auto s = abrir_conexion(base.ruta());
  const std::string ciclo =
      "): un preparado no puede contenerse a sí mismo, ni directa ni indirectamente";
  struct Caso {
    std::optional<int64_t> producto, preparado;
    std::vector<int64_t> camino;
    ErrorNegocio error;
  } casos[] = {
      {3, std::nullopt, {}, ErrorNegocio::Valor("Ciclo de preparados detectado (id=6" + ciclo)},
      {std::nullopt, 5, {7, 5}, ErrorNegocio::Valor("Ciclo de preparados detectado (id=5" + ciclo)},
      {1, std::nullopt, {5}, ErrorNegocio::Valor("Ciclo de preparados detectado (id=5" + ciclo)},
      // S, exploded whole once, is met again on the way to the cycle: the
      // path still names the one met twice.
      {4, std::nullopt, {}, ErrorNegocio::Valor("Ciclo de preparados detectado (id=8" + ciclo)},
      {std::nullopt, std::nullopt, {}, ErrorNegocio::Interno("sin dueño de receta")},
  };
  for (const auto& c : casos) {
    std::vector<NecesidadIngrediente> acumulador;
    EXPECT_EQ(explotar_receta(s->conexion, c.producto, c.preparado, desde_entero(1), acumulador, c.camino, false)
                  .error(),
              c.error);
  }
}

// Thirty levels are 2^30 paths from the top: an explosion that went down
// every path again never ended. Each level's needs come from the two below
// it, as walking every path adds them up.
TEST(Explosion, SubpreparadosCompartidosEnCapas) {
  auto mas = [](const FraccionPy& x, const FraccionPy& y) {
    return cantidades_plata::sumar_fracciones({x.numerador, x.denominador}, {y.numerador, y.denominador});
  };
  auto por = [](const FraccionPy& x, int64_t n, int64_t d) { return puro::fraccion::multiplicar(x, fr(n, d)); };
  for (int niveles : {1, 2, 7, 30}) {
    BaseDePrueba base;
    ASSERT_EQ(base.ejecutar(apoyo::capas_de_preparados(niveles)), "");
    // What one g of A and of B need of ingredients 1 and 2.
    FraccionPy a1 = fr(1, 1), a2 = fr(0, 1), b1 = fr(1, 2), b2 = fr(1, 1);
    for (int n = 2; n <= niveles; ++n) {
      FraccionPy na1 = mas(por(a1, 1, 2), por(b1, 1, 2)), na2 = mas(por(a2, 1, 2), por(b2, 1, 2));
      b1 = mas(por(a1, 1, 4), por(b1, 3, 4));
      b2 = mas(por(a2, 1, 4), por(b2, 3, 4));
      a1 = na1;
      a2 = na2;
    }
    // Three units of the product, a g of the top A each.
    std::vector<NecesidadIngrediente> esperado{{1, por(a1, 3000, 1)}};
    if (niveles > 1) esperado.push_back({2, por(a2, 3000, 1)});
    auto s = abrir_conexion(base.ruta());
    std::vector<NecesidadIngrediente> acumulador;
    ASSERT_TRUE(api::explotar_receta(s->conexion, 1, std::nullopt, desde_entero(3000), acumulador, false));
    EXPECT_EQ(acumulador, esperado) << niveles;
    // What an order of them takes from stock: the same, rounded per line.
    auto insumos = insumos_de_linea(s->conexion, 1, 3000);
    ASSERT_TRUE(insumos) << insumos.error().mensaje;
    ASSERT_EQ(insumos->size(), esperado.size()) << niveles;
    for (std::size_t i = 0; i < esperado.size(); ++i) {
      EXPECT_EQ((*insumos)[i].first, esperado[i].id_ingrediente);
      EXPECT_EQ((*insumos)[i].second, puro::cantidades::redondear_fraccion(esperado[i].cantidad)) << niveles;
    }
  }
}

}  // namespace
}  // namespace nucleo::inventario
