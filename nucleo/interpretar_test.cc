/*
 * Runs pasted texts through interpretar_menu and interpretar_compra on a test database and
 * compares the JSON that would be sent. The fixtures pass each result through rutas::responder, so
 * a refusal is seen as a status and a body; a few cases go through the route itself to cover the
 * role check and the reading of "texto". Expected texts are written with blanks for legibility and
 * passed through json(), which brings them to the form of the body. Helpers that pick out one part
 * return the whole body when the part is not there, so a failed comparison shows the actual error.
 */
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

// Starts with no products and no categories, so suggestions, groups and "ya_existe" depend only on
// the rows a test inserts.
struct MenuPegado : ::testing::Test {
  BaseDePrueba base;
  // Products go first because they point at categories through id_categoria.
  void SetUp() override { ASSERT_EQ(base.ejecutar("DELETE FROM productos; DELETE FROM categorias_productos"), ""); }

  // The answer the route would give for the pasted text.
  Respondido interpretar(const std::string& texto) {
    return rutas::apoyo::leer(rutas::responder(interpretar_menu(base.ruta(), puro::ValorPy::Str(texto))));
  }
  // The first item of a paste of one dish.
  std::string plato(const std::string& elemento) { return de_item(interpretar("[" + elemento + "]"), 0, ""); }
  // Item n of an answer, or one key of it.
  static std::string de_item(const Respondido& r, std::size_t n, std::string_view clave) {
    // An empty `clave` asks for the whole item. The answer is parsed and the chosen part written
    // again, so the result does not depend on where it stood in the body.
    auto v = leer_json(r.cuerpo);
    const puro::ValorPy* items = v ? py::obtener(*v, "items") : nullptr;
    // Covers a refused request and an item that is not there; the whole body comes back so that
    // the mismatch explains itself.
    if (r.estado != 200 || !items || !items->como_lista() || items->como_lista()->size() <= n) return r.cuerpo;
    const puro::ValorPy& item = items->como_lista()->at(n);
    const puro::ValorPy* elegido = clave.empty() ? &item : py::obtener(item, clave);
    // Keeps a missing key apart from a key whose value is null, which is written as "null".
    if (!elegido) return "<sin " + std::string(clave) + ">";
    auto t = serializar_json(py::valor_a_respuesta(*elegido));
    // serializar_json ends its text with one character that json() does not give; it is cut so
    // that the two compare equal.
    return t ? t->substr(0, t->size() - 1) : "<no se escribe>";
  }
};

// The expected row of a dish without description, match or suggestion. `precio` and `motivo` are
// inserted as raw JSON, so a reason brings its own quotes and the bare word null means loadable,
// from which "cargable" follows.
std::string item(const std::string& nombre, const std::string& precio, const std::string& motivo,
                 const std::string& extra = "") {
  const bool cargable = motivo == "null";
  return json(R"({"nombre": ")" + nombre + R"(", "precio": )" + precio + R"(, "descripcion": "", "descripcion_larga": false,)" +
              R"( "cargable": )" + (cargable ? "true" : "false") + R"(, "motivo": )" + motivo +
              R"(, "ya_existe": false, "repetido": false, "categoria_sugerida": null)" + extra + "}");
}

// Three spellings of 38000 give the same integer. The refusals keep apart what is missing, what is
// not a number, what is not finite and what is not above zero. 9007199254740993 is 2^53 + 1, which
// a double cannot hold, so the price comes back one lower. An integer of 401 digits and 1e400 are
// both too large but take different paths and get different messages.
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
  // The pasted element is printed on failure, as all cases share this one line.
  for (const auto& [elemento, esperado] : casos) EXPECT_EQ(plato(elemento), esperado) << elemento;
  // 1e300 is loadable with its 301-digit integer, int(float(1e300)).
  const std::string grande = plato(R"({"nombre": "Milanesa", "precio": 1e300})");
  // A double this large has no fraction, so the check for decimals lets it through and the price
  // is written digit by digit, not with an exponent.
  EXPECT_NE(grande.find("\"precio\":1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160"), std::string::npos) << grande;
  EXPECT_NE(grande.find("\"cargable\":true"), std::string::npos);
  // An integer too long for a float.
  EXPECT_EQ(plato(R"({"nombre": "Milanesa", "precio": 1)" + std::string(400, '0') + "}"),
            item("Milanesa", "null", "\"el precio es demasiado grande para representarse como número\""));
}

