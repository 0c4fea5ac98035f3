#include "nucleo/inventario/manual.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::inventario {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

class MovimientoManualOperacion : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base) "
                            "VALUES (1, 'Harina', 'harina', 'kg', 1000000)"),
              "");
  }
  BaseDePrueba base;
};

TEST_F(MovimientoManualOperacion, OtroTipoSeRechazaSinAbrirLaBase) {
  // A path where no database can be opened: the refusal comes first.
  for (const char* tipo : {"venta", "Merma", ""}) {
    auto r = movimiento_manual("/nonexistent/dir/pos.db", 1, ValorPy::Str("1"), tipo, "", -1);
    ASSERT_FALSE(r) << tipo;
    EXPECT_EQ(r.error(), ErrorNegocio::Valor("tipo inválido")) << tipo;
  }
}

TEST_F(MovimientoManualOperacion, ElIngredienteSeBuscaConElCerrojoTomado) {
  // Retired while the movement waits for the lock: looked up before the
  // lock, it would still be found and the write break its foreign key.
  auto r = rutas::apoyo::mientras_otro_escribe(base.ruta(), "DELETE FROM ingredientes WHERE id = 1", [&] {
    return movimiento_manual(base.ruta(), 1, ValorPy::Str("1"), "merma", "", -1);
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), ErrorNegocio::Valor("Ingrediente inexistente"));
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM movimientos_inventario"), "0");
}

}  // namespace
}  // namespace nucleo::inventario
