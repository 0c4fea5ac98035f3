/*
 * Runs the order message against a small database filled in SetUp, with the request given as JSON
 * text. The armar helper folds a reply or a refusal into one string, so a case is just two inputs
 * and the text expected back. The stored ingredients differ in what the checks look at: preferred
 * supplier, archived state and unit. The tests cover the written message, the refusals with their
 * precedence, and the database reader on its own.
 */
#include "nucleo/reportes_inventario/pedido.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/entrada.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::reportes_inventario {
namespace {

using rutas::apoyo::BaseDePrueba;

class PedidoProveedor : public ::testing::Test {
 protected:
  void SetUp() override {
    // Supplier 1 is inactive and still gets its message, so a supplier's own state is no
    // condition. Supplier 2 has no phone. Ingredient 3 belongs to supplier 2, 4 to nobody, 5 is
    // archived, and 6 is counted in whole units.
    ASSERT_EQ(base.ejecutar(
                  "INSERT INTO proveedores (id, nombre, telefono, activo) VALUES (1, 'Molinos del Sur', "
                  "'0981 123-456', 0), (2, 'Otro', NULL, 1);"
                  "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, id_proveedor_preferido, "
                  "activo) VALUES (1, 'Tomate', 'tomate', 'kg', 1, 1), (2, 'Ajo', 'ajo', 'g', 1, 1), "
                  "(3, 'Harina', 'harina', 'kg', 2, 1), (4, 'Sal', 'sal', 'g', NULL, 1), "
                  "(5, 'Archivado', 'archivado', 'g', 1, 0), (6, 'Huevos', 'huevos', 'unidad', 1, 1)"),
              "");
  }
  // "mensaje | url_whatsapp", or the refusal's text ("FueraDeRango" for
  // that one).
  std::string armar(const std::string& id_proveedor, const std::string& items) {
    // Going through JSON text lets the cases tell 1 from 1.0 and carry integers beyond 64 bits.
    // Both results are dereferenced directly, so every case has to be valid JSON.
    auto r = armar_pedido_proveedor(base.ruta(), *leer_json(id_proveedor), *leer_json(items));
    if (!r) return r.error().clase == ErrorNegocio::Clase::FueraDeRango ? "FueraDeRango" : r.error().mensaje;
    const auto& d = *r->si_dict();
    // Pins the number and the order of the keys as well; a mismatch gives a text that no case
    // expects.
    if (d.size() != 2 || d[0].clave != "mensaje" || d[1].clave != "url_whatsapp") return "<claves>";
    return *d[0].valor.si_texto() + " | " + (d[1].valor.si_texto() ? *d[1].valor.si_texto() : "null");
  }
  // GoogleTest builds a new fixture object for each test, so no test sees rows left by another.
  BaseDePrueba base;
};

TEST_F(PedidoProveedor, ElMensajeSigueLosNombres) {
  // Requested as Tomate, Ajo, Huevos, the lines come out by name. The last object repeats its
  // cantidad key and the later value wins: 1 unidad, not 12. In the link, the phone's leading 0
  // gives way to 595.
  EXPECT_EQ(armar("1", R"([{"id_ingrediente": 1, "cantidad": "2.5"}, {"id_ingrediente": 2, "cantidad": 300},
                            {"id_ingrediente": 6, "cantidad": "12", "cantidad": "1"}])"),
            "Hola, me está faltando ajo (300 g), huevos (1 unidad), tomate (2,5 kg). ¿Podrías acercarme un pedido lo "
            "antes posible? ¡Gracias! | https://wa.me/595981123456?text="
            "Hola%2C%20me%20est%C3%A1%20faltando%20ajo%20%28300%20g%29%2C%20huevos%20%281%20unidad%29%2C%20tomate"
            "%20%282%2C5%20kg%29.%20%C2%BFPodr%C3%ADas%20acercarme%20un%20pedido%20lo%20antes%20posible%3F%20%C2%A1"
            "Gracias%21");
  EXPECT_EQ(armar("2", R"([{"id_ingrediente": 3, "cantidad": "1"}])"),
            "Hola, me está faltando harina (1 kg). ¿Podrías acercarme un pedido lo antes posible? ¡Gracias! | null");
}