// All elements go in one paste, because repetition depends on what came before and the number in
// "el renglón 9" on the position.
TEST_F(MenuPegado, NombreDescripcionYRepetidos) {
  // Stored without the accent and with other capitals than the pasted name, so the match needs
  // normalising; the message has to quote this stored form.
  ASSERT_EQ(base.ejecutar("INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Cafe con Leche', 1)"), "");
  // One character over kMaxDescripcion. The paste puts blanks around it, and the expected row has
  // it stripped and still marked as long.
  const std::string largo(301, 'x');
  // The second element has a bad price as well as no name, and only the name is reported. The
  // names 5 and 2.5 differ: the integer is no text, the literal with a fraction is.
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
  // Asserted first, so that a refused request prints its body instead of a long mismatch.
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  // The part shared by the rows with an empty description; despite its name it is a piece of JSON
  // text, not a flag.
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
  // The whole body is compared, so this also fixes the key order, the absence of notices and the
  // null suggestions of a database without categories.
  EXPECT_EQ(r.cuerpo, esperado);
}

// Goes from the shape of the paste to the notices and then to the same reading through the route.
TEST_F(MenuPegado, FormaDelJsonYAvisos) {
  const Respondido forma{400, json(R"({"error": "El JSON tiene que ser una lista de platos, o {\"items\": [...]}"})")};
  const Respondido vacio{400, json(R"({"error": "El JSON no tiene ningún plato"})")};
  // An object without "items", an "items" that is not a list and a scalar all end in the same
  // refusal. The unknown key "platos" gets no notice, since an error carries none.
  for (const char* t : {R"({"platos": []})", R"({"items": {}})", R"({"items": null})", "5", "\"x\""})
    EXPECT_EQ(interpretar(t), forma) << t;
  // The key "moneda" in the last case does not change the outcome: an empty list is refused with
  // or without ignored keys.
  for (const char* t : {R"({"items": []})", "[]", R"({"items": [], "moneda": 1})"}) EXPECT_EQ(interpretar(t), vacio) << t;
  // These two refusals come from the JSON reader, before the shape is looked at.
  EXPECT_EQ(interpretar("  "), (Respondido{400, json(R"({"error": "Pegá el JSON antes de interpretar"})")}));
  EXPECT_EQ(interpretar("{nada"), (Respondido{400, json(R"({"error": "El texto pegado no es JSON válido: Expecting property name enclosed in double quotes (línea 1\u0029"})")}));
  // Keys are repeated across levels and dishes on purpose: "moneda" is both outside and in the
  // third dish, "categoria" is in all three.
  const Respondido r = interpretar(R"(Acá está:
{"moneda": "PYG", "items": [{"nombre": "A1", "precio": 1, "categoria": "x", "zeta": 1},
 {"nombre": "B1", "precio": 1, "categoria": "y"}, {"nombre": "C1", "precio": 1, "categoria": "z", "moneda": 2}], "alfa": 0}
Listo.)");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  // The trimmed text comes first, then the outer keys in byte order, alfa before moneda although
  // the paste has them the other way. The first dish adds categoria and zeta; the other two add
  // nothing, as their keys have been reported by then.
  const std::string avisos = json(R"(["Se ignoró el texto que rodeaba al JSON", "campo ignorado: 'alfa'",
      "campo ignorado: 'moneda'", "campo ignorado: 'categoria'", "campo ignorado: 'zeta'"])");
  // Searched for inside the body, since the items are not the subject here.
  EXPECT_NE(r.cuerpo.find(avisos), std::string::npos) << r.cuerpo;
  // Through the route: "texto" missing is empty, null is refused as empty.
  rutas::apoyo::ServiciosDePrueba admin{base.ruta(), "admin"};
  const Respondido pega{400, json(R"({"error": "Pegá el JSON antes de interpretar"})")};
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {}, "{}"), pega);
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {},
                                R"({"texto": null})"),
            pega);
  // A number as "texto" is not turned into a business refusal: the answer is a 500, in contrast to
  // the 400 of a null.
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar", {},
                                R"({"texto": 5})"),
            (Respondido{500, "<500>"}));
  // The inner quotes are escaped because the pasted JSON travels as a text inside the JSON of the
  // request.
  const Respondido milanesa = rutas::apoyo::pedir(rutas::api_interpretar_menu, admin, "POST", "/api/admin/menu/interpretar",
                                                  {}, R"({"texto": "[{\"nombre\": \"Milanesa\", \"precio\": 38000}]"})");
  const std::string una = json(R"({"items": [{"nombre": "Milanesa", "precio": 38000, "descripcion": "",
      "descripcion_larga": false, "cargable": true, "motivo": null, "ya_existe": false, "repetido": false,
      "categoria_sugerida": null}], "avisos": [], "grupos": [], "max_descripcion": 300})");
  EXPECT_EQ(milanesa, (Respondido{200, una}));
  rutas::apoyo::ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  // The menu route refuses the gerencia role, while the purchase route admits it, as the Ruta test
  // below shows.
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_menu, gerencia, "POST", "/api/admin/menu/interpretar", {}, "{}").estado,
            403);
}

