/*
 * Calls the inventory handlers through pedir and compares the status and JSON body with what a
 * client should receive. The fixture gives each test its own database and two callers on it, an
 * admin and a gerencia, so that a change made by one is seen by the other. Tests seed rows with
 * SQL, send requests, and read the tables back where the reply alone would not prove what was
 * written. Within a test the steps build on each other, so their order matters.
 */
#include "nucleo/rutas/inventario.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::kPagina500;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

// Route templates as the handlers know them; pedir takes the values for the <int:...> parts as a
// separate list.
constexpr std::string_view kIngredientes = "/api/admin/ingredientes";
constexpr std::string_view kIngrediente = "/api/admin/ingredientes/<int:id_ingrediente>";

// GoogleTest builds this object anew for each test, so ids start again and no rows carry over.
struct RutasInventario : ::testing::Test {
  Respondido crear(const std::string& cuerpo) {
    return pedir(api_crear_ingrediente, admin, "POST", kIngredientes, {}, cuerpo);
  }
  // The id is text so that a test can send one that does not fit in 64 bits.
  Respondido actualizar(const std::string& id, const std::string& cuerpo) {
    return pedir(api_actualizar_ingrediente, admin, "PUT", kIngrediente, {id}, cuerpo);
  }
  // Has to stay above the two callers: members are initialised in the order of declaration, and
  // both take base.ruta().
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
};

