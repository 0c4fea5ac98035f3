/*
 * Checks which ingredients the two stock reports select, in what order, and how a row becomes
 * readable figures. The report tests fill a scratch database and compare either the names alone or
 * the whole JSON. The last test calls agregar_stock_legible on rows built by hand, which lets it
 * choose cell types and leave out columns freely.
 */
#include "nucleo/reportes_inventario/stock.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::reportes_inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

// An error is turned into text as well, so a failed report shows its cause in the mismatch instead
// of ending in a bad dereference.
std::string json(const puro::Resultado<ValorRespuesta, ErrorNegocio>& r) {
  if (!r) return forma_diagnostica(r.error());
  return serializar_json(*r).value_or("<sin JSON>");
}

// Only the names, in the report's order.
std::string nombres(const puro::Resultado<ValorRespuesta, ErrorNegocio>& r) {
  if (!r) return forma_diagnostica(r.error());
  std::string s;
  // Relies on the report being a list of dicts whose `nombre` is text, since none of the pointers
  // is checked.
  for (const ValorRespuesta& f : *r->si_lista())
    for (const EntradaRespuesta& e : *f.si_dict())
      if (e.clave == "nombre") s += (s.empty() ? "" : ",") + *e.valor.si_texto();
  return s;
}

TEST(StockBajo, SeleccionYOrden) {
  BaseDePrueba base;
  // An empty table is an empty list for both reports, not an error.
  EXPECT_EQ(json(stock_bajo(base.ruta())), "[]\n");
  EXPECT_EQ(json(ingredientes_incompletos(base.ruta())), "[]\n");
  ASSERT_EQ(base.ejecutar(
                "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, stock_base, stock_minimo_base, "
                "activo) VALUES "
                "('Igual', 'igual', 'g', 1500, 1500, 1), "          // at its minimum: low
                "('Encima', 'encima', 'g', 1501, 1500, 1), "        // above: not low
                "('Mitad', 'mitad', 'kg', 2500000, 5000000, 1), "   // ratio 0.5
                "('Cero', 'cero', 'unidad', 0, 3000, 1), "          // ratio 0
                "('NegSinMin', 'negsinmin', 'ml', -1, 0, 1), "      // negative, no ratio: first of all
                "('NegConMin', 'negconmin', 'litro', -5, 10, 1), "  // negative with ratio -0.5
                "('NegMuyBajo', 'negmuybajo', 'g', -30, 10, 1), "   // ratio -3
                "('SinMinimo', 'sinminimo', 'g', 0, 0, 1), "        // no minimum, not negative: not low
                "('Archivado', 'archivado', 'g', -9, 9, 0)"),
            "");
  // Negatives come first, by ratio: none for NegSinMin, -3, then -0.5. The rest follow with 0 for
  // Cero, 0.5 for Mitad and 1 for Igual. Archivado is negative too, but inactive.
  EXPECT_EQ(nombres(stock_bajo(base.ruta())), "NegSinMin,NegMuyBajo,NegConMin,Cero,Mitad,Igual");
  auto r = stock_bajo(base.ruta());
  ASSERT_TRUE(r);
  // The expected keys are in alphabetical order, whatever order the dict was filled in. 1500 base
  // units of g read as 1.5.
  EXPECT_EQ(serializar_json(r->si_lista()->back()).value_or(""),
            "{\"id\":1,\"nombre\":\"Igual\",\"stock_actual\":1.5,\"stock_base\":1500,\"stock_minimo\":1.5,"
            "\"stock_minimo_base\":1500,\"unidad_medida\":\"g\"}\n");
  // Index 3 is the first row after the three negatives. A zero stock is still written as 0.0, and
  // 3000 base units are 3.0 unidades.
  EXPECT_EQ(serializar_json(r->si_lista()->at(3)).value_or(""),
            "{\"id\":4,\"nombre\":\"Cero\",\"stock_actual\":0.0,\"stock_base\":0,\"stock_minimo\":3.0,"
            "\"stock_minimo_base\":3000,\"unidad_medida\":\"unidad\"}\n");
}