TEST_F(PedidoProveedor, RechazosEnOrden) {
  std::string quinientos = "[", quinientos_uno;
  // The ids run from 1000 to 1499 and none is stored, so this list passes the count and fails on
  // existence. The lines need no cantidad, because existence is checked before any quantity.
  for (int i = 0; i < 500; ++i) quinientos += std::string(i ? "," : "") + "{\"id_ingrediente\": " + std::to_string(1000 + i) + "}";
  // The 501st entry has no id and would be refused for that; getting the count's message instead
  // shows that the size is checked before the entries.
  quinientos_uno = quinientos + ",{}]";
  quinientos += "]";
  // 2^63, one more than the largest int64_t.
  const std::string dos63 = "9223372036854775808";
  // An input that breaks two rules pins which is checked first: null with an empty list answers
  // for the supplier. Supplier 0 with the lowest 64-bit id shows that this id is still in range,
  // since the refusal is about the supplier.
  struct Caso {
    std::string proveedor, items, esperado;
  } casos[] = {
      {"null", "[]", "Elegí un proveedor."},
      {"\"3\"", "[{\"id_ingrediente\": 1}]", "Elegí un proveedor."},
      {"3.0", "[{\"id_ingrediente\": 1}]", "Elegí un proveedor."},
      {"true", "[{\"id_ingrediente\": 1}]", "Elegí un proveedor."},
      {"1", "[]", "Escribí la cantidad de al menos un ingrediente para armar el mensaje."},
      {"1", "{\"id_ingrediente\": 1}", "Escribí la cantidad de al menos un ingrediente para armar el mensaje."},
      {"1", quinientos_uno, "El pedido tiene demasiados renglones: hasta 500 por mensaje."},
      {"1", quinientos, "Uno de los ingredientes del pedido no existe."},  // 500 pass the count
      {"1", "[{\"cantidad\": \"2\"}]", "Falta el ingrediente de un renglón del pedido."},
      {"1", "[5]", "Falta el ingrediente de un renglón del pedido."},
      {"1", "[[1]]", "Falta el ingrediente de un renglón del pedido."},
      {"1", "[{\"id_ingrediente\": true}]", "Falta el ingrediente de un renglón del pedido."},
      {"1", "[{\"id_ingrediente\": 1.0}]", "Falta el ingrediente de un renglón del pedido."},
      {"1", "[{\"id_ingrediente\": 1, \"cantidad\": \"1\"}, {\"id_ingrediente\": 1, \"cantidad\": \"2\"}]",
       "Un ingrediente aparece dos veces en el pedido."},
      {dos63, "[{\"id_ingrediente\": 1}]", "FueraDeRango"},
      {"1", "[{\"id_ingrediente\": " + dos63 + "}]", "FueraDeRango"},
      {"0", "[{\"id_ingrediente\": -9223372036854775808}]", "Ese proveedor no existe."},
      {"-4", "[{\"id_ingrediente\": 1}]", "Ese proveedor no existe."},
      {"1", "[{\"id_ingrediente\": 1, \"cantidad\": \"1\"}, {\"id_ingrediente\": 99}]",
       "Uno de los ingredientes del pedido no existe."},
      {"1", "[{\"id_ingrediente\": 3, \"cantidad\": \"1\"}]", "Harina no es un ingrediente de Molinos del Sur."},
      {"1", "[{\"id_ingrediente\": 4, \"cantidad\": \"1\"}]", "Sal no es un ingrediente de Molinos del Sur."},
      {"1", "[{\"id_ingrediente\": 5, \"cantidad\": \"1\"}]", "Archivado no es un ingrediente de Molinos del Sur."},
      // Checked in name order: Ajo's quantity before Tomate's supplier.
      {"1", "[{\"id_ingrediente\": 3, \"cantidad\": \"1\"}, {\"id_ingrediente\": 2}]",
       "La cantidad de Ajo no puede quedar en blanco"},
      {"1", "[{\"id_ingrediente\": 2, \"cantidad\": \"0\"}]", "La cantidad de Ajo tiene que ser mayor que cero"},
      {"1", "[{\"id_ingrediente\": 2, \"cantidad\": \"-1\"}]", "La cantidad de Ajo no puede ser negativa (recibido '-1')"},
      {"1", "[{\"id_ingrediente\": 2, \"cantidad\": 2.5}]",
       "La cantidad de Ajo viaja como texto decimal, no como número JSON (recibido 2.5)"},
      {"1", "[{\"id_ingrediente\": 2, \"cantidad\": \"2,5\"}]",
       "La cantidad de Ajo no es un número válido: se escribe con dígitos y punto decimal, sin coma ni exponente "
       "(recibido '2,5')"},
      {"1", "[{\"id_ingrediente\": 6, \"cantidad\": \"1.5\"}]", "La cantidad de Huevos en unidad va entera (recibido '1.5')"},
      {"1", "[{\"id_ingrediente\": 2, \"cantidad\": \"1.0001\"}]", "La cantidad de Ajo: g admite hasta 3 decimales (recibido '1.0001')"},
  };
  // The items are cut to 80 characters in the failure output, as the bodies with 500 lines are
  // very long.
  for (const auto& c : casos) EXPECT_EQ(armar(c.proveedor, c.items), c.esperado) << c.proveedor << " " << c.items.substr(0, 80);
}

TEST_F(PedidoProveedor, DatosDelProveedor) {
  // The request follows neither id nor name order. Sorted by name, Archivado, Huevos and Tomate
  // give 5, 6 and 1.
  auto d = datos_pedido_proveedor(base.ruta(), 1, {6, 5, 77, 1});
  ASSERT_TRUE(d);
  ASSERT_TRUE(d->proveedor);
  EXPECT_EQ(d->proveedor->first, ValorSql::texto("Molinos del Sur"));
  std::string ids;
  for (const FilaPy& f : d->ingredientes) ids += std::to_string(*f.celda("id").si_entero()) + " ";
  EXPECT_EQ(ids, "5 6 1 ");  // by name, the archived one included, the missing one absent
  // Ingredient 1 exists, yet nothing is returned for it: with an unknown supplier the ingredients
  // are not queried.
  auto sin = datos_pedido_proveedor(base.ruta(), 9, {1});
  ASSERT_TRUE(sin);
  EXPECT_FALSE(sin->proveedor);
  EXPECT_TRUE(sin->ingredientes.empty());
  // INT64_MIN fits, so the failure comes from the second id. The sum is done in Entero, where
  // INT64_MAX + 1 does not overflow.
  EXPECT_EQ(recoger_renglones_pedido({puro::Entero(INT64_MIN), puro::Entero(INT64_MAX) + 1}).error(),
            ErrorNegocio::FueraDeRango());
}

}  // namespace
}  // namespace nucleo::reportes_inventario