TEST_F(RutasInventario, CrearIngrediente) {
  // The blanks around the name are there to be trimmed. Without a quantity the ingredient starts
  // with stock and average cost 0.0.
  const Respondido r = crear(R"({"nombre": "  Harina  ", "unidad_medida": "kg"})");
  EXPECT_EQ(r.estado, 201);
  for (const char* parte : {"\"nombre\":\"Harina\"", "\"stock_actual\":0.0", "\"costo_promedio\":0.0"})
    EXPECT_NE(r.cuerpo.find(parte), std::string::npos) << parte << " en " << r.cuerpo;
  // The stored cost column must not leak into the reply, which shows only the average.
  EXPECT_EQ(r.cuerpo.find("costo_valor"), std::string::npos);
  // These run after Harina exists, which the "harina" case needs: names clash regardless of upper
  // or lower case and of the unit. The two cases without a usable unit differ on purpose, as a
  // missing one is quoted as empty and a null one as None.
  struct Caso {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {R"({"nombre": "Sal", "unidad_medida": "KG"})", error(400, "unidad_medida inv\\u00e1lida: KG")},
      {R"({"nombre": "Sal", "unidad_medida": 5})", error(400, "unidad_medida inv\\u00e1lida: 5")},
      {R"({"nombre": "Sal"})", error(400, "unidad_medida inv\\u00e1lida: ")},
      {R"({"nombre": "Sal", "unidad_medida": null})", error(400, "unidad_medida inv\\u00e1lida: None")},
      {R"({"unidad_medida": "kg"})", error(400, "Falta el nombre del ingrediente")},
      {R"({"nombre": 5, "unidad_medida": "kg"})", kPagina500},
      {R"({"nombre": "harina", "unidad_medida": "g"})", error(400, "Ya existe el ingrediente 'Harina'")},
      {R"({"nombre": "Sal", "unidad_medida": "kg", "cantidad": "5"})",
       error(400, "El stock inicial: el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, "
                  "pon\\u00e9 el precio")},
      // Only the JSON value true counts as free.
      {R"({"nombre": "Sal", "unidad_medida": "kg", "cantidad": "5", "sin_cargo": 1})",
       error(400, "El stock inicial: el precio es 0. Si vino sin cargo, marcalo como sin cargo; si no, "
                  "pon\\u00e9 el precio")},
      {R"({"nombre": "Sal", "unidad_medida": "kg", "cantidad": "5", "precio_unitario": null, "sin_cargo": true})",
       error(400, "El stock inicial: falta el precio unitario")},
      {R"({"nombre": "Sal", "unidad_medida": "kg", "cantidad": 0, "precio_unitario": -1})",
       error(400, "El precio no puede ser negativo")},
      {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
  };
  for (const auto& c : casos) EXPECT_EQ(crear(c.cuerpo), c.esperado) << c.cuerpo;
  // Uses the name Sal, which the refused cases above also sent. It can succeed only because none
  // of them left a row behind.
  const Respondido gratis = crear(R"({"nombre": "Sal", "unidad_medida": "kg", "cantidad": "5", "sin_cargo": true})");
  EXPECT_EQ(gratis.estado, 201);
  EXPECT_NE(gratis.cuerpo.find("\"stock_actual\":5.0"), std::string::npos) << gratis.cuerpo;
  // The initial stock is booked as a purchase, and being free its total is 0.
  EXPECT_EQ(base.celda("SELECT nota || ' ' || total FROM compras"), "Stock inicial (alta manual) 0");
  // An admin sending this empty body would get a 400 for the missing name, so the 403 shows that
  // the role is judged first.
  EXPECT_EQ(pedir(api_crear_ingrediente, gerencia, "POST", kIngredientes, {}, "{}"), error(403, "requiere rol: admin"));
}

TEST_F(RutasInventario, ActualizarIngrediente) {
  // ASSERT and not EXPECT: without the row the checks that follow would fail for the wrong reason.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', "
                          "'sal', 'g')"),
            "");
  // One unknown field refuses the whole update even with a valid stock_minimo beside it. The names
  // come sorted, not in the order sent.
  EXPECT_EQ(actualizar("1", R"({"stock_minimo": "1", "nombre": "x", "activo": 1})"),
            error(400, "Campos no permitidos: ['activo', 'nombre']"));
  EXPECT_EQ(actualizar("1", "{}"), error(400, "Nada para actualizar"));
  EXPECT_EQ(actualizar("2", R"({"stock_minimo": "1"})"), error(404, "Ese ingrediente no existe"));
  // An id too large for 64 bits is a 400, while the id 2 above, valid but unused, is a 404.
  EXPECT_EQ(actualizar("99999999999999999999", R"({"stock_minimo": "1"})"),
            error(400, "El identificador est\\u00e1 fuera de rango"));
  EXPECT_EQ(actualizar("1", R"({"id_categoria": 4})"), error(400, "La categor\\u00eda 4 no existe"));
  // Null clears the category, whereas the unknown category 4 above is refused. 1.5 g is stored as
  // 1500, at 1000 base units to the gram.
  const Respondido r = actualizar("1", R"({"stock_minimo": "1.5", "id_categoria": null})");
  EXPECT_EQ(r.estado, 200);
  EXPECT_NE(r.cuerpo.find("\"stock_minimo\":1.5,\"stock_minimo_base\":1500"), std::string::npos) << r.cuerpo;
}

