/*
 * Runs the ingredient update and restore against a test database and compares what is stored
 * afterwards. The fixture turns a JSON body into fields, calls actualizar_ingrediente and reduces
 * the outcome to one string, either the refusal or the stored columns, so a case needs just an id,
 * a body and an expected text. Both seeded ingredients carry a date in 2000, which makes a renewed
 * fecha_actualizacion show up in the checks.
 */
#include "nucleo/ingredientes/edicion.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "nucleo/entrada.h"
#include "nucleo/py.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::ingredientes {
namespace {

using rutas::apoyo::BaseDePrueba;

class EdicionIngrediente : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two rows differ on purpose: 1 is measured in kg and has a category, 2 is counted in
    // whole units and has none, so both unit rules and both starting states of the reference can
    // be tried.
    ASSERT_EQ(base.ejecutar("INSERT INTO categorias_ingredientes (id, nombre) VALUES (3, 'Secos');"
                            "INSERT INTO proveedores (id, nombre) VALUES (8, 'Molino');"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, id_categoria, "
                            "fecha_actualizacion) VALUES (1, 'Harina', 'harina', 'kg', 3, '2000-01-01 00:00:00'), "
                            "(2, 'Huevo', 'huevo', 'unidad', NULL, '2000-01-01 00:00:00')"),
              "");
  }
  // "categoria|proveedor|minimo" as stored after the call, or the refusal
  // ("404" for none, "FueraDeRango").
  std::string actualizar(const puro::Entero& id, const std::string& cuerpo) {
    CamposCuerpo campos;
    // The parse result is used without a check, so a case's body has to be a valid JSON object.
    const auto leido = leer_json(cuerpo);
    for (const auto& e : *leido->como_dict()) campos.emplace_back(e.clave, py::copiar_valor(e.valor));
    auto r = actualizar_ingrediente(base.ruta(), id, std::move(campos));
    if (!r) return r.error().clase == ErrorNegocio::Clase::FueraDeRango ? "FueraDeRango" : r.error().mensaje;
    if (!*r) return "404";
    // An answer with a view means the id fitted in 64 bits, so the narrowing here loses nothing.
    return estado(id.convert_to<int64_t>());
  }
  std::string estado(int64_t id) {
    // quote() turns NULL into the text NULL; without it a single null column would make the whole
    // concatenation null.
    return base.celda("SELECT quote(id_categoria) || '|' || quote(id_proveedor_preferido) || '|' || "
                      "stock_minimo_base FROM ingredientes WHERE id = " +
                      std::to_string(id));
  }
  BaseDePrueba base;
};

TEST_F(EdicionIngrediente, RechazosEnOrdenSinEscribir) {
  // One more than the largest signed 64-bit integer, used both as a reference and as an ingredient
  // id.
  const std::string grande = "9223372036854775808";
  struct Caso {
    int64_t id;
    std::string cuerpo, esperado;
  } casos[] = {
      {1, "{}", "Nada para actualizar"},
      {1, R"({"stock_minimo": "1", "nombre": "x", "activo": 0, "nombre": "y"})", "Campos no permitidos: ['activo', 'nombre']"},
      {1, R"({"id_categoria": "3"})", "La categoría tiene que ser un número entero (recibido '3')"},
      {1, R"({"id_categoria": 3.0})", "La categoría tiene que ser un número entero (recibido 3.0)"},
      {1, R"({"id_proveedor_preferido": true})", "El proveedor tiene que ser un número entero (recibido True)"},
      {1, R"({"id_proveedor_preferido": )" + grande + "}", "El proveedor está fuera de rango (recibido " + grande + ")"},
      {9, R"({"stock_minimo": "1"})", "404"},
      {1, R"({"stock_minimo": "-1"})", "La cantidad del stock mínimo no puede ser negativa (recibido '-1')"},
      {1, R"({"stock_minimo": null})", "La cantidad del stock mínimo no puede quedar en blanco"},
      {1, R"({"stock_minimo": 2.5})",
       "La cantidad del stock mínimo viaja como texto decimal, no como número JSON (recibido 2.5)"},
      {2, R"({"stock_minimo": "1.5"})", "La cantidad del stock mínimo en unidad va entera (recibido '1.5')"},
      // The references are checked category first, whatever the body's order.
      {1, R"({"id_proveedor_preferido": 99, "id_categoria": 999})", "La categoría 999 no existe"},
      {1, R"({"id_proveedor_preferido": 99})", "El proveedor 99 no existe"},
  };
  for (const auto& c : casos) EXPECT_EQ(actualizar(c.id, c.cuerpo), c.esperado) << c.cuerpo;
  // Kept out of the table because the table's id is an int64_t, which cannot hold this value.
  EXPECT_EQ(actualizar(puro::Entero(grande), R"({"stock_minimo": "1"})"), "FueraDeRango");
  // Checked once after all the refusals: the row has its seeded values, and the next line counts
  // rows whose date moved, so a write that stored equal values would be caught too.
  EXPECT_EQ(estado(1), "3|NULL|0");
  EXPECT_EQ(base.celda("SELECT count(*) FROM ingredientes WHERE fecha_actualizacion != '2000-01-01 00:00:00'"), "0");
}

