/*
 * Exercises recipe lines against a test database, from the JSON body down to the stored row and
 * back through the listing. The fixture seeds products, ingredients and a chain of prepared items,
 * and its helpers reduce each outcome to a string: the empty text for success, the error message
 * otherwise. Stored values are read with plain SQL, so a mistake in the listing cannot hide one in
 * the writing. Several expectations count rows or name ids and therefore depend on the two recipe
 * lines the fixture inserts.
 */
#include "nucleo/recetas.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/entrada.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo {
namespace {

using rutas::apoyo::BaseDePrueba;

// Products 1 (by the unit) and 2 (by the kg); ingredients 1 Harina (kg), 2
// Sal (g), 3 Leche (litro); prepared items 1 A, 2 B, 3 C (kg) where A uses
// B and B uses C.
class Recetas : public ::testing::Test {
 protected:
  // The two recipe lines get ids 1 and 2 and leave notas out, so it stays NULL; later tests expect
  // that id, that null and a starting count of 2.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar(
                  "INSERT INTO productos (id, nombre_plato, precio_venta, vendido_por) VALUES (1, 'Pizza', 50000, "
                  "'unidad'), (2, 'Pan', 20000, 'kg');"
                  "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Harina', "
                  "'harina', 'kg'), (2, 'Sal', 'sal', 'g'), (3, 'Leche', 'leche', 'litro');"
                  "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'A', 'a', 'kg'), "
                  "(2, 'B', 'b', 'kg'), (3, 'C', 'c', 'kg');"
                  "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (1, 2, 1, 1), "
                  "(2, 3, 1, 1);"),
              "");
  }

  // "" when the line was stored, else the error's message.
  std::string agregar(DuenoReceta dueno, const std::string& cuerpo) {
    // Follows the path of a request: parse the JSON, read the line, store it in a session of its
    // own. "<JSON>" marks a body that does not parse, so a typo in a test is not mistaken for a
    // refusal.
    auto v = leer_json(cuerpo);
    if (!v) return "<JSON>";
    auto l = leer_linea_receta(*v);
    if (!l) return l.error().mensaje;
    auto r = agregar_linea_receta(base.ruta(), dueno, *l);
    return r ? "" : r.error().mensaje;
  }
  std::string listado(DuenoReceta dueno) {
    auto r = listar_receta(base.ruta(), dueno);
    // The angle brackets keep an error apart from a JSON listing.
    if (!r) return "<" + r.error().mensaje + ">";
    std::string t = serializar_json(*r).value_or("<sin JSON>");
    // Drops the serializer's final newline so that expectations can be written on one line.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
  }
  // quote() keeps NULL and the empty text apart, as NULL and ''. It also protects the rest:
  // concatenating a bare NULL note would turn the whole expression into NULL.
  std::string linea(const std::string& donde) {
    return base.celda("SELECT cantidad_base || '/' || por_base || ' ' || merma_puntos_basicos || ' ' || "
                      "quote(notas) FROM recetas WHERE " + donde);
  }

  BaseDePrueba base;
  // The first member is id_producto, so these two are product owners; preparado() fills the second
  // member instead.
  static constexpr DuenoReceta pizza{1, std::nullopt};
  static constexpr DuenoReceta pan{2, std::nullopt};
  static DuenoReceta preparado(int64_t id) { return {std::nullopt, id}; }
};

// The expected ratios follow from the factors: 0.2 kg is 200000 base units, one "unidad" is 1000
// and one kg is 1000000. The same 0.2 kg is therefore 200000/1000 for the pizza, sold by the unit,
// and 200000/1000000 for the bread, sold by the kg.
TEST_F(Recetas, CantidadYMermaEnUnidadesBase) {
  struct Caso {
    DuenoReceta dueno;
    std::string cuerpo;
    std::string guardado;  // cantidad_base/por_base merma notas
  } casos[] = {
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2"})", "200000/1000 0 ''"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "200", "unidad": "g"})", "200000/1000 0 ''"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.0005", "unidad": "g"})", "5/10000 0 ''"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2", "merma_porcentaje": "12.5"})",
       "200000/1000 1250 ''"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": 1, "merma_porcentaje": 10, "notas": null})",
       "1000000/1000 1000 NULL"},
      // 0.2 kg lost of 1 kg bought leaves 0.8: 0.2 / 0.8 = 25 %.
      {pizza,
       R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_bruto": "1", "merma_neto": "0.8", "notas": "fina"})",
       "1000000/1000 2500 'fina'"},
      {pan, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2", "id_subreceta": 3})", "200000/1000000 0 ''"},
      {pan, R"({"id_ingrediente": 0, "id_subreceta": 3, "cantidad_necesaria": "0.5"})", "500000/1000000 0 ''"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    ASSERT_EQ(agregar(c.dueno, c.cuerpo), "");
    // The line just added has the highest id, above the two seeded ones.
    EXPECT_EQ(linea("id = (SELECT max(id) FROM recetas)"), c.guardado);
    // Without this, a case that repeats the owner and component of an earlier one would replace
    // its row, and the INSERT path would go untested.
    ASSERT_EQ(base.ejecutar("DELETE FROM recetas WHERE id_producto IS NOT NULL"), "");
  }
}