// The category of a dish: a category named like it, else the one most of
// its similar products have; a tie suggests nothing.
TEST_F(MenuPegado, CategoriasSugeridasYGrupos) {
  // The category is plural and the dishes say "Pizza", so the match relies on the name patterns
  // and not on equal words.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (id, nombre, orden) VALUES (1, 'Pizzas', 1), (2, 'Bebidas', 2)"), "");
  // Price 0 makes the second pizza not loadable, which puts a gap in the middle of the indices
  // that the group has to answer with.
  Respondido r = interpretar(R"([{"nombre": "Pizza napolitana", "precio": 1}, {"nombre": "Pizza fugazza", "precio": 0},
      {"nombre": "Agua", "precio": 1}, {"nombre": "Pizza calabresa", "precio": 1}])");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  const std::string pizzas = json(R"({"id": 1, "nombre": "Pizzas"})");
  // Captures `r` by reference, so after each new assignment it reads the latest answer.
  auto sugerida = [&](const std::string&, std::size_t n) { return de_item(r, n, "categoria_sugerida"); };
  EXPECT_EQ(sugerida(r.cuerpo, 0), pizzas);
  EXPECT_EQ(sugerida(r.cuerpo, 1), "null");  // not loadable
  // "Agua" shares no pattern with "Bebidas": meaning plays no part, only the names do.
  EXPECT_EQ(sugerida(r.cuerpo, 2), "null");
  EXPECT_EQ(sugerida(r.cuerpo, 3), pizzas);
  // The groups are made of the loadable dishes, by their place in the paste.
  EXPECT_NE(r.cuerpo.find(R"("grupos":[{"indices":[0,3],"patron":"pizza"}])"), std::string::npos) << r.cuerpo;

  // Neither category resembles the dish, so only the products can decide, and they give one vote
  // to each category.
  ASSERT_EQ(base.ejecutar("DELETE FROM categorias_productos;"
                          "INSERT INTO categorias_productos (id, nombre, orden) VALUES (3, 'Carnes', 1), (4, 'Minutas', 2);"
                          "INSERT INTO productos (nombre_plato, precio_venta, id_categoria) VALUES "
                          "('Lomito árabe', 1, 3), ('Lomito al plato', 1, 4)"),
            "");
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  // One vote each is a tie, hence no suggestion.
  EXPECT_EQ(sugerida(r.cuerpo, 0), "null") << r.cuerpo;
  // A third product moves the votes to 2 for Carnes and 1 for Minutas.
  ASSERT_EQ(base.ejecutar("INSERT INTO productos (nombre_plato, precio_venta, id_categoria) VALUES ('Lomito', 1, 3)"), "");
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  EXPECT_EQ(sugerida(r.cuerpo, 0), json(R"({"id": 3, "nombre": "Carnes"})")) << r.cuerpo;
  // A category named like the dish wins over the votes.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (id, nombre, orden) VALUES (5, 'Lomitos', 3)"), "");
  // Carnes still leads the votes by 2 to 1, but "Lomitos" is now the only category that matches
  // the dish by name.
  r = interpretar(R"([{"nombre": "Lomito completo", "precio": 1}])");
  EXPECT_EQ(sugerida(r.cuerpo, 0), json(R"({"id": 5, "nombre": "Lomitos"})")) << r.cuerpo;

  // The same kind of names that formed a group above form none here, because groups are made only
  // when some category exists.
  ASSERT_EQ(base.ejecutar("DELETE FROM productos; DELETE FROM categorias_productos"), "");
  r = interpretar(R"([{"nombre": "Pizza napolitana", "precio": 1}, {"nombre": "Pizza calabresa", "precio": 1}])");
  // Looks for the opening brace of an object, so one suggestion in any dish would fail the test.
  EXPECT_EQ(r.cuerpo.find("\"categoria_sugerida\":{"), std::string::npos) << r.cuerpo;
  EXPECT_NE(r.cuerpo.find("\"grupos\":[]"), std::string::npos) << r.cuerpo;
}


