/*
 * Checks how typed ingredient text is cleaned, ranked against the stored names and resolved to one
 * ingredient or to candidates. Each database test first fills its own BaseDePrueba with SQL, then
 * hands the base's path to the functions under test. Rankings are compared as joined ids and
 * resolutions as whole JSON strings, so a changed key, number or order fails the test.
 */
#include "nucleo/ingredientes/resolucion.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/claves.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/texto.h"
#include "pruebas/apoyo.h"

namespace nucleo::ingredientes {
namespace {

using rutas::apoyo::BaseDePrueba;

std::string sin_signos(std::string_view t) {
  std::string s;
  quitar_signos(t, s);
  return s;
}

TEST(Resolucion, QuitarSignos) {
  // Each sign becomes one blank and nothing is collapsed: the comma and the space after it leave
  // two blanks, and so do " (" and ".)".
  EXPECT_EQ(sin_signos("tomate, perita (kg.)"), "tomate  perita  kg  ");
  EXPECT_EQ(sin_signos("azúcar_½²\t١٢ ñ"), "azúcar_½²\t١٢ ñ");  // word characters and white space stay
  // The euro sign takes three bytes in UTF-8 but leaves one blank, so the three blanks after "a"
  // are the mark, the hyphen and the euro sign.
  EXPECT_EQ(sin_signos("a\u0301-€\u00a0\x1c\xff"), "a   \u00a0\x1c ");  // a mark is no letter; a bad byte is one blank
}

// The ids suggested for each typed name, as CPython ranks them.
TEST(Resolucion, SugerenciasComoCPython) {
  BaseDePrueba base;
  std::string sql;
  std::vector<std::pair<std::string, std::string>> consultas;
  // A row is either "ingrediente", an id and a name, or another tag, the typed text and the
  // expected ids joined by commas.
  for (const auto& c : pruebas::leer_casos("nucleo/casos/sugerencias.tsv")) {
    ASSERT_EQ(c.size(), 3u);
    if (c[0] == "ingrediente") {
      sql += "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (" + c[1] + ", '" +
             c[2] + "', '" + texto::normalizar_texto(c[2]) + "', 'g');";
    } else {
      consultas.emplace_back(c[1], c[2]);
    }
  }
  // All the ingredients go in before the first query runs, so a query is ranked against the full
  // set wherever its row stands in the file.
  ASSERT_EQ(base.ejecutar(sql), "");
  // Without this floor, a file with no queries would let the loop below pass without checking
  // anything.
  ASSERT_GT(consultas.size(), 25u);
  for (const auto& [consulta, esperado] : consultas) {
    auto r = sugerencias_ingrediente(base.ruta(), consulta, 5);
    ASSERT_TRUE(r) << r.error();
    std::string ids;
    for (const ValorRespuesta& s : *r->si_lista())
      ids += (ids.empty() ? "" : ",") + valor_de_clave(&s, "id").si_entero()->str();
    EXPECT_EQ(ids, esperado) << consulta;
  }
}

TEST(Resolucion, EstadosYUnidad) {
  BaseDePrueba base;
  // Row 1 is archived (activo 0). Its 1500000 base units are 1.5 kg, while the 2500 of row 2 are
  // 2.5 g; the expected JSON below shows both.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                          "costo_valor, costo_por_base, activo) VALUES (1, 'Harina de trigo', 'harina de trigo', 'kg', "
                          "1500000, 3, 2, 0), (2, 'Harina 000', 'harina 000', 'g', 2500, 0, 1, 1), (3, 'Harinas', "
                          "'harinas', 'g', 0, 0, 1, 1), (4, 'Queso', 'queso', 'unidad', 0, 0, 1, 1);"
                          "INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES ('flor', 1)"),
            "");
  // A failure becomes its diagnostic text, so a mismatch prints the error instead of dereferencing
  // an empty result.
  auto resolver = [&](std::string_view texto, std::string_view unidad) {
    auto r = resolver_ingrediente(base.ruta(), texto, unidad);
    return r ? serializar_json(*r).value_or("?") : forma_diagnostica(r.error());
  };
  // Ends just before the value of "unidad", so that each case can append the one it expects.
  const std::string trigo = "\"id_ingrediente\":1,\"nombre\":\"Harina de trigo\",\"unidad\":";
  EXPECT_EQ(resolver(" HARINA  DE TRIGÓ", "g"),
            "{\"candidatos\":[],\"estado\":\"exacto\"," + trigo + "\"convertible\",\"unidad_stock\":\"kg\"}\n");
  EXPECT_EQ(resolver("flor", "kg"), "{\"candidatos\":[],\"estado\":\"alias\"," + trigo + "\"coincide\",\"unidad_stock\":\"kg\"}\n");
  // The unit is matched exactly: "KG" is incompatible although "kg" coincides, and the ingredient
  // is still resolved.
  for (const char* u : {"", "ml", "KG", "unidades"})
    EXPECT_EQ(resolver("Flor", u),
              "{\"candidatos\":[],\"estado\":\"alias\"," + trigo + "\"incompatible\",\"unidad_stock\":\"kg\"}\n")
        << u;
  // Contained and alike: "harina 000" has the key "harina" and contains the
  // query, so it ranks first; the archived one is a candidate too.
  EXPECT_EQ(resolver("harina", "kg"),
            "{\"candidatos\":[{\"costo_promedio\":0.0,\"id\":2,\"nombre\":\"Harina 000\",\"stock_actual\":2.5,"
            "\"unidad_medida\":\"g\"},{\"costo_promedio\":0.0,\"id\":3,\"nombre\":\"Harinas\",\"stock_actual\":0.0,"
            "\"unidad_medida\":\"g\"},{\"costo_promedio\":15000.0,\"id\":1,\"nombre\":\"Harina de trigo\","
            "\"stock_actual\":1.5,\"unidad_medida\":\"kg\"}],\"estado\":\"sugerencias\",\"id_ingrediente\":null,"
            "\"nombre\":null,\"unidad\":null,\"unidad_stock\":null}\n");
  const std::string nuevo =
      "{\"candidatos\":[],\"estado\":\"nuevo\",\"id_ingrediente\":null,\"nombre\":null,\"unidad\":null,"
      "\"unidad_stock\":null}\n";
  EXPECT_EQ(resolver("Mandioca", "kg"), nuevo);
  EXPECT_EQ(resolver("\u0301", "kg"), nuevo);  // normalises to "": no search at all
}

}  // namespace
}  // namespace nucleo::ingredientes