TEST_F(RutasInventario, CategoriasYListaConCostos) {
  constexpr std::string_view kCategorias = "/api/admin/categorias-ingredientes";
  // The name is trimmed, and the id 1 it receives is the one the ingredient inserted below refers
  // to.
  EXPECT_EQ(pedir(api_crear_categoria_ingrediente, admin, "POST", kCategorias, {}, R"({"nombre": " Lácteos "})"),
            (Respondido{201, "{\"id\":1}"}));
  // Names that differ only in case and accents are the same category; the message quotes the
  // stored spelling and not the one sent.
  EXPECT_EQ(pedir(api_crear_categoria_ingrediente, admin, "POST", kCategorias, {}, R"({"nombre": "LACTEOS"})"),
            error(400, "Ya existe la categor\\u00eda 'L\\u00e1cteos'"));
  EXPECT_EQ(pedir(api_crear_categoria_ingrediente, admin, "POST", kCategorias, {}, "{}"),
            error(400, "Falta el nombre de la categor\\u00eda"));
  // Leche holds 2000000 base units, shown as 2.0 because a litro has 1000000. Its two movements
  // cancel out, yet version_stock must be 2, so it follows the movements and not the amount.
  // Archivada is there to be left out of the list.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, id_categoria, "
                          "costo_valor, costo_por_base, stock_base) VALUES (1, 'Leche', 'leche', 'litro', 1, 3, 2, "
                          "2000000), (2, 'Archivada', 'archivada', 'g', NULL, 0, 1, 0);"
                          "UPDATE ingredientes SET activo = 0 WHERE id = 2;"
                          "INSERT INTO movimientos_inventario (id_ingrediente, tipo, cantidad_base) VALUES (1, 'ajuste', "
                          "1), (1, 'ajuste', -1);"
                          "UPDATE configuracion_local SET gerencia_ve_costos = 0"),
            "");
  // The expected body is cut in three so that the replies with and without the cost differ in that
  // one field and nothing else.
  const std::string categoria = "[{\"categoria\":\"L\\u00e1cteos\",";
  const std::string fila =
      "\"estaciones\":[],\"id\":1,\"id_categoria\":1,\"id_proveedor_preferido\":null,"
      "\"nombre\":\"Leche\",\"proveedor\":null,\"stock_actual\":2.0,\"stock_base\":2000000,\"stock_minimo\":0.0,"
      "\"stock_minimo_base\":0,\"todas\":false,\"unidad_medida\":\"litro\",\"version_stock\":2}]";
  const std::string costo = "\"costo_promedio\":15000.0,";
  // The admin sees costs although the setting is off, as it applies to gerencia only.
  EXPECT_EQ(pedir(api_listar_ingredientes, admin, "GET", kIngredientes), (Respondido{200, categoria + costo + fila}));
  EXPECT_EQ(pedir(api_listar_ingredientes, gerencia, "GET", kIngredientes), (Respondido{200, categoria + fila}));
  // The same request from gerencia now has to include the cost, so the setting is read per
  // request.
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_ve_costos = 1"), "");
  EXPECT_EQ(pedir(api_listar_ingredientes, gerencia, "GET", kIngredientes), (Respondido{200, categoria + costo + fila}));
}

// Harina in kg holds 1 kg, Huevo in unidad nothing, Sal in g nothing, Viejo
// (kg) is archived and Lleno (unidad) is 0.807 unidades short of the
// largest stock the system holds.
struct MovimientoManual : RutasInventario {
  // A unidad has 1000 base units. One more on Lleno would make 9223372036854776000, above the
  // 64-bit limit of 9223372036854775807, which the overflow case relies on.
  void SetUp() override {
    ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                            "activo) VALUES (1, 'Harina', 'harina', 'kg', 1000000, 1), (2, 'Huevo', 'huevo', "
                            "'unidad', 0, 1), (3, 'Sal', 'sal', 'g', 0, 1), (4, 'Viejo', 'viejo', 'kg', 0, 0), "
                            "(5, 'Lleno', 'lleno', 'unidad', 9223372036854775000, 1)"),
              "");
  }
  // Null stands for the admin, because a default argument cannot name a member of the object.
  Respondido mover(const std::string& cuerpo, ServiciosDePrueba* quien = nullptr) {
    return pedir(api_movimiento_manual, quien ? *quien : admin, "POST", "/api/admin/movimiento-manual", {}, cuerpo);
  }
  // The movements as "ingrediente:tipo:cantidad:costo_valor:costo_por_base:id_referencia:tipo_referencia:nota",
  // and then the stocks.
  std::string escrito() {
    // In SQL, joining text with NULL gives NULL, so quote() turns empty columns into the word NULL
    // and coalesce covers the case of no movements, where group_concat gives NULL. Without them
    // the whole line would be lost.
    return base.celda("SELECT coalesce((SELECT group_concat(id_ingrediente || ':' || tipo || ':' || cantidad_base || "
                      "':' || quote(costo_valor) || ':' || quote(costo_por_base) || ':' || quote(id_referencia) || "
                      "':' || quote(tipo_referencia) || ':' || quote(nota), ' | ') FROM movimientos_inventario), '') "
                      "|| ' / ' || (SELECT group_concat(stock_base, ' ') FROM ingredientes)");
  }
  // What escrito() gives right after SetUp: no movements before the slash, then the five stocks in
  // order of id. It has to change together with the rows inserted there.
  const std::string intacto = " / 1000000 0 0 0 9223372036854775000";
};