namespace compra {

// Today is 19/05/2024 in Paraguay.
struct RelojFijo final : puro::tiempo::Reloj {
  // The time is in the middle of the day, so a shift of a few hours to local time does not change
  // the date.
  puro::tiempo::FechaHora ahora() const override { return {{2024, 5, 19}, 15 * 3600, 0}; }
};

// Holds one ingredient in kg, one active supplier and one inactive. The fixed clock makes the
// check for future dates independent of the day the tests run.
struct CompraPegada : ::testing::Test {
  BaseDePrueba base;
  RelojFijo reloj;
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                            "(1, 'Harina de trigo', 'harina de trigo', 'kg');"
                            "INSERT INTO proveedores (id, nombre, activo) VALUES (4, 'Distribuidora Norte', 1),"
                            " (5, 'Molino Sur', 0);"),
              "");
  }
  Respondido interpretar(const std::string& texto) {
    return rutas::apoyo::leer(rutas::responder(interpretar_compra(base.ruta(), puro::ValorPy::Str(texto), reloj)));
  }
  // One key of the answer as JSON.
  std::string clave(const std::string& texto, std::string_view nombre) {
    const Respondido r = interpretar(texto);
    auto v = leer_json(r.cuerpo);
    // Anything but a 200 with that key gives back the whole body, so an unexpected refusal shows
    // up in the comparison.
    const puro::ValorPy* elegido = v && r.estado == 200 ? py::obtener(*v, nombre) : nullptr;
    if (!elegido) return r.cuerpo;
    auto t = serializar_json(py::valor_a_respuesta(*elegido));
    return t ? t->substr(0, t->size() - 1) : "<no se escribe>";
  }
  // What a paste of one line gives: its item, or its error.
  std::string renglon(const std::string& linea) {
    // Interprets the paste once for "items" and, if that list is empty, a second time for
    // "errores".
    const std::string items = clave("[" + linea + "]", "items");
    // Takes off the two brackets of a list that holds a single item.
    if (items != "[]") return items.substr(1, items.size() - 2);
    const std::string errores = clave("[" + linea + "]", "errores");
    // Takes off the bracket and the quote at each end, four characters in all: ["x"] becomes x. A
    // text of four characters or fewer, such as [], is returned as it is.
    return errores.size() > 4 ? errores.substr(2, errores.size() - 4) : errores;
  }
};

// The resolution of a name that resembles no ingredient of the fixture, as "Queso" does beside
// "Harina de trigo".
const std::string kNuevo = R"("resolucion": {"estado": "nuevo", "id_ingrediente": null, "nombre": null, "unidad_stock": null, "unidad": null, "candidatos": []})";

