// Every case of the corpus rendered by our environment must give the bytes
// (or the kind of error) that Python's Jinja2 gave for it, set up the same
// way. The table comes from tools/oraculo/plantillas_jinja2.py; a case with
// no templates of its own renders a page of the built-in tree.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "pruebas/apoyo.h"
#include "servidor/plantillas.h"

namespace servidor::plantillas {
namespace {

using Json = nlohmann::ordered_json;

// Converts one parsed JSON value into an engine value, calling itself for list items and object
// members. An ordered_json keeps keys as they were written, so map entries reach the engine in the
// order of the table.
jinja::Valor a_valor(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return jinja::Valor::nada();
    case Json::value_t::boolean: return jinja::Valor::de_bool(j.get<bool>());
    case Json::value_t::number_integer: return jinja::Valor::de_entero(j.get<std::int64_t>());
    // The parser stores a non-negative integer as unsigned, so 5 takes this case and -5 the one
    // above.
    case Json::value_t::number_unsigned: return jinja::Valor::de_entero(j.get<std::uint64_t>());
    case Json::value_t::number_float: return jinja::Valor::de_flotante(j.get<double>());
    case Json::value_t::string: return jinja::Valor::de_texto(j.get<std::string>());
    case Json::value_t::array: {
      std::vector<jinja::Valor> items;
      for (const Json& x : j) items.push_back(a_valor(x));
      return jinja::Valor::de_lista(std::move(items));
    }
    case Json::value_t::object: {
      std::vector<jinja::Valor::Entrada> entradas;
      for (const auto& [k, v] : j.items()) entradas.emplace_back(k, a_valor(v));
      return jinja::Valor::de_mapa(std::move(entradas));
    }
    default: return jinja::Valor();
  }
}

TEST(PlantillasComoJinja2, CadaCasoDelCorpus) {
  auto casos = pruebas::leer_casos("servidor/casos/plantillas_jinja2.tsv");
  // Without a minimum count, an empty or truncated table would let the loop pass without testing
  // anything.
  ASSERT_GT(casos.size(), 1000u);
  for (const auto& c : casos) {
    // The columns are case name, template to render, templates as a JSON object, context as JSON,
    // outcome, and the expected text or error kind.
    ASSERT_EQ(c.size(), 6u) << c[0];
    const std::string& nombre = c[0];
    auto textos = std::make_shared<std::map<std::string, std::string, std::less<>>>();
    Json plantillas = Json::parse(c[2]);
    for (const auto& [k, v] : plantillas.items()) (*textos)[k] = v.get<std::string>();
    // An empty object selects the built-in tree. Otherwise the lambda shares ownership of the map,
    // so the views it returns stay valid, and no patches are applied.
    Fuente fuente = textos->empty() ? fuente_incorporada()
                                    : Fuente{[textos](std::string_view n) -> std::optional<std::string_view> {
                                               auto it = textos->find(n);
                                               if (it == textos->end()) return std::nullopt;
                                               return it->second;
                                             },
                                             {}};
    auto r = entorno(fuente)->renderizar(c[1], a_valor(Json::parse(c[3])));
    if (c[4] == "ok") {
      if (!r.ok()) {
        ADD_FAILURE() << nombre << ": " << r.error().texto();
        // Goes on to the next case, so one run reports every mismatch.
        continue;
      }
      EXPECT_EQ(*r, c[5]) << nombre;
    } else {
      if (r.ok()) {
        ADD_FAILURE() << nombre << " rendered " << *r;
        continue;
      }
      EXPECT_EQ(jinja::nombre_tipo(r.error().tipo), c[5]) << nombre << ": " << r.error().texto();
    }
  }
}

}  // namespace
}  // namespace servidor::plantillas