TEST_F(EdicionIngrediente, CambiaSoloLoPedido) {
  // 2.5 kg is stored as 2500000 base units, and the category not named in the body stays at 3.
  EXPECT_EQ(actualizar(1, R"({"stock_minimo": "2.5"})"), "3|NULL|2500000");
  EXPECT_NE(base.celda("SELECT fecha_actualizacion FROM ingredientes WHERE id = 1"), "2000-01-01 00:00:00");
  // A JSON integer is accepted as a quantity, unlike the 2.5 refused above, and null clears the
  // category.
  EXPECT_EQ(actualizar(1, R"({"id_categoria": null, "id_proveedor_preferido": 8, "stock_minimo": 3})"), "NULL|8|3000000");
  EXPECT_EQ(actualizar(1, R"({"stock_minimo": "0"})"), "NULL|8|0");
  EXPECT_EQ(actualizar(2, R"({"id_categoria": 3})"), "3|NULL|0");
  // The columns that the update may not touch still hold what the fixture and the table's defaults
  // gave them.
  EXPECT_EQ(base.celda("SELECT nombre || unidad_medida || activo FROM ingredientes WHERE id = 2"), "Huevounidad1");
}

// The row gone when read back after the write (here a trigger takes it
// right after the UPDATE, as another request's deletion could): the answer
// is none, and the whole write is rolled back, the deletion with it.
TEST_F(EdicionIngrediente, SiLaFilaYaNoEstaAlReleerlaNadaQueda) {
  // Archiving comes before the trigger is created; the other way round, this very UPDATE would
  // delete the row. Starting from activo = 0 lets a restore that was kept show up as 1.
  ASSERT_EQ(base.ejecutar("UPDATE ingredientes SET activo = 0 WHERE id = 2;"
                          "CREATE TRIGGER se_va AFTER UPDATE ON ingredientes BEGIN "
                          "DELETE FROM ingredientes WHERE id = NEW.id; END"),
            "");
  const struct {
    const char* operacion;
    std::function<std::string()> hacer;
  } casos[] = {
      {"actualizar", [&] { return actualizar(2, R"({"stock_minimo": "3"})"); }},
      {"restaurar",
       [&]() -> std::string {
         auto r = restaurar_ingrediente(base.ruta(), 2);
         if (!r) return r.error().mensaje;
         return *r ? "con vista" : "404";
       }},
  };
  // The second operation needs row 2 to be back, so it also depends on the first one's deletion
  // having been undone.
  for (const auto& c : casos) {
    EXPECT_EQ(c.hacer(), "404") << c.operacion;
    EXPECT_EQ(base.celda("SELECT activo || '|' || stock_minimo_base || '|' || fecha_actualizacion FROM ingredientes "
                         "WHERE id = 2"),
              "0|0|2000-01-01 00:00:00")
        << c.operacion;
  }
}

}  // namespace
}  // namespace nucleo::ingredientes
