/*
 * Checks the cost of a line as a float and in hundredths, then its refusals by their exact
 * message; the accepted cases go through api::costo_de_linea, the refused ones call the function
 * directly.
 */
#include "nucleo/inventario/lineas_venta.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "nucleo/api.h"

namespace nucleo::inventario {
namespace {

TEST(CostoDeLinea, RedondeadoADosDecimalesYEnCentesimos) {
  struct Caso {
    double unitario;
    // In base units: 3000 of unidad is 3, and 350000 of kg is 0.35, so that row computes 12345.678
    // x 0.35 = 4320.9873.
    int64_t cantidad_base;
    const char* vendido_por;
    double costo;
    int64_t centesimos;
  } casos[] = {
      {3750.0, 3000, "unidad", 11250.0, 1125000},
      {12345.678, 350000, "kg", 4320.99, 432099},  // round(4320.9873, 2)
      {0.0, 1000, "unidad", 0.0, 0},
      {1.005, 1000, "unidad", 1.0, 100},  // Python's round: 1.005 is below the half
      {-2.5, 1500, "unidad", -3.75, -375},
  };
  for (const auto& c : casos) {
    auto r = api::costo_de_linea(c.unitario, c.cantidad_base, c.vendido_por, "campo");
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(r->first, c.costo) << c.unitario;
    EXPECT_EQ(r->second, c.centesimos) << c.unitario;
  }
}

TEST(CostoDeLinea, Negativas) {
  // Heads only the message for a cost that is not finite; the 1e300 row is refused under the fixed
  // name "El costo de la línea" instead.
  const std::string campo = "El costo de la línea del producto 7";
  struct Caso {
    double unitario;
    int64_t cantidad_base;
    const char* vendido_por;
    std::string error;
  } casos[] = {
      {1e308, 1000000, "unidad",
       campo + " se sale de lo que el sistema puede representar: el costo unitario por la cantidad da un número "
               "demasiado grande"},
      {std::numeric_limits<double>::quiet_NaN(), 1000, "unidad",
       campo + " se sale de lo que el sistema puede representar: el costo unitario por la cantidad da un número "
               "demasiado grande"},
      {1e300, 1000, "unidad", "El costo de la línea es demasiado grande para guardarse"},  // finite, not in 64 bits
      {1.0, 1000, "libra", "Unidad desconocida: 'libra'"},
  };
  for (const auto& c : casos)
    EXPECT_EQ(costo_de_linea(c.unitario, c.cantidad_base, c.vendido_por, campo).error().mensaje, c.error)
        << c.unitario;
}

}  // namespace
}  // namespace nucleo::inventario
