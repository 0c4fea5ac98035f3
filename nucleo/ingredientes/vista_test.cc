/*
 * Checks the decimal text of base quantities, the unit predicates and the full view of an
 * ingredient row. The first two tests run tables of literal cases without a database. The last one
 * reads a real row with SELECT *, then builds rows by hand for shapes that query does not give,
 * such as one without the cost pair or with a null unit.
 */
#include "nucleo/ingredientes/vista.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::ingredientes {
namespace {

using puro::ValorPy;

TEST(VistaIngrediente, CantidadComoTexto) {
  struct Caso {
    int64_t base;
    const char* unidad;
    const char* texto;
  } casos[] = {
      {1500, "g", "1.5"},          {2000000, "kg", "2"},       {1500, "kg", "0.0015"},  {-250, "unidad", "-0.25"},
      {0, "kg", "0"},              {1000, "unidad", "1"},      {1, "g", "0.001"},       {-1000000, "litro", "-1"},
      {1234567, "ml", "1234.567"}, {100, "ml", "0.1"},         {std::numeric_limits<int64_t>::min(), "g", "-9223372036854775.808"},
  };
  // A failed conversion shows as "<error>", which matches no expected text.
  for (const auto& c : casos) EXPECT_EQ(cantidad_base_a_texto(c.base, c.unidad).valor_o("<error>"), c.texto) << c.base;
  EXPECT_EQ(cantidad_base_a_texto(1, "kilo").error(), ErrorNegocio::Valor("Unidad desconocida: 'kilo'"));
}

TEST(VistaIngrediente, Unidades) {
  for (const char* u : {"g", "kg", "ml", "litro", "unidad"}) EXPECT_TRUE(es_unidad_valida(ValorPy::Str(u))) << u;
  // Units are compared as they stand: another case, a leading space or an empty text is refused,
  // and so is any value that is not a Str.
  for (const ValorPy& v : {ValorPy::Str("KG"), ValorPy::Str(" kg"), ValorPy::Str(""), ValorPy::Int(5), ValorPy::None()})
    EXPECT_FALSE(es_unidad_valida(v));
  // "kilo" and the integer 1 are no units, so those pairs are incompatible even though the other
  // side is known.
  struct Caso {
    ValorPy pedida;
    const char* unidad;
    bool compatibles;
  } casos[] = {{ValorPy::Str("g"), "kg", true},      {ValorPy::Str("kg"), "kg", true},
               {ValorPy::Str("ml"), "litro", true},  {ValorPy::Str("unidad"), "unidad", true},
               {ValorPy::Str("ml"), "kg", false},    {ValorPy::Str(""), "kg", false},
               {ValorPy::Str("kg"), "kilo", false},  {ValorPy::Int(1), "unidad", false}};
  for (const auto& c : casos) EXPECT_EQ(unidades_compatibles(c.pedida, c.unidad), c.compatibles) << c.unidad;
}

TEST(VistaIngrediente, FilaEntera) {
  rutas::apoyo::BaseDePrueba base;
  // With kg at 1000000 base units, 2500000 shows as 2.5 and 500 as 0.0005, and the pair 5 and 2
  // comes out as 25000.0 for one kg.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                          "costo_por_base, fecha_actualizacion, stock_base, stock_minimo_base) VALUES (1, 'Queso', "
                          "'queso', 'kg', 5, 2, '2026-01-02 03:04:05', 2500000, 500)"),
            "");
  auto s = abrir_conexion(base.ruta());
  auto fila = leer_una_fila(s->conexion, "SELECT * FROM ingredientes WHERE id = 1");
  // Two conditions: the read succeeded, and it found a row.
  ASSERT_TRUE(fila && *fila);
  auto v = vista_ingrediente(std::move(**fila));
  ASSERT_TRUE(v);
  std::string claves;
  // The order is checked on the dictionary itself, because the JSON below has its keys sorted and
  // would not show it.
  for (const auto& e : *v->si_dict()) claves += e.clave + " ";
  EXPECT_EQ(claves,
            "id nombre nombre_normalizado id_categoria unidad_medida id_proveedor_preferido fecha_actualizacion "
            "id_padre activo stock_base stock_minimo_base costo_promedio stock_actual stock_minimo ");
  EXPECT_EQ(serializar_json(*v).value_or(""),
            "{\"activo\":1,\"costo_promedio\":25000.0,\"fecha_actualizacion\":\"2026-01-02 03:04:05\",\"id\":1,"
            "\"id_categoria\":null,\"id_padre\":null,\"id_proveedor_preferido\":null,\"nombre\":\"Queso\","
            "\"nombre_normalizado\":\"queso\",\"stock_actual\":2.5,\"stock_base\":2500000,\"stock_minimo\":0.0005,"
            "\"stock_minimo_base\":500,\"unidad_medida\":\"kg\"}\n");
  // A row without the pair keeps what it has, costo_promedio included.
  FilaPy sin_par;
  // stock_base is text and stock_minimo_base is absent; both count as 0, while the text "x" still
  // passes through as its own column.
  sin_par.entradas = {{"costo_promedio", ValorSql::real(1.5)},
                      {"unidad_medida", ValorSql::texto("unidad")},
                      {"stock_base", ValorSql::texto("x")}};
  EXPECT_EQ(serializar_json(vista_ingrediente(sin_par).valor_o(ValorRespuesta::nulo())).value_or(""),
            "{\"costo_promedio\":1.5,\"stock_actual\":0.0,\"stock_base\":\"x\",\"stock_minimo\":0.0,\"unidad_medida\":\"unidad\"}\n");
  // Copied before sin_par is changed below, so this row keeps its valid unit.
  FilaPy par_a_medias = sin_par;
  // costo_valor without costo_por_base is enough to count as the pair, and its cost is null. That
  // null is appended after the row's own costo_promedio of 1.5, and the JSON is expected to show
  // the null.
  par_a_medias.entradas.insert(par_a_medias.entradas.begin(), {"costo_valor", ValorSql::nulo()});
  EXPECT_EQ(serializar_json(vista_ingrediente(par_a_medias).valor_o(ValorRespuesta::nulo())).value_or(""),
            "{\"costo_promedio\":null,\"stock_actual\":0.0,\"stock_base\":\"x\",\"stock_minimo\":0.0,\"unidad_medida\":\"unidad\"}\n");
  // Index 1 is unidad_medida in the literal above. Its null is read as an empty unit, so the whole
  // view fails instead of showing stock without one.
  sin_par.entradas[1].second = ValorSql::nulo();
  EXPECT_EQ(vista_ingrediente(sin_par).error(), ErrorNegocio::Valor("Unidad desconocida: ''"));
}

}  // namespace
}  // namespace nucleo::ingredientes
