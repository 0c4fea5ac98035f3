/*
 * Exercises the resale route and the name resolver with requests against a test database,
 * comparing status, body and the rows left behind. Each test starts from three ingredients: one in
 * units with stock, one in kg and one archived. The tests go through refusals, creation with and
 * without stock, reuse or the question about similar names, a wait on the write lock, and the
 * resolver's own route. Within a test the requests share one database, so later expectations can
 * depend on what earlier requests wrote.
 */
#include "nucleo/productos/reventa.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/rutas/inventario.h"

namespace nucleo::productos {
namespace {

using rutas::apoyo::BaseDePrueba;
using rutas::apoyo::error;
using rutas::apoyo::json;
using rutas::apoyo::Respondido;
using rutas::apoyo::ServiciosDePrueba;

constexpr std::string_view kRegla = "/api/admin/productos/reventa";

// GoogleTest builds a new fixture for each test. base must stay declared before admin, because
// members are initialised in that order and admin takes its path.
struct Reventa : ::testing::Test {
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
  void SetUp() override {
    // Stock is in thousandths, so 5000 is 5 units, and a cost of 4 over 1 is reported as 40.0 per
    // unit in the answers below. The flour is there for the refusal of units other than unidad,
    // and the tonic water, with activo 0, for reactivation.
    ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, activo, stock_base, "
                            "costo_valor, costo_por_base) VALUES (1, 'Coca Cola', 'coca cola', 'unidad', 1, 5000, 4, 1),"
                            " (2, 'Harina de trigo', 'harina de trigo', 'kg', 1, 0, 0, 1),"
                            " (3, 'Agua tónica', 'agua tonica', 'unidad', 0, 2000, 0, 1);"),
              "");
  }
  Respondido crear(const std::string& cuerpo, Servicios* s = nullptr) {
    return rutas::apoyo::pedir(rutas::api_crear_producto_de_reventa, s ? *s : admin, "POST", kRegla, {}, cuerpo);
  }
  // Products, ingredients, recipe lines, purchases and stock movements.
  std::string cuentas() {
    // The five counts come back as one text joined by slashes, so a single comparison shows
    // whether rows were added or removed. A change to an existing row does not show here and needs
    // its own query.
    return base.celda("SELECT (SELECT COUNT(*) FROM productos) || '/' || (SELECT COUNT(*) FROM ingredientes) || '/' ||"
                      " (SELECT COUNT(*) FROM recetas) || '/' || (SELECT COUNT(*) FROM compras) || '/' ||"
                      " (SELECT COUNT(*) FROM movimientos_inventario)");
  }
};

TEST_F(Reventa, RechazosQueNoEscribenNada) {
  const std::string antes = cuentas();
  // The cases move from the shape of the body to the fields, then to the ingredient and the
  // product. Pomelo resembles none of the seeded ingredients, so its cases get as far as the
  // attempt to create one, whereas Agua is used where the request stops earlier or names its
  // ingredient.
  const std::pair<std::string, Respondido> casos[] = {
      {R"({"nombre": "Agua", "precio_venta": 6000})", error(400, "nombre, precio_venta y costo son obligatorios")},
      {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
      {R"({"nombre": "Agua", "precio_venta": "6000", "costo": 1})",
       error(400, "El precio de venta tiene que ser un número (recibido '6000')")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": 1, "id_ingrediente": true})",
       error(400, "El ingrediente tiene que ser un número entero (recibido True)")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": 1, "crear_igual": null})",
       error(400, "crear_igual tiene que ser true o false (recibido None)")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": 1, "id_categoria": "2"})",
       error(400, "La categoría tiene que ser un número entero (recibido '2')")},
      {R"({"nombre": "   ", "precio_venta": 6000, "costo": ""})", error(400, "Falta el nombre del producto")},
      {R"({"nombre": 5, "precio_venta": 6000, "costo": 1})", rutas::apoyo::kPagina500},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": ""})", error(400, "Falta cuánto te cuesta")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": null})", error(400, "Falta cuánto te cuesta")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": "  "})",
       error(400, "El costo tiene que ser un número (recibido '  ')")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": -1})", error(400, "El costo no puede ser negativo")},
      {R"({"nombre": "Pomelo", "precio_venta": 6000, "costo": 1, "cantidad": "1.5"})",
       error(400, "La cantidad inicial en unidad va entera (recibido '1.5')")},
      {R"({"nombre": "Pomelo", "precio_venta": 6000, "costo": 0, "cantidad": "3"})",
       error(400, "El stock inicial: el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, poné el precio")},
      {R"({"nombre": "Agua", "precio_venta": 6000, "costo": 1, "id_ingrediente": 99})",
       error(400, "El ingrediente 99 no existe")},
      {R"({"nombre": "Pan", "precio_venta": 6000, "costo": 1, "id_ingrediente": 2})",
       error(400, "'Harina de trigo' ya existe y se mide en kg, no en unidades: no se puede vender de a una sin cambiarle la unidad")},
      {R"({"nombre": "harina de TRIGO", "precio_venta": 6000, "costo": 1})",
       error(400, "'Harina de trigo' ya existe y se mide en kg, no en unidades: no se puede vender de a una sin cambiarle la unidad")},
      // The product fails after a new ingredient was written: it goes too.
      {R"({"nombre": "Pomelo", "precio_venta": 6000, "costo": 1, "cantidad": "2", "id_categoria": 999})",
       error(400, "La categoría 999 no existe")},
      {R"({"nombre": "Pomelo", "precio_venta": -6000, "costo": 1})", rutas::apoyo::kPagina500},
  };
  // antes is not refreshed: the cases share the database, so a row left by one would fail that
  // case and those after it. The body is printed to tell which one failed first.
  for (const auto& [cuerpo, esperado] : casos) {
    EXPECT_EQ(crear(cuerpo), esperado) << cuerpo;
    EXPECT_EQ(cuentas(), antes) << cuerpo;
  }
}

