#include "nucleo/patrones.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nucleo/rutas/apoyo_pruebas.h"
#include "pruebas/apoyo.h"
#include "nucleo/rutas/catalogo.h"

namespace nucleo::patrones {
namespace {

using P = PatronNombre;

}  // namespace

void PrintTo(const PatronNombre& p, std::ostream* o) {
  *o << p.palabra << ":";
  for (auto i : p.indices) *o << " " << i;
}

namespace {

TEST(Patrones, GruposDeNombres) {
  const struct {
    std::vector<std::string> nombres;
    std::vector<PatronNombre> esperados;
  } casos[] = {
      {{"Empanada de carne", "Empanadas de pollo", "Pizza muzzarella", "Pizza napolitana", "Lomito árabe",
        "Lomitos al plato", "Coca-Cola"},
       {P{"empanada", {0, 1}}, P{"lomito", {4, 5}}, P{"pizza", {2, 3}}}},
      // "ancho" makes the group first; "bife", shorter, renames it.
      {{"Bife ancho", "Bife ancho grande"}, {P{"bife", {0, 1}}}},
      // "empollo" gathers the three (it is like "pollo"); "pollo", shorter,
      // renames the group.
      {{"Pollo al horno", "Pollo frito", "Empollo"}, {P{"pollo", {0, 1, 2}}}},
      {{"Té", "Té negro"}, {}},
      // Numbers, units and short words make no word; an equal-length word
      // does not rename the group.
      {{"Agua 500ml", "Agua 1.5 lts", "agua tónica"}, {P{"agua", {0, 1, 2}}}},
      {{"Lomo lomo", "LOMO"}, {P{"lomo", {0, 1}}}},
      {{}, {}},
  };
  for (const auto& c : casos) EXPECT_EQ(aprender_patrones(c.nombres, 2), c.esperados) << c.nombres.size();
  // The minimum decides which words make a pattern.
  EXPECT_EQ(aprender_patrones({"Pizza", "Flan"}, 1), (std::vector<P>{P{"flan", {1}}, P{"pizza", {0}}}));
}

// Seeded random lists of alike words, numbers, units and accents, learned
// as the rules say with CPython's ratio and text functions.
TEST(Patrones, ComoPython) {
  const auto casos = pruebas::leer_casos("nucleo/casos/patrones.tsv");
  ASSERT_GT(casos.size(), 300u);
  for (const auto& c : casos) {
    ASSERT_EQ(c.size(), 3u);
    std::vector<std::string> nombres;
    for (std::size_t pos = 0; !c[0].empty();) {
      const std::size_t fin = c[0].find('|', pos);
      nombres.push_back(c[0].substr(pos, fin - pos));
      if (fin == std::string::npos) break;
      pos = fin + 1;
    }
    std::string escrito;
    for (const PatronNombre& p : aprender_patrones(nombres, std::stoul(c[1]))) {
      escrito += (escrito.empty() ? "" : ";") + p.palabra + ":";
      for (std::size_t i = 0; i < p.indices.size(); ++i) escrito += (i ? "," : "") + std::to_string(p.indices[i]);
    }
    EXPECT_EQ(escrito, c[2]) << c[0];
  }
}

// A group of three beside a group of two, station names, a product without
// station, and the query's order inside each group.
TEST(Patrones, SugerenciasDeEstaciones) {
  using namespace nucleo::rutas;
  apoyo::BaseDePrueba base;
  apoyo::ServiciosDePrueba admin{base.ruta(), "admin"};
  ASSERT_EQ(base.ejecutar("DELETE FROM productos; INSERT INTO estaciones (id, nombre_interno) VALUES (50, 'Horno');"
                          "INSERT INTO productos (id, nombre_plato, precio_venta, id_estacion, activo) VALUES "
                          "(1, 'Pizza napolitana', 1, 50, 1), (2, 'Empanada de carne', 1, NULL, 0), "
                          "(3, 'Pizza muzzarella', 1, NULL, 1), (4, 'Empanadas de pollo', 1, NULL, 1), "
                          "(5, 'Pizzas', 1, NULL, 1), (6, 'Coca-Cola', 1, NULL, 1);"),
            "");
  auto r = apoyo::pedir(api_sugerir_estaciones, admin, "GET", "/api/admin/estaciones/sugerencias");
  EXPECT_EQ(r, (apoyo::Respondido{200, apoyo::json(R"([
      {"patron": "pizza", "productos": [
        {"id": 3, "nombre_plato": "Pizza muzzarella", "id_estacion": null, "estacion": null},
        {"id": 1, "nombre_plato": "Pizza napolitana", "id_estacion": 50, "estacion": "Horno"},
        {"id": 5, "nombre_plato": "Pizzas", "id_estacion": null, "estacion": null}]},
      {"patron": "empanada", "productos": [
        {"id": 2, "nombre_plato": "Empanada de carne", "id_estacion": null, "estacion": null},
        {"id": 4, "nombre_plato": "Empanadas de pollo", "id_estacion": null, "estacion": null}]}])")}));
  ASSERT_EQ(base.ejecutar("DELETE FROM productos"), "");
  EXPECT_EQ(apoyo::pedir(api_sugerir_estaciones, admin, "GET", "/api/admin/estaciones/sugerencias"),
            (apoyo::Respondido{200, "[]"}));
  apoyo::ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  EXPECT_EQ(apoyo::pedir(api_sugerir_estaciones, gerencia, "GET", "/api/admin/estaciones/sugerencias").estado, 403);
}

}  // namespace
}  // namespace nucleo::patrones
