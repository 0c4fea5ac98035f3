#include "nucleo/interpretar.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/py.h"
#include "nucleo/rutas.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/rutas/catalogo.h"

namespace nucleo::interpretar {
namespace {

using rutas::apoyo::BaseDePrueba;
using rutas::apoyo::json;
using rutas::apoyo::Respondido;

struct MenuPegado : ::testing::Test {
  BaseDePrueba base;
  void SetUp() override { ASSERT_EQ(base.ejecutar("DELETE FROM productos; DELETE FROM categorias_productos"), ""); }

  // The answer the route would give for the pasted text.
  Respondido interpretar(const std::string& texto) {
    return rutas::apoyo::leer(rutas::responder(interpretar_menu(base.ruta(), puro::ValorPy::Str(texto))));
  }
  // The first item of a paste of one dish.
  std::string plato(const std::string& elemento) { return de_item(interpretar("[" + elemento + "]"), 0, ""); }
  // Item n of an answer, or one key of it.
  static std::string de_item(const Respondido& r, std::size_t n, std::string_view clave) {
    auto v = leer_json(r.cuerpo);
    const puro::ValorPy* items = v ? py::obtener(*v, "items") : nullptr;
    if (r.estado != 200 || !items || !items->como_lista() || items->como_lista()->size() <= n) return r.cuerpo;
    const puro::ValorPy& item = items->como_lista()->at(n);
    const puro::ValorPy* elegido = clave.empty() ? &item : py::obtener(item, clave);
    if (!elegido) return "<sin " + std::string(clave) + ">";
    auto t = serializar_json(py::valor_a_respuesta(*elegido));
    return t ? t->substr(0, t->size() - 1) : "<no se escribe>";
  }
};

std::string item(const std::string& nombre, const std::string& precio, const std::string& motivo,
                 const std::string& extra = "") {
  const bool cargable = motivo == "null";
  return json(R"({"nombre": ")" + nombre + R"(", "precio": )" + precio + R"(, "descripcion": "", "descripcion_larga": false,)" +
              R"( "cargable": )" + (cargable ? "true" : "false") + R"(, "motivo": )" + motivo +
              R"(, "ya_existe": false, "repetido": false, "categoria_sugerida": null)" + extra + "}");
}

TEST_F(MenuPegado, PreciosDeUnPlato) {
  const std::pair<const char*, std::string> casos[] = {
      {R"({"nombre": "Milanesa", "precio": 38000})", item("Milanesa", "38000", "null")},
      {R"({"nombre": "Milanesa", "precio": 38000.0})", item("Milanesa", "38000", "null")},
      {R"({"nombre": "Milanesa", "precio": 3.8e4})", item("Milanesa", "38000", "null")},
      {R"({"nombre": "Milanesa", "precio": 38000.5})",
       item("Milanesa", "null", "\"el precio tiene que ser en guaraníes enteros, sin decimales\"")},
      {R"({"nombre": "Milanesa", "precio": 0})", item("Milanesa", "null", "\"el precio tiene que ser mayor que cero\"")},
      {R"({"nombre": "Milanesa", "precio": -5})", item("Milanesa", "null", "\"el precio tiene que ser mayor que cero\"")},
      {R"({"nombre": "Milanesa", "precio": -0.0})", item("Milanesa", "null", "\"el precio tiene que ser mayor que cero\"")},
      {R"({"nombre": "Milanesa", "precio": null})", item("Milanesa", "null", "\"no se leyó el precio\"")},
      {R"({"nombre": "Milanesa"})", item("Milanesa", "null", "\"no se leyó el precio\"")},
      {R"({"nombre": "Milanesa", "precio": "38000"})",
       item("Milanesa", "null", "\"el precio tiene que ser un número (recibido '38000')\"")},
      {R"({"nombre": "Milanesa", "precio": true})",
       item("Milanesa", "null", "\"el precio tiene que ser un número (recibido True)\"")},
      {R"({"nombre": "Milanesa", "precio": [1.5]})",
       item("Milanesa", "null", "\"el precio tiene que ser un número (recibido ['1.5'])\"")},
      {R"({"nombre": "Milanesa", "precio": 1e400})",
       item("Milanesa", "null", "\"el precio tiene que ser un número finito\"")},
      {R"({"nombre": "Milanesa", "precio": 9007199254740993})", item("Milanesa", "9007199254740992", "null")},
  };
  for (const auto& [elemento, esperado] : casos) EXPECT_EQ(plato(elemento), esperado) << elemento;
  // 1e300 is loadable with its 301-digit integer, int(float(1e300)).
  const std::string grande = plato(R"({"nombre": "Milanesa", "precio": 1e300})");
  EXPECT_NE(grande.find("\"precio\":1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"), std::string::npos) << grande;
  EXPECT_NE(grande.find("\"cargable\":true"), std::string::npos);
  // An integer too long for a float.
  EXPECT_EQ(plato(R"({"nombre": "Milanesa", "precio": 1)" + std::string(400, '0') + "}"),
            item("Milanesa", "null", "\"el precio es demasiado grande para representarse como número\""));
}

TEST_F(MenuPegado, NombreDescripcionYRepetidos) {
  ASSERT_EQ(base.ejecutar("INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Cafe con Leche', 1)"), "");
  const std::string largo(301, 'x');
  const Respondido r = interpretar(R"([
      {"nombre": " Café con leche ", "precio": 5000},
      {"precio": "x"},
      {"nombre": 5, "precio": 1},
      {"nombre": null, "precio": 1},
      {"nombre": "Empanada", "precio": 1, "descripcion": null},
      {"nombre": "empanada ", "precio": 0},
      {"nombre": "Flan", "precio": 1, "descripcion": 12},
      {"nombre": "Sopa", "precio": 1, "descripcion": "  )" + largo + R"(  "},
      "Milanesa",
      {"nombre": 2.5, "precio": 1, "descripcion": 1.5},
      {"nombre": "Flan", "precio": 1}])");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  const std::string falso = R"("descripcion": "", "descripcion_larga": false, )";
  const std::string esperado = json(R"({"items": [
      {"nombre": "Café con leche", "precio": 5000, )" + falso + R"("cargable": false,
       "motivo": "ya tenés «Cafe con Leche» entre tus productos", "ya_existe": true, "repetido": false, "categoria_sugerida": null},
      {"nombre": "", "precio": null, )" + falso + R"("cargable": false, "motivo": "falta el nombre", "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "", "precio": 1, )" + falso + R"("cargable": false, "motivo": "falta el nombre", "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "", "precio": 1, )" + falso + R"("cargable": false, "motivo": "falta el nombre", "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "Empanada", "precio": 1, )" + falso + R"("cargable": true, "motivo": null, "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "empanada", "precio": null, )" + falso + R"("cargable": false,
       "motivo": "está repetido en lo que pegaste: se carga sólo el primero", "ya_existe": false, "repetido": true, "categoria_sugerida": null},
      {"nombre": "Flan", "precio": 1, )" + falso + R"("cargable": false, "motivo": "la descripción tiene que ser texto, no int", "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "Sopa", "precio": 1, "descripcion": ")" + largo + R"(", "descripcion_larga": true, "cargable": true, "motivo": null, "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "", "precio": null, )" + falso + R"("cargable": false,
       "motivo": "el renglón 9 no es un plato (tiene que ser un objeto, no str\u0029", "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "2.5", "precio": 1, "descripcion": "1.5", "descripcion_larga": false, "cargable": true, "motivo": null, "ya_existe": false, "repetido": false, "categoria_sugerida": null},
      {"nombre": "Flan", "precio": 1, )" + falso + R"("cargable": false,
       "motivo": "está repetido en lo que pegaste: se carga sólo el primero", "ya_existe": false, "repetido": true, "categoria_sugerida": null}],
    "avisos": [], "grupos": [], "max_descripcion": 300})");
  EXPECT_EQ(r.cuerpo, esperado);
}