TEST_F(Reventa, NuevoConStockInicialOSinEl) {
  const Respondido r = crear(R"({"nombre": " Agua 500 ", "precio_venta": 6000, "costo": 3500, "cantidad": "24"})");
  ASSERT_EQ(r.estado, 201) << r.cuerpo;
  // Ids are assigned by the database, so they are read back by name and spliced into the expected
  // body and the later queries.
  const std::string id = base.celda("SELECT id FROM ingredientes WHERE nombre = 'Agua 500'");
  const std::string producto = base.celda("SELECT id FROM productos WHERE nombre_plato = 'Agua 500'");
  EXPECT_EQ(r.cuerpo, json(R"({"id_producto": )" + producto + R"(, "id_ingrediente": )" + id +
                           R"(, "nombre_ingrediente": "Agua 500", "ingrediente_creado": true,)"
                           R"( "stock_inicial_aplicado": true, "costo_registrado": true})"));
  // 24 units at 3500 are held as 24000 thousandths, and costo_unitario turns the stored value and
  // base back into 3500.0.
  EXPECT_EQ(base.celda("SELECT unidad_medida || ' ' || stock_base || ' ' || costo_unitario(costo_valor, costo_por_base,"
                       " unidad_medida) FROM ingredientes WHERE id = " + id),
            "unidad 24000 3500.0");
  EXPECT_EQ(base.celda("SELECT vendido_por || ' ' || se_prepara || ' ' || precio_venta || ' ' || activo FROM productos"
                       " WHERE id = " + producto),
            "unidad 0 6000 1");
  // group_concat would put a comma between rows, so this text also shows that the recipe has
  // exactly one line: 1000 thousandths, one unit, of the new ingredient.
  EXPECT_EQ(base.celda("SELECT group_concat(id_ingrediente || ':' || cantidad_base || '/' || por_base) FROM recetas"
                       " WHERE id_producto = " + producto),
            id + ":1000/1000");
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM compras"), "1");

  // Without stock the cost is still stored; free goods need no price.
  for (const auto& [cuerpo, stock] : {std::pair{R"({"nombre": "Alfajor", "precio_venta": 5000, "costo": 2500.5, "cantidad": "0"})", "false"},
                                      std::pair{R"({"nombre": "Chicle", "precio_venta": 1000, "costo": 300})", "false"},
                                      std::pair{R"({"nombre": "Muestra", "precio_venta": 1000, "costo": 0, "cantidad": 2, "sin_cargo": true})", "true"}}) {
    const Respondido otro = crear(cuerpo);
    ASSERT_EQ(otro.estado, 201) << cuerpo << " " << otro.cuerpo;
    // The response has no space after the colon, so the searched text has none either; the
    // whole-body comparison above goes through json() instead.
    EXPECT_NE(otro.cuerpo.find(std::string("\"stock_inicial_aplicado\":") + stock), std::string::npos) << otro.cuerpo;
    EXPECT_NE(otro.cuerpo.find("\"costo_registrado\":true"), std::string::npos) << otro.cuerpo;
  }
  // Alfajor and Chicle have no purchase to take a cost from, so 2500.5 and 300.0 show that crear
  // stored it. Muestra has 2 units at a cost of 0, accepted because sin_cargo is true.
  EXPECT_EQ(base.celda("SELECT group_concat(nombre || '=' || stock_base || '@' || costo_unitario(costo_valor, costo_por_base,"
                       " unidad_medida), ' ') FROM ingredientes WHERE nombre IN ('Alfajor', 'Chicle', 'Muestra')"),
            "Alfajor=0@2500.5 Chicle=0@300.0 Muestra=2000@0.0");
  // "sin_cargo" is only the JSON true.
  EXPECT_EQ(crear(R"({"nombre": "Otra", "precio_venta": 1000, "costo": 0, "cantidad": 2, "sin_cargo": 1})").estado, 400);
  // A name taken once normalised, archived products too.
  ASSERT_EQ(base.ejecutar("UPDATE productos SET activo = 0 WHERE nombre_plato = 'Chicle'"), "");
  const std::string antes = cuentas();
  EXPECT_EQ(crear(R"({"nombre": "AGUA 500", "precio_venta": 6000, "costo": 1, "crear_igual": true})"),
            error(400, "Ya existe el producto 'Agua 500'"));
  // Ingredient 1 exists and is in units, yet the request fails: the product name is checked before
  // the ingredient is reused, and 'chiclé' loses its accent when normalised.
  EXPECT_EQ(crear(R"({"nombre": "chiclé", "precio_venta": 6000, "costo": 1, "id_ingrediente": 1})"),
            error(400, "Ya existe el producto 'Chicle'"));
  EXPECT_EQ(cuentas(), antes);
}