// The cases follow the order of the checks: reading the body, the form of the waste, owner and
// component, units, and nesting last. Nesting is tried on the seeded chain, where A already
// reaches C through B, so C may not take A.
TEST_F(Recetas, RechazosEnSuOrdenSinEscribir) {
  struct Caso {
    DuenoReceta dueno;
    std::string cuerpo;
    // Empty when any refusal will do and its text is not compared.
    std::string error;
  } casos[] = {
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": null})", "cantidad_necesaria es obligatorio"},
      {pizza, R"({"id_ingrediente": "5", "cantidad_necesaria": "1"})",
       "El ingrediente tiene que ser un número entero (recibido '5')"},
      {pizza, R"({"id_ingrediente": true, "cantidad_necesaria": "1"})",
       "El ingrediente tiene que ser un número entero (recibido True)"},
      {pizza, R"({"id_subreceta": 2.5, "cantidad_necesaria": "1"})",
       "La subreceta tiene que ser un número entero (recibido 2.5)"},
      {pizza, R"({"id_ingrediente": 0, "cantidad_necesaria": "1"})", "Falta id_ingrediente o id_subreceta"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_porcentaje": "1", "merma_neto": "1"})",
       "La merma se carga de una sola forma: el porcentaje, o lo comprado y lo que queda (peso bruto y neto), no "
       "las dos"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_bruto": "1"})",
       "La merma por peso pide los dos: lo comprado (bruto) y lo que queda (neto)"},
      {{9, std::nullopt}, R"({"id_ingrediente": 1, "cantidad_necesaria": "1"})", "El producto 9 no existe"},
      {preparado(9), R"({"id_ingrediente": 1, "cantidad_necesaria": "1"})", "El preparado 9 no existe"},
      {pizza, R"({"id_ingrediente": 9, "cantidad_necesaria": "1"})", "El ingrediente 9 no existe"},
      {pizza, R"({"id_subreceta": 9, "cantidad_necesaria": "1"})", "El preparado 9 no existe"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2", "unidad": "ml"})",
       "\"Harina\" se mide en kg: la cantidad no puede ir en ml, que es de otra dimensión"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_bruto": "1", "merma_neto": "1", "merma_unidad": "unidad"})",
       "\"Harina\" se mide en kg: la merma no puede ir en unidad, que es de otra dimensión"},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_bruto": "1", "merma_neto": "2"})", ""},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "unidad": "taza"})", ""},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "0"})", ""},
      {pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "merma_porcentaje": "10.123"})", ""},
      {preparado(3), R"({"id_subreceta": 1, "cantidad_necesaria": "1"})",
       "Anidación cíclica: el subpreparado ya depende de este preparado"},
      {preparado(1), R"({"id_subreceta": 1, "cantidad_necesaria": "1"})", "Un preparado no puede contenerse a sí mismo"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    std::string e = agregar(c.dueno, c.cuerpo);
    if (c.error.empty())
      EXPECT_NE(e, "");  // refused by the shared quantity rules; their texts are theirs
    else
      EXPECT_EQ(e, c.error);
  }
  // Only the two seeded lines remain, so no refused case left a row behind.
  EXPECT_EQ(base.celda("SELECT count(*) FROM recetas"), "2");
  // A list as a note passes the reading step, which keeps values as they came, and is refused only
  // when the line is stored.
  auto nota = leer_linea_receta(*leer_json(R"({"id_ingrediente": 1, "cantidad_necesaria": "1", "notas": [1]})"));
  ASSERT_TRUE(nota);
  EXPECT_FALSE(agregar_linea_receta(base.ruta(), pizza, *nota));
  // A product may use a whole chain.
  for (int id : {1, 2, 3})
    EXPECT_EQ(agregar(pizza, R"({"id_subreceta": )" + std::to_string(id) + R"(, "cantidad_necesaria": "1"})"), "");
}