TEST_F(MenuPegado, FormaDelJsonYAvisos) {
  const Respondido forma{400, json(R"({"error": "El JSON tiene que ser una lista de platos, o {\"items\": [...]}"})")};
  const Respondido vacio{400, json(R"({"error": "El JSON no tiene ningún plato"})")};
  for (const char* t : {R"({"platos": []})", R"({"items": {}})", R"({"items": null})", "5", "\"x\""})
    EXPECT_EQ(interpretar(t), forma) << t;
  for (const char* t : {R"({"items": []})", "[]", R"({"items": [], "moneda": 1})"}) EXPECT_EQ(interpretar(t), vacio) << t;
  EXPECT_EQ(interpretar("  "), (Respondido{400, json(R"({"error": "Pegá el JSON antes de interpretar"})")}));
  EXPECT_EQ(interpretar("{nada"), (Respondido{400, json(R"({"error": "El texto pegado no es JSON válido: Expecting property name enclosed in double quotes (línea 1\u0029"})")}));
  const Respondido r = interpretar(R"(Acá está:
{"moneda": "PYG", "items": [{"nombre": "A1", "precio": 1, "categoria": "x", "zeta": 1},
 {"nombre": "B1", "precio": 1, "categoria": "y"}, {"nombre": "C1", "precio": 1, "categoria": "z", "moneda": 2}], "alfa": 0}
Listo.)");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  const std::string avisos = json(R"(["Se ignoró el texto que rodeaba al JSON", "campo ignorado: 'alfa'",
      "campo ignorado: 'moneda'", "campo ignorado: 'categoria'", "campo ignorado: 'zeta'"])");
  EXPECT_NE(r.cuerpo.find(avisos), std::string::npos) << r.cuerpo;
  // Through the route: "texto" missing is empty, null is refused as empty.
  rutas::apoyo::ServiciosDePrueba admin{base.ruta(), "admin"};
  const Respondido pega{400, json(R"({"error": "Pegá el JSON antes de interpretar"})")};
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {}, "{}"), pega);
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {},
                                R"({"texto": null})"),
            pega);
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {},
                                R"({"texto": 5})"),
            (Respondido{500, "<500>"}));
  const Respondido milanesa = rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar",
                                                  {}, R"({"texto": "[{\"nombre\": \"Milanesa\", \"precio\": 38000}]"})");
  const std::string una = json(R"({"items": [{"nombre": "Milanesa", "precio": 38000, "descripcion": "",
      "descripcion_larga": false, "cargable": true, "motivo": null, "ya_existe": false, "repetido": false,
      "categoria_sugerida": null}], "avisos": [], "grupos": [], "max_descripcion": 300})");
  EXPECT_EQ(milanesa, (Respondido{200, una}));
  rutas::apoyo::ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, gerencia, "POST", "/api/admin/menu/interpretar", {}, "{}").estado,
            403);
}