TEST_F(Reventa, ExactoAliasOParecido) {
  // The alias is stored already normalised, so the typed 'Tónica' has to lose its capital and
  // accent to reach ingredient 3.
  ASSERT_EQ(base.ejecutar("INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES ('tonica', 3)"), "");
  // An exact name or an alias is reused without asking, stock and cost
  // untouched, an archived one active again.
  for (const auto& [nombre, id] : {std::pair{"coca COLA", "1"}, std::pair{"Tónica", "3"}}) {
    // Cost 9 and quantity 7 are sent to show that a reused ingredient ignores them.
    const Respondido r = crear(std::string(R"({"nombre": ")") + nombre + R"(", "precio_venta": 8000, "costo": 9, "cantidad": "7"})");
    ASSERT_EQ(r.estado, 201) << r.cuerpo;
    EXPECT_NE(r.cuerpo.find(std::string("\"id_ingrediente\":") + id + ","), std::string::npos) << r.cuerpo;
    EXPECT_NE(r.cuerpo.find("\"ingrediente_creado\":false"), std::string::npos) << r.cuerpo;
    EXPECT_NE(r.cuerpo.find("\"stock_inicial_aplicado\":false"), std::string::npos) << r.cuerpo;
  }
  // Both rows keep the stock and cost they were seeded with; the one change is ingredient 3 going
  // from activo 0 to 1.
  EXPECT_EQ(base.celda("SELECT group_concat(id || ':' || activo || ':' || stock_base || ':' || costo_valor) FROM ingredientes"
                       " WHERE id IN (1, 3)"),
            "1:1:5000:4,3:1:2000:0");
  EXPECT_EQ(base.celda("SELECT nombre FROM ingredientes WHERE id = 3"), "Agua tónica");

  ASSERT_EQ(base.ejecutar("DELETE FROM recetas; DELETE FROM productos"), "");
  const std::string antes = cuentas();
  const std::string parecido = json(R"({"candidatos": [{"id": 1, "nombre": "Coca Cola", "unidad_medida": "unidad",)"
                                    R"( "costo_promedio": 40.0, "stock_actual": 5.0}], "error": "'Coca' se parece a)"
                                    R"( Coca Cola, que ya existe", "estado": "parecido"})");
  // A similar name is answered with 409 and the candidates, and leaves the row counts as they
  // were, so the same name can be sent again below with the user's choice.
  EXPECT_EQ(crear(R"({"nombre": "Coca", "precio_venta": 8000, "costo": 1})"), (Respondido{409, parecido}));
  EXPECT_EQ(cuentas(), antes);
  // gerencia, allowed to modify but not to see costs, gets no costs.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1, gerencia_ve_costos = 0"), "");
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  EXPECT_EQ(crear(R"({"nombre": "Coca", "precio_venta": 8000, "costo": 1})", &gerencia),
            (Respondido{409, json(R"({"candidatos": [{"id": 1, "nombre": "Coca Cola", "unidad_medida": "unidad",)"
                                  R"( "stock_actual": 5.0}], "error": "'Coca' se parece a Coca Cola, que ya existe",)"
                                  R"( "estado": "parecido"})")}));
  // Answering the question: this one, or a new one after all.
  Respondido usar = crear(R"({"nombre": "Coca", "precio_venta": 8000, "costo": 1, "id_ingrediente": 1})");
  ASSERT_EQ(usar.estado, 201) << usar.cuerpo;
  EXPECT_NE(usar.cuerpo.find("\"ingrediente_creado\":false"), std::string::npos);
  Respondido nuevo = crear(R"({"nombre": "Coca Zero", "precio_venta": 8000, "costo": 1, "crear_igual": true})");
  ASSERT_EQ(nuevo.estado, 201) << nuevo.cuerpo;
  EXPECT_NE(nuevo.cuerpo.find("\"ingrediente_creado\":true"), std::string::npos);
  EXPECT_EQ(base.celda("SELECT unidad_medida FROM ingredientes WHERE nombre = 'Coca Zero'"), "unidad");
  // Without the right to modify, gerencia is stopped by the frame.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 0"), "");
  // This is the same gerencia object that got a 409 above, so the setting takes effect on the next
  // request and is not fixed when the object is built.
  EXPECT_EQ(crear(R"({"nombre": "Fanta", "precio_venta": 8000, "costo": 1})", &gerencia).estado, 403);
}