// The quantity is quoted and the price is not: the answer carries the first as text and the second
// as a float, so 35000 is expected as 35000.0.
std::string leido(const std::string& nombre, const std::string& unidad, const std::string& cantidad,
                  const std::string& precio, const std::string& resolucion = kNuevo) {
  const std::string t = json(R"({"nombre": ")" + nombre + R"(", "unidad": ")" + unidad + R"(", "cantidad": ")" +
                             cantidad + R"(", "precio_unitario": )" + precio + ", " + resolucion + "}");
  return t;
}

TEST_F(CompraPegada, UnRenglon) {
  // The cases follow the order of the checks: quantity, shape of the line, name, unit, price.
  // Several leave out later fields on purpose: " kg" without a price reports the unit, because
  // that is checked first. A quantity may be text and a price may not. The label keeps the blanks
  // of "  Harina  ", though an accepted line has its name stripped.
  const std::pair<std::string, std::string> casos[] = {
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 2.5, "precio_unitario": 35000})",
       leido("Queso", "kg", "2.5", "35000.0")},
      {R"({"nombre": " Queso ", "unidad": "kg", "cantidad": "1.50", "precio_unitario": 1.5e3})",
       leido("Queso", "kg", "1.5", "1500.0")},
      {R"({"nombre": "Queso", "unidad": "g", "cantidad": 2, "precio_unitario": 0})", leido("Queso", "g", "2", "0.0")},
      {R"({"nombre": "Queso", "unidad": "unidad", "cantidad": "12", "precio_unitario": 12000})",
       leido("Queso", "unidad", "12", "12000.0")},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": null, "precio_unitario": 1})",
       "Ítem 1 (Queso): la cantidad no puede quedar en blanco"},
      {R"({"nombre": "Queso", "unidad": "kg", "precio_unitario": 1})",
       "Ítem 1 (Queso): la cantidad no puede quedar en blanco"},
      {R"({"nombre": "Queso", "unidad": "unidad", "cantidad": 2.5, "precio_unitario": 35000})",
       "Ítem 1 (Queso): la cantidad en unidad va entera (recibido '2.5')"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 0, "precio_unitario": 1})",
       "Ítem 1 (Queso): la cantidad tiene que ser mayor que cero"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": "-1", "precio_unitario": 1})",
       "Ítem 1 (Queso): la cantidad no puede ser negativa (recibido '-1')"},
      {R"({"nombre": "Queso", "unidad": "g", "cantidad": "1.0005", "precio_unitario": 1})",
       "Ítem 1 (Queso): la cantidad: g admite hasta 3 decimales (recibido '1.0005')"},
      {"3", "Ítem 1: cada renglón tiene que ser un objeto, no int"},
      {"2.5", "Ítem 1: cada renglón tiene que ser un objeto, no _NumeroJSON"},
      {"null", "Ítem 1: cada renglón tiene que ser un objeto, no NoneType"},
      {R"(["Queso"])", "Ítem 1: cada renglón tiene que ser un objeto, no list"},
      {R"({"unidad": "kg"})", "Ítem 1 (?): falta el nombre del ingrediente"},
      {R"({"nombre": "   ", "unidad": "kg"})", "Ítem 1 (?): falta el nombre del ingrediente"},
      {R"({"nombre": 5, "unidad": "kg"})", "Ítem 1 (?): falta el nombre del ingrediente"},
      {R"({"nombre": "  Harina  ", "unidad": "KG", "cantidad": 1, "precio_unitario": 1})",
       "Ítem 1 (  Harina  ): unidad inválida: 'KG' (válidas: kg, g, litro, ml, unidad)"},
      {R"({"nombre": "Queso", "cantidad": 1, "precio_unitario": 1})",
       "Ítem 1 (Queso): unidad inválida: None (válidas: kg, g, litro, ml, unidad)"},
      {R"({"nombre": "Queso", "unidad": 1.5})",
       "Ítem 1 (Queso): unidad inválida: '1.5' (válidas: kg, g, litro, ml, unidad)"},
      {R"({"nombre": "Queso", "unidad": " kg", "cantidad": 1})",
       "Ítem 1 (Queso): unidad inválida: ' kg' (válidas: kg, g, litro, ml, unidad)"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1})", "Ítem 1 (Queso): falta el precio unitario"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": null})",
       "Ítem 1 (Queso): falta el precio unitario"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": "12000"})",
       "Ítem 1 (Queso): el precio unitario tiene que ser un número (recibido '12000')"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": true})",
       "Ítem 1 (Queso): el precio unitario tiene que ser un número (recibido True)"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": 1e400})",
       "Ítem 1 (Queso): el precio unitario tiene que ser un número finito"},
      {R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": -1})",
       "Ítem 1 (Queso): el precio no puede ser negativo"},
  };
  for (const auto& [linea, esperado] : casos) {
    // An expected error goes through json() as a quoted text, which gives it the same escapes as
    // the body; the quotes are then cut to match what renglon() returns.
    const std::string escrito = esperado[0] == '{' ? esperado : json("\"" + esperado + "\"");
    EXPECT_EQ(renglon(linea), esperado[0] == '{' ? escrito : escrito.substr(1, escrito.size() - 2)) << linea;
  }
}