// Sends every refused request first and looks at the tables once at the end, where a single stray
// write by any of them would show.
TEST_F(MovimientoManual, LasNegativasNoEscribenNada) {
  const std::string positivo = "La cantidad se escribe en positivo: el signo lo pone el tipo de movimiento";
  const std::string clase = "La clase del movimiento tiene que ser 'entrada' o 'merma'";
  // The cases cover each check in the handler's order: fields present, class, ingredient id,
  // quantity. As ids, true and the text "1" are refused although both could be converted, and
  // 18446744073709551616 is 2 to the 64th, too large for the column.
  struct Caso {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {R"({"id_ingrediente": 1, "clase": "merma", "nota": "x"})", error(400, "Faltan id_ingrediente, clase o cantidad")},
      {R"({"clase": "merma", "cantidad": "1"})", error(400, "Faltan id_ingrediente, clase o cantidad")},
      {R"({"id_ingrediente": 1, "clase": "Entrada", "cantidad": "1"})", error(400, clase)},
      {R"({"id_ingrediente": 1, "clase": null, "cantidad": "1"})", error(400, clase)},
      {R"({"id_ingrediente": 1, "clase": 1, "cantidad": "1"})", error(400, clase)},
      // The class is looked at before the ingredient.
      {R"({"id_ingrediente": true, "clase": "ajuste", "cantidad": "1"})", error(400, clase)},
      {R"({"id_ingrediente": 1, "clase": ["merma"], "cantidad": "1"})", kPagina500},
      {R"({"id_ingrediente": 1, "clase": {}, "cantidad": "1"})", kPagina500},
      {R"({"id_ingrediente": true, "clase": "merma", "cantidad": "1"})",
       error(400, "El ingrediente tiene que ser un n\u00famero entero (recibido True)")},
      {R"({"id_ingrediente": "1", "clase": "merma", "cantidad": "1"})",
       error(400, "El ingrediente tiene que ser un n\u00famero entero (recibido '1')")},
      {R"({"id_ingrediente": 18446744073709551616, "clase": "merma", "cantidad": "1"})",
       error(400, "El ingrediente est\u00e1 fuera de rango (recibido 18446744073709551616)")},
      {R"({"id_ingrediente": 999, "clase": "merma", "cantidad": "1"})", error(400, "Ingrediente inexistente")},
      // The sign comes from the class alone.
      {R"({"id_ingrediente": 1, "clase": "merma", "cantidad": "0"})", error(400, positivo)},
      {R"({"id_ingrediente": 1, "clase": "entrada", "cantidad": "-1"})", error(400, positivo)},
      {R"({"id_ingrediente": 1, "clase": "entrada", "cantidad": -1})", error(400, positivo)},
      {R"({"id_ingrediente": 2, "clase": "entrada", "cantidad": "1.5"})",
       error(400, "La cantidad en unidad va entera (recibido '1.5')")},
      {R"({"id_ingrediente": 3, "clase": "entrada", "cantidad": "0.0015"})",
       error(400, "La cantidad: g admite hasta 3 decimales (recibido '0.0015')")},
      {R"({"id_ingrediente": 1, "clase": "entrada", "cantidad": 0.25})",
       error(400, "La cantidad viaja como texto decimal, no como n\u00famero JSON (recibido 0.25)")},
      {R"({"id_ingrediente": 1, "clase": "entrada", "cantidad": null})",
       error(400, "La cantidad no puede quedar en blanco")},
      {R"({"id_ingrediente": 1, "clase": "entrada", "cantidad": "1000001"})",
       error(400, "La cantidad est\u00e1 fuera de rango (recibido '1000001')")},
      {R"({"id_ingrediente": 5, "clase": "entrada", "cantidad": "1"})",
       error(400, "El stock que quedar\u00eda se sale de lo que el sistema puede representar: la cantidad es "
                  "demasiado grande para el stock que ya hay")},
      {"[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
  };
  for (const auto& c : casos) EXPECT_EQ(mover(c.cuerpo), c.esperado) << c.cuerpo;
  // The body is valid and the same request from the admin would be carried out, so only the role
  // can be the cause of the 403.
  EXPECT_EQ(mover(R"({"id_ingrediente": 1, "clase": "merma", "cantidad": "1"})", &gerencia),
            error(403, "requiere rol: admin"));
  EXPECT_EQ(escrito(), intacto);
}

TEST_F(MovimientoManual, LaClaseDaElTipoYElSigno) {
  const Respondido hecho{200, "{\"ok\":true}"};
  // 0.25 kg is 250000 base units, negative for a loss, which leaves 750000 of the 1000000. A
  // manual movement carries no cost and no reference, hence the four NULLs.
  EXPECT_EQ(mover(R"({"id_ingrediente": 1, "clase": "merma", "cantidad": "0.25", "nota": "se cayó"})"), hecho);
  EXPECT_EQ(escrito(), "1:merma:-250000:NULL:NULL:NULL:NULL:'se cayó' / 750000 0 0 0 9223372036854775000");
  // Clears the list so that the next comparison holds four movements only. The stocks stay as they
  // are, so Harina continues from 750000.
  ASSERT_EQ(base.ejecutar("DELETE FROM movimientos_inventario"), "");
  // A loss beyond the stock is recorded whole; an archived ingredient
  // still takes movements; 0.001 g is one base unit.
  const std::string cuerpos[] = {
      R"({"id_ingrediente": 2, "clase": "entrada", "cantidad": "2", "nota": 5})",
      R"({"id_ingrediente": 1, "clase": "merma", "cantidad": "1", "nota": false})",
      R"({"id_ingrediente": 4, "clase": "entrada", "cantidad": 3, "nota": 0})",
      R"({"id_ingrediente": 3, "clase": "entrada", "cantidad": "0.001", "nota": ""})",
  };
  // The notes show what counts as one: the number 5 is kept as text, while false, 0 and empty text
  // are stored as NULL. A quantity may be a whole JSON number such as 3, though 0.25 was refused
  // above.
  for (const auto& c : cuerpos) EXPECT_EQ(mover(c), hecho) << c;
  // Harina ends at 750000 - 1000000 = -250000, since the stock may go below zero. Two unidades are
  // 2000 base units and 3 kg are 3000000.
  EXPECT_EQ(escrito(),
            "2:ajuste:2000:NULL:NULL:NULL:NULL:'5' | 1:merma:-1000000:NULL:NULL:NULL:NULL:NULL | "
            "4:ajuste:3000000:NULL:NULL:NULL:NULL:NULL | 3:ajuste:1:NULL:NULL:NULL:NULL:NULL / "
            "-250000 2000 1 3000000 9223372036854775000");
  // The note is cut to 200 characters, not bytes.
  EXPECT_EQ(mover(R"({"id_ingrediente": 2, "clase": "entrada", "cantidad": "1", "nota": ")" + std::string(125, 'x') +
                  [] {
                    // The note has 125 x and 125 ñ, 250 characters in 375 bytes. Cutting at 200
                    // characters leaves 75 ñ; cutting at 200 bytes would leave 37 and half of
                    // another.
                    std::string n;
                    for (int i = 0; i < 125; ++i) n += "ñ";
                    return n;
                  }() + "\"}"),
            hecho);
  // SQLite counts characters in length and substr, so this checks both the size and that the last
  // character is whole. The highest id is the movement just made.
  EXPECT_EQ(base.celda("SELECT length(nota) || ' ' || substr(nota, 200) FROM movimientos_inventario ORDER BY id DESC "
                       "LIMIT 1"),
            "200 ñ");
}