// A product of the same name once normalised, written while the request
// waits for the write lock, is seen by the request's own check.
TEST_F(Reventa, UnProductoDelMismoNombreEscritoMientrasEspera) {
  // The names differ only in capitals. The request finds 'Pomelo' only if it reads the products
  // after getting the write lock; a check made before the wait would miss the row not yet
  // committed.
  const Respondido segunda = rutas::apoyo::mientras_otro_escribe(
      base.ruta(), "INSERT INTO productos (nombre_plato, precio_venta) VALUES ('Pomelo', 1)",
      [&] { return crear(R"({"nombre": "POMELO", "precio_venta": 6000, "costo": 1})"); });
  EXPECT_EQ(segunda, error(400, "Ya existe el producto 'Pomelo'"));
  EXPECT_EQ(base.celda("SELECT group_concat(nombre_plato) FROM productos"), "Pomelo");
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM ingredientes WHERE nombre_normalizado = 'pomelo'"), "0");
}

TEST_F(Reventa, RutaDelResolvedor) {
  // consulta is passed as a raw query string, so the calls below also cover the decoding of
  // escapes and plus signs.
  auto resolver = [&](const std::string& consulta, Servicios& s) {
    return rutas::apoyo::pedir(rutas::api_resolver_ingrediente, s, "GET", "/api/admin/ingredientes/resolver", {},
                               std::nullopt, consulta);
  };
  EXPECT_EQ(resolver("nombre=%20%20%20", admin), error(400, "Falta el nombre a resolver"));
  EXPECT_EQ(resolver("unidad=kg", admin), error(400, "Falta el nombre a resolver"));
  // Each + decodes to a space, which leaves 'Coca Cola' once trimmed. No unit is asked for, and
  // the match is still exact, with unidad reported as incompatible.
  EXPECT_EQ(resolver("nombre=+Coca+Cola+", admin),
            rutas::apoyo::ok(R"({"estado": "exacto", "id_ingrediente": 1, "nombre": "Coca Cola", "unidad_stock": "unidad",)"
                             R"( "unidad": "incompatible", "candidatos": []})"));
  const std::string con_costo = R"({"estado": "sugerencias", "id_ingrediente": null, "nombre": null, "unidad_stock": null,)"
                                R"( "unidad": null, "candidatos": [{"id": 1, "nombre": "Coca Cola", "unidad_medida": "unidad",)"
                                R"( "costo_promedio": 40.0, "stock_actual": 5.0}]})";
  EXPECT_EQ(resolver("nombre=coca&unidad=+unidad+", admin), rutas::apoyo::ok(con_costo));
  ServiciosDePrueba gerencia(base.ruta(), "gerencia"), mozo(base.ruta(), "mozo");
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1"), "");
  EXPECT_EQ(resolver("nombre=coca", gerencia), rutas::apoyo::ok(con_costo));
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 0"), "");
  // The same gerencia object now gets the candidate without costo_promedio, after only the setting
  // changed; the stock is still shown.
  EXPECT_EQ(resolver("nombre=coca", gerencia),
            rutas::apoyo::ok(R"({"estado": "sugerencias", "id_ingrediente": null, "nombre": null, "unidad_stock": null,)"
                             R"( "unidad": null, "candidatos": [{"id": 1, "nombre": "Coca Cola", "unidad_medida": "unidad",)"
                             R"( "stock_actual": 5.0}]})"));
  // mozo is refused the route altogether, not just the costs.
  EXPECT_EQ(resolver("nombre=coca", mozo).estado, 403);
}

}  // namespace
}  // namespace nucleo::productos