// One paste mixes good and bad lines to show that a refused line stops neither those before it nor
// those after it.
TEST_F(CompraPegada, CadaRenglonFallaAparteYSeResuelveConSuUnidad) {
  const Respondido r = interpretar(
      R"({"items": [{"nombre": "harina DE trigo", "unidad": "g", "cantidad": 500, "precio_unitario": 8},)"
      R"( {"cantidad": 1}, 7, {"nombre": "Harina", "unidad": "litro", "cantidad": 1, "precio_unitario": 1}]})");
  EXPECT_EQ(r, rutas::apoyo::ok(R"({"items": [{"nombre": "harina DE trigo", "unidad": "g", "cantidad": "500", "precio_unitario": 8.0,)"
                  R"( "resolucion": {"estado": "exacto", "id_ingrediente": 1, "nombre": "Harina de trigo",)"
                  R"( "unidad_stock": "kg", "unidad": "convertible", "candidatos": []}},)"
                  R"( {"nombre": "Harina", "unidad": "litro", "cantidad": "1", "precio_unitario": 1.0,)"
                  R"( "resolucion": {"estado": "sugerencias", "id_ingrediente": null, "nombre": null,)"
                  R"( "unidad_stock": null, "unidad": null, "candidatos": [{"id": 1, "nombre": "Harina de trigo",)"
                  R"( "unidad_medida": "kg", "costo_promedio": 0.0, "stock_actual": 0.0}]}}],)"
                  R"( "errores": ["Ítem 2 (?): falta el nombre del ingrediente",)"
                  R"( "Ítem 3: cada renglón tiene que ser un objeto, no int"],)"
                  R"( "avisos": [], "proveedor": null, "fecha": null})"));
  // Every line refused is still an answer.
  EXPECT_EQ(clave("[1, 2]", "items"), "[]");
}

