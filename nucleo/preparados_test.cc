/*
 * Tests prepared items against a fresh database in each case, from creation to recursive costing.
 * Rows are mostly inserted by SQL with fixed ids, the functions are called with the path of the
 * database, and answers are compared as JSON text or as error messages. Two helpers stand in for
 * the route: one turns a JSON body into fields and the other flattens the result of an update into
 * one string. The costing tests cover shared items, an empty recipe, a cycle and a deep graph
 * whose expected costs are computed alongside.
 */
#include "nucleo/preparados.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/binario.h"
#include "nucleo/entrada.h"
#include "nucleo/inventario/apoyo_capas.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/py.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::preparados {
namespace {

using puro::ValorPy;
using rutas::apoyo::BaseDePrueba;

// Turns a JSON object into the list of fields a handler would pass. Text that does not parse, or
// is not an object, gives an empty list. Values are copied because the parsed document ends with
// this function.
CamposCuerpo campos(const std::string& json) {
  CamposCuerpo r;
  auto v = leer_json(json);
  if (v && v->como_dict())
    for (const auto& e : *v->como_dict()) r.emplace_back(e.clave, py::copiar_valor(e.valor));
  return r;
}

// Flattens an update into one string: the error message, with "500 " before it for an Interno, or
// the start of the JSON row. The row is cut at fecha_actualizacion because that time changes
// between runs; keys come out sorted, so what is left is the active mark alone, as in {"activo":1,
// with its comma.
std::string actualizar(const BaseDePrueba& base, int64_t id, const std::string& json) {
  auto r = actualizar_preparado(base.ruta(), puro::Entero(id), campos(json));
  if (!r) return (r.error().clase == ErrorNegocio::Clase::Interno ? "500 " : "") + r.error().mensaje;
  auto t = serializar_json(*r);
  return t ? t->substr(0, t->find("\"fecha_actualizacion\"")) : "<sin JSON>";
}

TEST(Preparados, CrearYListar) {
  BaseDePrueba base;
  // The outer spaces go and the double space inside stays in the stored name, while the normalised
  // form has a single space.
  EXPECT_EQ(crear_preparado(base.ruta(), ValorPy::Str(" Salsa  Rosa "), ValorPy::Str("kg")).valor_o(0), 1);
  EXPECT_EQ(crear_preparado(base.ruta(), ValorPy::Str("Caldo"), ValorPy::Str("litro")).valor_o(0), 2);
  EXPECT_EQ(crear_preparado(base.ruta(), ValorPy::Str("Masa"), ValorPy::Str("kilo")).error(),
            ErrorNegocio::Valor("unidad_medida inválida: kilo"));
  // A name taken under the normaliser is refused as renaming refuses it,
  // naming the item that has it.
  EXPECT_EQ(crear_preparado(base.ruta(), ValorPy::Str("SALSA rosa"), ValorPy::Str("g")).error(),
            ErrorNegocio::Valor("Ya existe un preparado llamado 'Salsa  Rosa'"));
  EXPECT_EQ(base.celda("SELECT nombre || '|' || nombre_normalizado FROM preparados WHERE id = 1"),
            "Salsa  Rosa|salsa rosa");
  ASSERT_TRUE(dar_de_baja_preparado(base.ruta(), 1));
  // Retiring an item that is already inactive succeeds again; only an unknown id is refused.
  EXPECT_TRUE(dar_de_baja_preparado(base.ruta(), 1));
  EXPECT_EQ(dar_de_baja_preparado(base.ruta(), 9).error(), ErrorNegocio::Valor("Preparado 9 no existe"));
  // Item 1 is inactive by now, so the two lists must differ: only Caldo in the first, both in the
  // second.
  auto activos = listar_preparados(base.ruta(), true);
  auto todos = listar_preparados(base.ruta(), false);
  ASSERT_TRUE(activos && todos);
  EXPECT_EQ(serializar_json(*activos).value_or(""),
            "[{\"activo\":1,\"id\":2,\"nombre\":\"Caldo\",\"unidad_medida\":\"litro\"}]\n");
  EXPECT_EQ(todos->si_lista()->size(), 2u);
}

TEST(Preparados, ActualizarComprobacionesEnOrden) {
  BaseDePrueba base;
  // Item 1 starts inactive, so the last case of the table can show that true is stored as 1.
  ASSERT_EQ(base.ejecutar("INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida, activo) VALUES "
                          "(1, 'Salsa', 'salsa', 'kg', 0), (2, 'Caldo', 'caldo', 'litro', 1)"),
            "");
  // The cases run in order on item 1, and only the last one writes. In the second, the refused
  // keys are listed sorted and once each although "color" comes twice, and the valid "nombre" does
  // not save the request.
  struct Caso {
    std::string cuerpo, respuesta;
  } casos[] = {
      {"{}", "Nada para actualizar"},
      {R"({"precio": 1, "color": 2, "nombre": "a", "color": 3})", "Campos no permitidos: ['color', 'precio']"},
      {R"({"unidad_medida": "KG"})", "unidad_medida inválida: KG"},
      {R"({"unidad_medida": null})", "unidad_medida inválida: None"},
      {R"({"activo": 2})", "activo debe ser 0 o 1"},
      {R"({"nombre": "   "})", "El nombre no puede quedar vacío"},
      {R"({"nombre": 5})", "500 AttributeError: 'int' object has no attribute 'strip'"},
      {R"({"nombre": " caldo "})", "Ya existe un preparado llamado 'Caldo'"},
      {R"({"nombre": " SALSA  verde ", "activo": true})",
       "{\"activo\":1,"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    EXPECT_EQ(actualizar(base, 1, c.cuerpo), c.respuesta);
  }
  // Shows that the refused cases left nothing behind and that the accepted one wrote the name, its
  // normalised form and the mark together.
  EXPECT_EQ(base.celda("SELECT nombre || '|' || nombre_normalizado || '|' || activo FROM preparados WHERE id = 1"),
            "SALSA  verde|salsa verde|1");
  // The new name normalises to "salsa verde", which item 1 itself holds, so it must not count as
  // taken.
  EXPECT_EQ(actualizar(base, 1, R"({"nombre": "salsa Verde"})"), "{\"activo\":1,");
  EXPECT_EQ(actualizar(base, 9, R"({"activo": 1})"), "Preparado 9 no existe");
}

TEST(Preparados, LaUnidadNoCambiaMientrasUnaRecetaLaUsa) {
  BaseDePrueba base;
  // Item 1 has two lines of its own and is used three times, by products 1 and 2 and by item 2.
  // Item 3 has no lines and no uses, so its unit is free to change.
  ASSERT_EQ(base.ejecutar("INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                          "(1, 'Salsa', 'salsa', 'kg'), (2, 'Masa', 'masa', 'kg'), (3, 'Libre', 'libre', 'g');"
                          "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                          "(1, 'Tomate', 'tomate', 'kg'), (2, 'Ajo', 'ajo', 'g');"
                          "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'P1', 1), (2, 'P2', 1);"
                          "INSERT INTO recetas (id_preparado, id_ingrediente, cantidad_base, por_base) VALUES "
                          "(1, 1, 1, 1), (1, 2, 1, 1);"
                          "INSERT INTO recetas (id_producto, id_preparado, id_subreceta, cantidad_base, por_base) "
                          "VALUES (1, NULL, 1, 1, 1), (2, NULL, 1, 1, 1), (NULL, 2, 1, 1, 1)"),
            "");
  EXPECT_EQ(actualizar(base, 1, R"({"unidad_medida": "g"})"),
            "No se puede cambiar la unidad de 'kg' a 'g': la receta ya está escrita POR UNIDAD de 'kg' (2 línea(s) "
            "propia(s), usado en 3 receta(s)). Cambiarla multiplicaría o dividiría todas las cantidades sin tocar "
            "los números. Creá un preparado nuevo con la unidad correcta.");
  // Naming the unit it already has passes in spite of those five lines.
  EXPECT_EQ(actualizar(base, 1, R"({"unidad_medida": "kg"})"), "{\"activo\":1,");
  EXPECT_EQ(actualizar(base, 3, R"({"unidad_medida": "ml"})"), "{\"activo\":1,");

  // Used as a sub-preparation: archived; else deleted with its own lines.
  auto usado = archivar_o_borrar_preparado(base.ruta(), 1);
  ASSERT_TRUE(usado && *usado);
  EXPECT_EQ(serializar_json(**usado).value_or(""), "{\"archivado\":true,\"id\":1}\n");
  // Archived: the mark is 0 and the five lines are all still there.
  EXPECT_EQ(base.celda("SELECT activo || ' ' || (SELECT count(*) FROM recetas) FROM preparados WHERE id = 1"), "0 5");
  auto libre = archivar_o_borrar_preparado(base.ruta(), 2);
  ASSERT_TRUE(libre && *libre);
  EXPECT_EQ(serializar_json(**libre).value_or(""), "{\"borrado\":true,\"id\":2}\n");
  // Deleting item 2 took its single line with it, 5 - 1 = 4, and with that one of the uses of item
  // 1.
  EXPECT_EQ(base.celda("SELECT count(*) FROM recetas"), "4");
  auto nada = archivar_o_borrar_preparado(base.ruta(), 9);
  // An unknown id is a successful call with no value, not an error as in dar_de_baja_preparado.
  ASSERT_TRUE(nada);
  EXPECT_FALSE(*nada);
}

// A (kg) uses C and D, both of which use B: B is costed twice. Harina
// costs 25000 a kg (5 per 2 base units); the waste changes nothing.
TEST(Preparados, CostoRecursivoPorElCamino) {
  BaseDePrueba base;
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, costo_valor, "
                          "costo_por_base) VALUES (1, 'Harina', 'harina', 'kg', 5, 2), (2, 'Sal', 'sal', 'g', 1, 3);"
                          "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                          "(1, 'A', 'a', 'kg'), (2, 'B', 'b', 'g'), (3, 'C', 'c', 'kg'), (4, 'D', 'd', 'kg'), "
                          "(5, 'Vacio', 'vacio', 'unidad');"
                          "INSERT INTO recetas (id_preparado, id_ingrediente, id_subreceta, cantidad_base, por_base, "
                          "merma_puntos_basicos) VALUES (2, 1, NULL, 150, 1000, 0), (2, 2, NULL, 1, 1, 2500), "
                          "(3, NULL, 2, 500000, 1000000, 0), (4, NULL, 2, 1, 1000, 0), "
                          "(1, NULL, 3, 1, 1, 0), (1, NULL, 4, 1, 1, 0)"),
            "");
  auto b = costo_preparado(base.ruta(), 2);
  ASSERT_TRUE(b) << b.error().mensaje;
  // One g of B: 0.15 g of Harina (0.00015 kg at 25000) and 1 g of Sal at 10/3.
  EXPECT_EQ(serializar_json(*b).value_or(""),
            "{\"costo_tanda\":7.08,\"costo_unitario\":7.0833,\"detalle\":[{\"cantidad_efectiva\":0.00015,\"costo\":3.75,"
            "\"nombre\":\"Harina\",\"tipo\":\"ingrediente\"},{\"cantidad_efectiva\":1.0,\"costo\":3.33,\"nombre\":"
            "\"Sal\",\"tipo\":\"ingrediente\"}],\"nombre\":\"B\",\"unidad\":\"g\"}\n");
  // Reaching B through C and again through D must not be taken for a cycle; only an id repeated on
  // one same path is.
  auto a = costo_preparado(base.ruta(), 1);
  ASSERT_TRUE(a) << a.error().mensaje;
  EXPECT_NE(serializar_json(*a).value_or("").find("\"nombre\":\"C\",\"tipo\":\"preparado\""), std::string::npos);
  // An item without lines costs 0.0 and answers an empty detail; it is not refused.
  EXPECT_EQ(serializar_json(*costo_preparado(base.ruta(), 5)).value_or(""),
            "{\"costo_tanda\":0.0,\"costo_unitario\":0.0,\"detalle\":[],\"nombre\":\"Vacio\",\"unidad\":\"unidad\"}\n");
  EXPECT_EQ(costo_preparado(base.ruta(), 9).error(), ErrorNegocio::Valor("Preparado 9 no existe"));
  // Makes B use A, which closes the loop 1, 3, 2, 1. The error names the id met for the second
  // time, which is the one the walk began with.
  ASSERT_EQ(base.ejecutar("INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (2, 1, 1, 1)"),
            "");
  EXPECT_EQ(costo_preparado(base.ruta(), 1).error(), ErrorNegocio::Valor("Ciclo detectado en preparado 1"));
}