TEST_F(RutasInventario, RetirarYRestaurarIngrediente) {
  // Queso is part of a recipe and Sal of none, which is what separates archiving from deleting.
  // Each has an alias to show what becomes of it.
  ASSERT_EQ(base.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Pizza', 1);"
                          "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Queso', "
                          "'queso', 'kg'), (2, 'Sal', 'sal', 'g');"
                          "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (1, 1, 1, 1);"
                          "INSERT INTO alias_ingredientes (texto_normalizado, id_ingrediente) VALUES ('queso x', 1), "
                          "('sal gruesa', 2)"),
            "");
  constexpr std::string_view kRestaurar = "/api/admin/ingredientes/<int:id_ingrediente>/restaurar";
  auto retirar = [&](const std::string& id) { return pedir(api_archivar_ingrediente, admin, "DELETE", kIngrediente, {id}); };
  EXPECT_EQ(retirar("1"), (Respondido{200, "{\"archivado\":true,\"id\":1}"}));
  EXPECT_EQ(retirar("2"), (Respondido{200, "{\"borrado\":true,\"id\":2}"}));
  // The row went with the first call, so a second one finds nothing.
  EXPECT_EQ(retirar("2"), error(404, "Ese ingrediente no existe"));
  // Archiving keeps the aliases; deleting takes them.
  EXPECT_EQ(base.celda("SELECT group_concat(texto_normalizado) FROM alias_ingredientes"), "queso x");
  EXPECT_EQ(base.celda("SELECT activo FROM ingredientes WHERE id = 1"), "0");
  // Works because archiving only set activo to 0 and kept the row.
  const Respondido vuelta = pedir(api_restaurar_ingrediente, admin, "POST", kRestaurar, {"1"});
  EXPECT_EQ(vuelta.estado, 200);
  EXPECT_NE(vuelta.cuerpo.find("\"activo\":1,\"costo_promedio\":0.0,\"fecha_actualizacion\""), std::string::npos)
      << vuelta.cuerpo;
  // Sal was deleted and not archived, so there is nothing to restore.
  EXPECT_EQ(pedir(api_restaurar_ingrediente, admin, "POST", kRestaurar, {"2"}), error(404, "Ese ingrediente no existe"));
  // 9223372036854775808 is one above the largest 64-bit signed integer. Both handlers share the
  // same refusal, and pedir calls the handler it is given, so one path serves for the two.
  for (auto* h : {api_archivar_ingrediente, api_restaurar_ingrediente})
    EXPECT_EQ(pedir(h, admin, "POST", kRestaurar, {"9223372036854775808"}),
              error(400, "El identificador est\\u00e1 fuera de rango"));
  EXPECT_EQ(pedir(api_archivar_ingrediente, gerencia, "DELETE", kIngrediente, {"1"}), error(403, "requiere rol: admin"));
}