TEST_F(CompraPegada, ProveedorFechaYAvisos) {
  // Carries an ignored key and is pasted twice, with the same key in the outer object too, so
  // three appearances must give one notice.
  const std::string linea = R"({"nombre": "Queso", "unidad": "kg", "cantidad": 1, "precio_unitario": 1, "marca": "x"})";
  // The supplier differs from the stored name in case, accent and a doubled blank; the date has
  // blanks around it.
  const Respondido r = interpretar("Acá va: {\"proveedor\": \"distribuidora  NÓRTE\", \"fecha\": \" 5/3/2024 \", "
                                   "\"moneda\": \"PYG\", \"marca\": 1, \"items\": [" + linea + ", " + linea +
                                   "]} ¡listo!");
  ASSERT_EQ(r.estado, 200) << r.cuerpo;
  auto v = leer_json(r.cuerpo);
  ASSERT_TRUE(v);
  // Dereferences what obtener returns, so it may be used only for keys that the answer has.
  auto de = [&](std::string_view k) {
    auto t = serializar_json(py::valor_a_respuesta(*py::obtener(*v, k)));
    return t->substr(0, t->size() - 1);
  };
  // marca comes before moneda by byte order, not by their order in the paste.
  EXPECT_EQ(de("avisos"), json(R"(["Se ignoró el texto que rodeaba al JSON", "campo ignorado: 'marca'",)"
                               R"( "campo ignorado: 'moneda'"])"));
  // "texto" keeps the inner double blank, since only the ends are stripped; "nombre" is the stored
  // spelling.
  EXPECT_EQ(de("proveedor"), json(R"({"texto": "distribuidora  NÓRTE", "id_proveedor": 4, "nombre": "Distribuidora Norte"})"));
  // The day comes first: 5/3 is the 5th of March.
  EXPECT_EQ(de("fecha"), json(R"({"texto": "5/3/2024", "iso": "2024-03-05"})"));

  // Unknown or inactive suppliers keep their text with a null id; blank and null give plain null.
  // 12.5 counts as text because it is a literal with a fraction.
  const std::pair<std::string, std::string> proveedores[] = {
      {R"("Otro ")", json(R"({"texto": "Otro", "id_proveedor": null, "nombre": null})")},
      // Only active suppliers are matched.
      {R"("molino sur")", json(R"({"texto": "molino sur", "id_proveedor": null, "nombre": null})")},
      {R"("  ")", "null"},
      {"null", "null"},
      {"12.5", json(R"({"texto": "12.5", "id_proveedor": null, "nombre": null})")},
  };
  for (const auto& [p, esperado] : proveedores) {
    // "items" cannot be empty, or the request would be refused. A bare 1 is enough: it ends in
    // "errores" and, not being an object, adds no notice that would disturb the check below.
    const std::string texto = R"({"proveedor": )" + p + R"(, "items": [1]})";
    EXPECT_EQ(clave(texto, "proveedor"), esperado) << p;
    // Not finding the supplier gives no notice; only a value that cannot be read as a name does.
    EXPECT_EQ(clave(texto, "avisos"), "[]") << p;
  }
  // The notice shows the value as Python would: true as True, and the 1.5 in the list as quoted
  // text.
  const std::pair<std::string, std::string> ilegibles[] = {
      {"5", "No pude leer el proveedor 5: queda vacío (se espera el nombre)"},
      {"true", "No pude leer el proveedor True: queda vacío (se espera el nombre)"},
      {"[1.5]", "No pude leer el proveedor ['1.5']: queda vacío (se espera el nombre)"},
  };
  for (const auto& [p, aviso] : ilegibles) {
    const std::string texto = R"({"proveedor": )" + p + R"(, "items": [1]})";
    EXPECT_EQ(clave(texto, "proveedor"), "null") << p;
    EXPECT_EQ(clave(texto, "avisos"), json("[\"" + aviso + "\"]")) << p;
  }

  // Today itself is accepted, and the year 1 shows the padding to four digits.
  const std::pair<std::string, std::string> fechas[] = {
      {R"("2024-03-05")", R"({"texto": "2024-03-05", "iso": "2024-03-05"})"},
      {R"("19/05/2024")", R"({"texto": "19/05/2024", "iso": "2024-05-19"})"},
      {R"("1/1/0001")", R"({"texto": "1/1/0001", "iso": "0001-01-01"})"},
      {R"("  ")", "null"},
      {"null", "null"},
  };
  for (const auto& [f, esperado] : fechas) {
    const std::string texto = R"({"fecha": )" + f + R"(, "items": [1]})";
    EXPECT_EQ(clave(texto, "fecha"), json(esperado)) << f;
    EXPECT_EQ(clave(texto, "avisos"), "[]") << f;
  }
  // A day that does not exist, separators of neither form, and kinds that are not text give the
  // same notice, quoting the value with its blanks. Tomorrow is readable, so it gets the message
  // of the date check with the consequence added.
  const std::pair<std::string, std::string> malas[] = {
      {R"("31/02/2024")", "No pude leer la fecha '31/02/2024': queda vacía (se espera dd/mm/aaaa)"},
      {R"("2024/03/05")", "No pude leer la fecha '2024/03/05': queda vacía (se espera dd/mm/aaaa)"},
      {R"(" 5-3-2024 ")", "No pude leer la fecha ' 5-3-2024 ': queda vacía (se espera dd/mm/aaaa)"},
      {"20240305", "No pude leer la fecha 20240305: queda vacía (se espera dd/mm/aaaa)"},
      {"[]", "No pude leer la fecha []: queda vacía (se espera dd/mm/aaaa)"},
      {R"("20/05/2024")",
       "La fecha no puede ser futura: hoy es 19/05/2024 y pusiste 20/05/2024. La fecha queda vacía"},
  };
  for (const auto& [f, aviso] : malas) {
    const std::string texto = R"({"fecha": )" + f + R"(, "items": [1]})";
    // A bad date costs only the date: the answer is still a 200, and clave() would show the whole
    // body otherwise.
    EXPECT_EQ(clave(texto, "fecha"), "null") << f;
    EXPECT_EQ(clave(texto, "avisos"), json("[\"" + aviso + "\"]")) << f;
  }
}