// The category of a dish: a category named like it, else the one most of
// its similar products have; a tie suggests nothing.
TEST_F(MenuPegado, CategoriasSugeridasYGrupos) {
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (id, nombre, orden) VALUES (1, 'Pizzas', 1), (2, 'Bebidas', 2)"), "");
  Respondido r = interpretar(R"([{"nombre": "Pizza napolitana", "precio": 1}, {"nombre": "Pizza fugazza", "precio": 0},
      {"nombre": "Agua", "precio": 1}, {"nombre": "Pizza calabresa", "precio": 1}])");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  const std::string pizzas = json(R"({"id": 1, "nombre": "Pizzas"})");
  auto sugerida = [&](const std::string&, std::size_t n) { return de_item(r, n, "categoria_sugerida"); };
  EXPECT_EQ(sugerida(r.cuerpo, 0), pizzas);
  EXPECT_EQ(sugerida(r.cuerpo, 1), "null");  // not loadable
  EXPECT_EQ(sugerida(r.cuerpo, 2), "null");
  EXPECT_EQ(sugerida(r.cuerpo, 3), pizzas);
  // The groups are made of the loadable dishes, by their place in the paste.
  EXPECT_NE(r.cuerpo.find(R"("grupos":[{"indices":[0,3],"patron":"pizza"}])"), std::string::npos) << r.cuerpo;

  ASSERT_EQ(base.ejecutar("DELETE FROM categorias_productos;"
                          "INSERT INTO categorias_productos (id, nombre, orden) VALUES (3, 'Carnes', 1), (4, 'Minutas', 2);"
                          "INSERT INTO productos (nombre_plato, precio_venta, id_categoria) VALUES "
                          "('Lomito árabe', 1, 3), ('Lomito al plato', 1, 4)"),
            "");
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  EXPECT_EQ(sugerida(r.cuerpo, 0), "null") << r.cuerpo;
  ASSERT_EQ(base.ejecutar("INSERT INTO productos (nombre_plato, precio_venta, id_categoria) VALUES ('Lomito', 1, 3)"), "");
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  EXPECT_EQ(sugerida(r.cuerpo, 0), json(R"({"id": 3, "nombre": "Carnes"})")) << r.cuerpo;
  // A category named like the dish wins over the votes.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (id, nombre, orden) VALUES (5, 'Lomitos', 3)"), "");
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  EXPECT_EQ(sugerida(r.cuerpo, 0), json(R"({"id": 5, "nombre": "Lomitos"})")) << r.cuerpo;

  ASSERT_EQ(base.ejecutar("DELETE FROM productos; DELETE FROM categorias_productos"), "");
  r = interpretar(R"([{"nombre": "Pizza napolitana", "precio": 1}, {"nombre": "Pizza calabresa", "precio": 1}])");
  EXPECT_EQ(r.cuerpo.find("\"categoria_sugerida\":{"), std::string::npos) << r.cuerpo;
  EXPECT_NE(r.cuerpo.find("\"grupos\":[]"), std::string::npos) << r.cuerpo;
}

}  // namespace
}  // namespace nucleo::interpretar