TEST_F(RutasInventario, CategoriasYAlias) {
  // The lower-case initial of almacén is deliberate, and so are the equal times of aliases 1 and
  // 3, which leave the id to decide their order. Queso is archived.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_ingredientes (id, nombre) VALUES (1, 'almacén'), (2, 'Lácteos'), "
                          "(3, 'Bebidas');"
                          "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, activo) VALUES (1, "
                          "'Queso', 'queso', 'kg', 0);"
                          "INSERT INTO alias_ingredientes (id, texto_normalizado, id_ingrediente, veces_confirmado, "
                          "fecha_actualizacion) VALUES (1, 'queso a', 1, 3, '2026-01-02 10:00:00'), (2, 'queso b', 1, 1, "
                          "'2026-01-01 10:00:00'), (3, 'queso c', 1, 1, '2026-01-02 10:00:00')"),
            "");
  // Byte order: upper-case initials first.
  EXPECT_EQ(pedir(api_listar_categorias_ingredientes, gerencia, "GET", "/api/admin/categorias-ingredientes"),
            (Respondido{200, "[{\"id\":3,\"nombre\":\"Bebidas\"},{\"id\":2,\"nombre\":\"L\\u00e1cteos\"},"
                             "{\"id\":1,\"nombre\":\"almac\\u00e9n\"}]"}));
  // The last confirmed first, the newest among equal times; an archived
  // ingredient's aliases too.
  auto fila = [](int id, const char* texto, int veces, const char* fecha) {
    // Replies write their keys in alphabetical order, so the expected text has to follow it
    // whatever order the handler adds them in.
    return "{\"fecha_actualizacion\":\"" + std::string(fecha) + "\",\"id\":" + std::to_string(id) +
           ",\"id_ingrediente\":1,\"nombre\":\"Queso\",\"texto_normalizado\":\"" + texto +
           "\",\"veces_confirmado\":" + std::to_string(veces) + "}";
  };
  // Alias 1 has three confirmations and still comes after 3: the time and then the id decide, not
  // the count.
  EXPECT_EQ(pedir(api_listar_alias, gerencia, "GET", "/api/admin/alias"),
            (Respondido{200, "{\"alias\":[" + fila(3, "queso c", 1, "2026-01-02 10:00:00") + "," +
                                 fila(1, "queso a", 3, "2026-01-02 10:00:00") + "," +
                                 fila(2, "queso b", 1, "2026-01-01 10:00:00") + "],\"total\":3}"}));
  constexpr std::string_view kAlias = "/api/admin/alias/<int:id_alias>";
  EXPECT_EQ(pedir(api_borrar_alias, admin, "DELETE", kAlias, {"1"}), (Respondido{200, "{\"borrado\":true,\"id\":1}"}));
  // Repeating the deletion answers 404, as no row is left to remove.
  EXPECT_EQ(pedir(api_borrar_alias, admin, "DELETE", kAlias, {"1"}), error(404, "ese alias no existe"));
  EXPECT_EQ(pedir(api_borrar_alias, admin, "DELETE", kAlias, {"99999999999999999999"}),
            error(400, "El identificador est\\u00e1 fuera de rango"));
  // Alias 2 exists, so a wrongly accepted request would delete it; the next check finds it still
  // there.
  EXPECT_EQ(pedir(api_borrar_alias, gerencia, "DELETE", kAlias, {"2"}), error(403, "requiere rol: admin"));
  EXPECT_EQ(base.celda("SELECT group_concat(id) FROM alias_ingredientes"), "2,3");
}