// The second "Sal" line must overwrite every value of the first: 5 g becomes 7 g (7000/1000), the
// waste becomes 150 basis points, and the note "x" becomes empty because the new body has none.
TEST_F(Recetas, OtraVezElMismoComponenteReemplazaLaLinea) {
  ASSERT_EQ(agregar(pizza, R"({"id_ingrediente": 2, "cantidad_necesaria": "5", "notas": "x"})"), "");
  // A second component goes in between, so the listing can show that the replaced line keeps its
  // place ahead of it.
  ASSERT_EQ(agregar(pizza, R"({"id_ingrediente": 3, "cantidad_necesaria": "0.25"})"), "");
  // The id is taken before the replacement; a delete followed by an insert would change it.
  const std::string id = base.celda("SELECT id FROM recetas WHERE id_producto = 1 AND id_ingrediente = 2");
  ASSERT_EQ(agregar(pizza, R"({"id_ingrediente": 2, "cantidad_necesaria": "7", "merma_porcentaje": "1.5"})"), "");
  EXPECT_EQ(linea("id_producto = 1 AND id_ingrediente = 2"), "7000/1000 150 ''");
  EXPECT_EQ(base.celda("SELECT id FROM recetas WHERE id_producto = 1 AND id_ingrediente = 2"), id);
  // "Leche" was inserted right after "Sal", hence the id plus one. The quantity of "Sal" stays 7.0
  // beside its waste of 1.5, since the listing does not add the waste.
  EXPECT_EQ(listado(pizza),
            "[{\"cantidad_necesaria\":7.0,\"id_linea\":" + id +
                ",\"merma_porcentaje\":1.5,\"nombre\":\"Sal\",\"notas\":\"\",\"tipo\":\"ingrediente\","
                "\"unidad\":\"g\"},{\"cantidad_necesaria\":0.25,\"id_linea\":" + std::to_string(std::stoi(id) + 1) +
                ",\"merma_porcentaje\":0.0,\"nombre\":\"Leche\",\"notas\":\"\",\"tipo\":\"ingrediente\","
                "\"unidad\":\"litro\"}]");
}

// The listing speaks in the component's own unit, not in the one the request used: 200 g of
// "Harina" comes back as 0.2 because the ingredient is kept in kg.
TEST_F(Recetas, ListadoEnUnidadesDeVistaYQuitar) {
  ASSERT_EQ(agregar(pan, R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2"})"), "");
  ASSERT_EQ(agregar(pizza, R"({"id_ingrediente": 1, "cantidad_necesaria": "200", "unidad": "g"})"), "");
  // The comma after 0.2 makes the match cover the whole number, so a value such as 0.2000001 would
  // fail.
  EXPECT_NE(listado(pan).find("\"cantidad_necesaria\":0.2,"), std::string::npos) << listado(pan);
  EXPECT_NE(listado(pizza).find("\"cantidad_necesaria\":0.2,"), std::string::npos) << listado(pizza);
  // The seeded ratio 1/1 means equal amounts, which between two items in kg lists as 1.0.
  EXPECT_EQ(listado(preparado(1)),
            "[{\"cantidad_necesaria\":1.0,\"id_linea\":1,\"merma_porcentaje\":0.0,\"nombre\":\"B\","
            "\"notas\":null,\"tipo\":\"preparado\",\"unidad\":\"kg\"}]");
  // An unknown owner gives an error; a known one whose lines were deleted gives an empty list, as
  // checked next.
  EXPECT_EQ(listado({std::nullopt, 9}), "<El preparado 9 no existe>");
  ASSERT_EQ(base.ejecutar("DELETE FROM recetas WHERE id_producto = 2"), "");
  EXPECT_EQ(listado(pan), "[]");

  EXPECT_TRUE(quitar_linea_receta(base.ruta(), 1));
  // The second removal finds no row, which must be reported as an error and not pass as done.
  auto otra = quitar_linea_receta(base.ruta(), 1);
  ASSERT_FALSE(otra);
  EXPECT_EQ(otra.error(), ErrorNegocio::Valor("Línea de receta 1 no existe"));
  // Two seeded lines plus two added make four; one went with the direct DELETE and one with
  // quitar_linea_receta.
  EXPECT_EQ(base.celda("SELECT count(*) FROM recetas"), "2");
}

// The closing link from 3 to 1 is written with plain SQL because guardar_linea_receta would refuse
// it.
TEST_F(Recetas, DependenciasTerminanEnUnCicloGuardado) {
  ASSERT_EQ(base.ejecutar("INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES (3, 1, 1, 1)"), "");
  auto s = abrir_conexion(base.ruta());
  ASSERT_TRUE(s);
  auto d = dependencias_de_preparado(s->conexion, 1);
  ASSERT_TRUE(d);
  // The query gives no order, so the ids are sorted before comparing.
  std::sort(d->begin(), d->end());
  // The starting id 1 appears because the cycle leads back to it.
  EXPECT_EQ(*d, (std::vector<int64_t>{1, 2, 3}));
}

}  // namespace
}  // namespace nucleo