TEST_F(CompraPegada, FormaDelJson) {
  // The backslashes are part of the text itself, because it is placed inside a JSON string.
  const std::string lista = "El JSON tiene que ser una lista de renglones, o {\\\"items\\\": [...]}";
  // The object with only "proveedor" and "moneda" has its supplier read first and is still refused
  // for lacking "items".
  const std::pair<std::string, Respondido> casos[] = {
      {R"({"items": []})", rutas::apoyo::error(400, "El JSON no tiene ningún renglón")},
      {"[]", rutas::apoyo::error(400, "El JSON no tiene ningún renglón")},
      {R"({"items": {}})", rutas::apoyo::error(400, lista)},
      {R"({"proveedor": "X", "moneda": 1})", rutas::apoyo::error(400, lista)},
      {"5", rutas::apoyo::error(400, lista)},
      {"   ", rutas::apoyo::error(400, "Pegá el JSON antes de interpretar")},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(interpretar(texto), esperado) << texto;
}

// gerencia may interpret even when it may not modify; a missing or null
// "texto" reaches the reader.
TEST_F(CompraPegada, Ruta) {
  // Takes from gerencia the right to modify, so the answers below show that interpreting does not
  // need it.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 0"), "");
  rutas::apoyo::ServiciosDePrueba gerencia(base.ruta(), "gerencia"), mozo(base.ruta(), "mozo");
  const std::string regla = "/api/admin/compras/interpretar";
  // The line has only a name, so the first check after it, the unit, gives the error, and the
  // request as a whole still succeeds.
  const Respondido leida = rutas::apoyo::pedir(rutas::api_interpretar_compra, gerencia, "POST", regla, {},
                                               R"({"texto": "[{\"nombre\": \"Queso\"}]"})");
  // The delimiter j is needed because the message has a closing parenthesis right before a quote,
  // which would end a plain raw string.
  EXPECT_EQ(leida, rutas::apoyo::ok(R"j({"items": [], "errores": ["Ítem 1 (Queso): unidad inválida: None (válidas: kg, g, litro, ml, unidad)"],)j"
                                    R"( "avisos": [], "proveedor": null, "fecha": null})"));
  // Both bodies get past the role check and are refused by the reader as an empty paste.
  for (const char* cuerpo : {"{}", R"({"texto": null})"})
    EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_compra, gerencia, "POST", regla, {}, cuerpo),
              rutas::apoyo::error(400, "Pegá el JSON antes de interpretar"))
        << cuerpo;
  // The same body gives gerencia a 400 and mozo a 403, so the role is checked before the text is
  // read.
  EXPECT_EQ(rutas::apoyo::pedir(rutas::api_interpretar_compra, mozo, "POST", regla, {}, "{}").estado, 403);
}

}  // namespace compra

}  // namespace
}  // namespace nucleo::interpretar