TEST_F(RutasInventario, StockBajoYReposicion) {
  // One base unit below a minimum of 0 is the smallest shortage there can be. In grams it is
  // 0.001.
  ASSERT_EQ(base.ejecutar("INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida, stock_base, "
                          "stock_minimo_base) VALUES (1, 'Sal', 'sal', 'g', -1, 0)"),
            "");
  EXPECT_EQ(pedir(api_stock_bajo, admin, "GET", "/api/stock-bajo"),
            (Respondido{200, "[{\"id\":1,\"nombre\":\"Sal\",\"stock_actual\":-0.001,\"stock_base\":-1,"
                             "\"stock_minimo\":0.0,\"stock_minimo_base\":0,\"unidad_medida\":\"g\"}]"}));
  const Respondido r = pedir(api_reposicion, admin, "GET", "/api/reposicion");
  EXPECT_EQ(r.estado, 200);
  // Only the opening is compared, because the value of "generado" comes from the system clock and
  // changes with each run.
  EXPECT_EQ(r.cuerpo.substr(0, 13), "{\"generado\":\"");
  // The shortage is 0 - (-1) = 1 base unit, 0.001 g. The row names no supplier, so it belongs in
  // the group without one and "proveedores" stays empty.
  EXPECT_NE(r.cuerpo.find("\"proveedores\":[],\"sin_proveedor\":[{\"faltante\":0.001,\"id_ingrediente\":1,"),
            std::string::npos)
      << r.cuerpo;
  EXPECT_EQ(pedir(api_stock_bajo, gerencia, "GET", "/api/stock-bajo"), error(403, "requiere rol: admin"));
  EXPECT_EQ(pedir(api_reposicion, gerencia, "GET", "/api/reposicion"), error(403, "requiere rol: admin"));
}

}  // namespace
}  // namespace nucleo::rutas