TEST(StockBajo, IncompletosDicenLoQueFalta) {
  BaseDePrueba base;
  // Completo has stock 0 below its minimum of 1 and must still be left out: this report looks at
  // missing data, not at how much is in stock. Archivado lacks everything but is inactive.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_ingredientes (id, nombre) VALUES (1, 'Secos');"
                          "INSERT INTO proveedores (id, nombre) VALUES (1, 'Molino');"
                          "INSERT INTO ingredientes (nombre, nombre_normalizado, unidad_medida, id_categoria, "
                          "id_proveedor_preferido, stock_base, stock_minimo_base, costo_valor, costo_por_base, activo) "
                          "VALUES ('Nada', 'nada', 'kg', NULL, NULL, 2500000, 0, 5, 2, 1), "
                          "('Completo', 'completo', 'kg', 1, 1, 0, 1, 0, 1, 1), "
                          "('Sin proveedor', 'sin proveedor', 'g', 1, NULL, 0, 5, 0, 1, 1), "
                          "('Archivado', 'archivado', 'g', NULL, NULL, 0, 0, 0, 1, 0)"),
            "");
  // Nada lacks all three, which fixes the order inside `falta`. Sin proveedor has a category and a
  // minimum of 5, shown as 0.005 g, so only the supplier is named. The ids 1 and 3 show that the
  // second row was skipped.
  EXPECT_EQ(json(ingredientes_incompletos(base.ruta())),
            "[{\"costo_promedio\":25000.0,\"falta\":[\"categoria\",\"proveedor\",\"stock_minimo\"],\"id\":1,"
            "\"id_categoria\":null,\"id_proveedor_preferido\":null,\"nombre\":\"Nada\",\"stock_actual\":2.5,"
            "\"stock_base\":2500000,\"stock_minimo\":0.0,\"stock_minimo_base\":0,\"unidad_medida\":\"kg\"},"
            "{\"costo_promedio\":0.0,\"falta\":[\"proveedor\"],\"id\":3,\"id_categoria\":1,"
            "\"id_proveedor_preferido\":null,\"nombre\":\"Sin proveedor\",\"stock_actual\":0.0,\"stock_base\":0,"
            "\"stock_minimo\":0.005,\"stock_minimo_base\":5,\"unidad_medida\":\"g\"}]\n");
}

TEST(StockBajo, FilaLegible) {
  // Builds a row from (column, cell) pairs, keeping their order.
  auto fila = [](std::initializer_list<std::pair<const char*, ValorSql>> celdas) {
    FilaPy f;
    for (const auto& [c, v] : celdas) f.entradas.emplace_back(c, v);
    return f;
  };
  // A missing column and a cell of the wrong type must give this same error.
  const ErrorNegocio tipo = ErrorNegocio::Interno("TypeError: la fila del ingrediente");
  // A cell is converted by its own type, whatever the column was declared.
  auto r = agregar_stock_legible(fila({{"x", ValorSql::blob({1})},
                                       {"stock_base", ValorSql::entero(3000)},
                                       {"y", ValorSql::texto("t")},
                                       {"stock_minimo_base", ValorSql::entero(-250)},
                                       {"unidad_medida", ValorSql::texto("unidad")}}));
  ASSERT_TRUE(r);
  // The blob comes out as null and the text unchanged. The extra columns x and y do not disturb
  // the search for the three needed ones, and a negative minimum is converted like any other
  // number: -250 gives -0.25.
  EXPECT_EQ(serializar_json(ValorRespuesta::dict(*r)).value_or(""),
            "{\"stock_actual\":3.0,\"stock_base\":3000,\"stock_minimo\":-0.25,\"stock_minimo_base\":-250,"
            "\"unidad_medida\":\"unidad\",\"x\":null,\"y\":\"t\"}\n");
  // No stock_minimo_base at all.
  EXPECT_EQ(agregar_stock_legible(fila({{"stock_base", ValorSql::entero(1)}, {"unidad_medida", ValorSql::texto("g")}}))
                .error(),
            tipo);
  // A REAL 1 is refused although its value is whole: the type of the cell decides.
  EXPECT_EQ(agregar_stock_legible(fila({{"stock_base", ValorSql::real(1)},
                                        {"stock_minimo_base", ValorSql::entero(1)},
                                        {"unidad_medida", ValorSql::texto("g")}}))
                .error(),
            tipo);
  // All three cells have the right type, so the row passes the first check and fails in the unit
  // conversion, with a Valor error instead of an Interno one.
  EXPECT_EQ(agregar_stock_legible(fila({{"stock_base", ValorSql::entero(1)},
                                        {"stock_minimo_base", ValorSql::entero(1)},
                                        {"unidad_medida", ValorSql::texto("lb")}}))
                .error(),
            ErrorNegocio::Valor("Unidad desconocida: 'lb'"));
}

}  // namespace
}  // namespace nucleo::reportes_inventario