// Thirty levels are 2^30 paths from the top: a walk that costed every shared
// sub-preparation once per path never ended. Each level's costs come from
// the two below it, as walking every path adds them up, in the same order.
TEST(Preparados, CostoDeSubpreparadosCompartidosEnCapas) {
  // One level has only ingredients below it, two is the first with prepared items below, and
  // thirty ends in reasonable time only if shared items are costed once.
  for (int niveles : {1, 2, 7, 30}) {
    BaseDePrueba base;
    ASSERT_EQ(base.ejecutar(inventario::apoyo::capas_de_preparados(niveles)), "");
    // Asks the database's own costo_unitario for the price of an ingredient, so the expected
    // figures start from the same unit costs as the code under test.
    auto costo_de = [&](int id) {
      return std::stod(base.celda("SELECT costo_unitario(costo_valor, costo_por_base, unidad_medida) FROM ingredientes "
                                "WHERE id = " + std::to_string(id)));
    };
    const double i1 = costo_de(1), i2 = costo_de(2);
    // Costs of level 1: A is 1 of I1, B is 1 of I2 plus 0.5 of I1. The sums begin at 0.0 and keep
    // the order of the lines because floating-point addition can give another last digit in
    // another order.
    double a = 0.0 + 1.0 * i1, b = 0.0 + 1.0 * i2 + 0.5 * i1;
    double a_abajo = i1, b_abajo = 0.0;
    for (int n = 2; n <= niveles; ++n) {
      // Both costs of the level below are saved first, since a is overwritten before b is
      // computed. For level 2, a = 0.5 * i1 + 0.5 * (i2 + 0.5 * i1), that is 0.75 * i1 + 0.5 * i2.
      // After the loop the saved pair belongs to level niveles - 1, which the detail lines need.
      a_abajo = a;
      b_abajo = b;
      a = 0.0 + 0.5 * a_abajo + 0.5 * b_abajo;
      b = 0.0 + 0.25 * a_abajo + 0.75 * b_abajo;
    }
    // Builds one expected detail line from a quantity and a unit cost; the product is rounded to 2
    // decimals only here, while a and b stay unrounded.
    auto linea = [](const char* tipo, std::string nombre, double cantidad, double costo) {
      return ValorRespuesta::dict({{"tipo", ValorRespuesta::texto(tipo)},
                                   {"nombre", ValorRespuesta::texto(std::move(nombre))},
                                   {"cantidad_efectiva", ValorRespuesta::calculado(cantidad)},
                                   {"costo", ValorRespuesta::calculado(redondear_float(cantidad * costo, 2))}});
    };
    ValorRespuesta::Lista detalle;
    // With one level the loop never runs and the only line is the ingredient; above that, the top
    // item has two lines, half of each item of the level below.
    if (niveles == 1) {
      detalle.push_back(linea("ingrediente", "I1", 1.0, i1));
    } else {
      detalle.push_back(linea("preparado", "A" + std::to_string(niveles - 1), 0.5, a_abajo));
      detalle.push_back(linea("preparado", "B" + std::to_string(niveles - 1), 0.5, b_abajo));
    }
    const auto esperado = ValorRespuesta::dict({{"nombre", ValorRespuesta::texto("A" + std::to_string(niveles))},
                                                {"unidad", ValorRespuesta::texto("g")},
                                                {"costo_tanda", ValorRespuesta::calculado(redondear_float(a, 2))},
                                                {"costo_unitario", ValorRespuesta::calculado(redondear_float(a, 4))},
                                                {"detalle", ValorRespuesta::lista(std::move(detalle))}});
    // The item whose id is niveles is the A of the top level, as the expected name says.
    auto r = costo_preparado(base.ruta(), niveles);
    ASSERT_TRUE(r) << r.error().mensaje;
    EXPECT_EQ(serializar_json(*r), serializar_json(esperado)) << niveles;
  }
}

}  // namespace
}  // namespace nucleo::preparados
