/*
 * Runs the catalogue handlers against a test database and compares status and body with the exact
 * answer expected. Each test starts from the Catalogo fixture, which owns the database and an
 * admin's services; pedir sends a request through a handler, and base.celda and base.ejecutar read
 * or change the tables directly. Most tests run a table of refused bodies first, then check that
 * nothing was written, then try the accepted cases. Ids are predictable because every test begins
 * with no products, so the order of insertions inside a test matters.
 */
#include "nucleo/rutas/catalogo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "nucleo/entrada.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::json;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;


constexpr std::string_view kProductos = "/api/admin/productos";
// The placeholder is filled from the list of texts given to pedir. Because they are texts, a test
// can send ids that fit no 64-bit integer.
constexpr std::string_view kProducto = "/api/admin/productos/<int:id_producto>";

struct Catalogo : ::testing::Test {
  BaseDePrueba base;
  // Declared after base on purpose: members are built in order of declaration, and this one needs
  // the path of a database that already exists.
  ServiciosDePrueba admin{base.ruta(), "admin"};

  Respondido crear(const std::string& cuerpo) { return pedir(api_crear_producto, admin, "POST", kProductos, {}, cuerpo); }
  Respondido editar(int id, const std::string& cuerpo) {
    return pedir(api_editar_producto, admin, "PUT", kProducto, {std::to_string(id)}, cuerpo);
  }
  // A row of the product's columns, in the order given.
  std::string fila(int id, const std::string& columnas) {
    // columnas may be any SQL expression, so several columns can be joined into the one cell that
    // is compared.
    return base.celda("SELECT " + columnas + " FROM productos WHERE id = " + std::to_string(id));
  }
  // Gives a product one recipe line. It returns void because gtest's ASSERT macros leave the
  // function with a bare return; a failure therefore ends this helper, not the test that called
  // it.
  void con_receta(int id) {
    // OR IGNORE lets the helper run for several products in one test: ingredient 1 is inserted the
    // first time and reused after that.
    ASSERT_EQ(base.ejecutar("INSERT OR IGNORE INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) "
                            "VALUES (1, 'Carne', 'carne', 'kg'); "
                            "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES (" +
                            std::to_string(id) + ", 1, 200000, 1)"),
              "");
  }
  // An order line that names the product (its order is not needed here).
  void pedido(int id) {
    // Foreign keys are switched off in the same batch, so that the line can name order 1 although
    // no such order has been inserted.
    ASSERT_EQ(base.ejecutar("PRAGMA foreign_keys = OFF; INSERT INTO detalle_pedido (id_pedido, id_producto, "
                            "cantidad_base, vendido_por, precio_cobrado) VALUES (1, " +
                            std::to_string(id) + ", 1000, 'unidad', 38000)"),
              "");
  }
};

// Follows three creations: one with the required fields alone, a duplicate, and one with every
// optional field set.
TEST_F(Catalogo, CrearGuardaLoPedidoYDaElSiguienteOrden) {
  EXPECT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})"), (Respondido{201, R"({"id":1})"}));
  // quote() turns a NULL into the text NULL. Without it, a single NULL column would make the whole
  // joined expression NULL in SQLite and hide the other values.
  EXPECT_EQ(fila(1, "vendido_por || ' ' || orden || ' ' || activo || ' ' || visible_menu || ' ' || "
                    "quote(id_categoria) || ' ' || quote(se_prepara) || ' ' || quote(descripcion)"),
            "unidad 1 1 1 NULL NULL NULL");
  EXPECT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})"),
            error(400, "Ya existe el producto 'Milanesa'"));
  // A second product without category counts after the first; the first in
  // a category starts at 1 again.
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (nombre) VALUES ('Bebidas')"), "");
  // A price with a zero fraction is accepted and stored as the integer 5000, and a description of
  // blanks alone is stored as NULL.
  EXPECT_EQ(crear(R"({"nombre_plato": "Sopa", "precio_venta": 5000.0, "descripcion": "   "})").estado, 201);
  EXPECT_EQ(crear(R"({"nombre_plato": "Agua", "precio_venta": 8000, "id_categoria": 1, "vendido_por": "kg",
                      "se_prepara": false, "gravado": 1.0, "iva_porcentaje": 5, "codigo_interno": "  A-1 ",
                      "unidad_medida_set": 999, "descripcion": "  fría  "})")
                .estado,
            201);
  EXPECT_EQ(fila(2, "precio_venta || ' ' || orden || ' ' || quote(descripcion)"), "5000 2 NULL");
  // Read piece by piece, the expected text is orden 1, kg, se_prepara 0, gravado 1, iva 5, code
  // A-1, unit 999 and fría. It shows that false and 1.0 became integers and that the code and the
  // description were trimmed.
  EXPECT_EQ(fila(3, "orden || vendido_por || se_prepara || gravado || iva_porcentaje || codigo_interno || "
                    "unidad_medida_set || descripcion"),
            "1kg015A-1999fría");
}

// The next position is read under the write lock, so creations that race in
// one category still get one position each.
TEST_F(Catalogo, CreacionesALaVezNoRepitenOrden) {
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (nombre) VALUES ('Platos')"), "");
  std::vector<std::thread> hilos;
  // Atomic because the four threads add to it at once.
  std::atomic<int> creados = 0;
  for (int h = 0; h < 4; ++h)
    hilos.emplace_back([&, h] {
      // Each thread has its own services over the same database file, so the creations meet in the
      // database and not in a shared object.
      ServiciosDePrueba s(base.ruta(), "admin");
      for (int i = 0; i < 10; ++i) {
        // Names such as P0-0 and P3-9 never repeat, so the duplicate-name rule cannot refuse a
        // creation and lower the count.
        const std::string nombre = "P" + std::to_string(h) + "-" + std::to_string(i);
        auto r = pedir(api_crear_producto, s, "POST", kProductos, {},
                       R"({"precio_venta": 1, "id_categoria": 1, "nombre_plato": ")" + nombre + "\"}");
        if (r.estado == 201) ++creados;
      }
    });
  // The checks below run only after every thread has finished, when the count and the table no
  // longer change.
  for (auto& h : hilos) h.join();
  // Four threads with ten products each. A creation that failed because the database was busy
  // would show up here as a number below 40.
  EXPECT_EQ(creados, 40);
  // Forty different positions between 1 and 40 leave room for neither a repeat nor a gap.
  EXPECT_EQ(base.celda("SELECT COUNT(DISTINCT orden) || ' ' || MIN(orden) || ' ' || MAX(orden) FROM productos"),
            "40 1 40");
}

// Pairs each bad body with its exact message. Some cases have two faults, which fixes the order of
// the checks: the price 1.5 with unit "l" and se_prepara 1 is answered about se_prepara. Cases
// that expect 500 are those that no rule catches beforehand, such as a null name or a negative
// price.
TEST_F(Catalogo, CrearRechazaCadaCampoConSuMensajeYNoEscribe) {
  ASSERT_EQ(base.ejecutar("INSERT INTO categorias_productos (nombre) VALUES ('Platos')"), "");
  // The é takes two bytes in UTF-8, so d301 has 301 characters but 302 bytes. The message expected
  // for it says 301, which proves that the limit counts characters.
  const std::string d300(300, 'a'), d301 = std::string(300, 'a') + "é";
  // Each case is the raw JSON sent and the whole answer expected. The id 18446744073709551616 is 2
  // to the power 64, too large even for an unsigned 64-bit integer, and must come back as a 400,
  // not wrapped round to a small id.
  const struct {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {R"({"precio_venta": 5000})", error(400, "nombre_plato y precio_venta son obligatorios")},
      {R"({"nombre_plato": "X"})", error(400, "nombre_plato y precio_venta son obligatorios")},
      {R"({"nombre_plato": "X", "precio_venta": "5000"})",
       error(400, "El precio de venta tiene que ser un número (recibido '5000')")},
      {R"({"nombre_plato": "X", "precio_venta": 5000.5})",
       error(400, "El precio de venta (5000.5) tiene decimales: los guaraníes se escriben sin decimales")},
      {R"({"nombre_plato": "X", "precio_venta": 1e300})", error(400, "El precio de venta es demasiado grande para guardarse")},
      // No sign check: the table's CHECK refuses it.
      {R"({"nombre_plato": "X", "precio_venta": -1})", {500, "<500>"}},
      {R"({"nombre_plato": null, "precio_venta": 1})", {500, "<500>"}},
      {R"({"nombre_plato": "X", "precio_venta": 1, "vendido_por": null})",
       error(400, "vendido_por debe ser 'unidad' o 'kg'")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "vendido_por": "Kg"})",
       error(400, "vendido_por debe ser 'unidad' o 'kg'")},
      // The boolean is read first, then the sale unit, then the price.
      {R"({"nombre_plato": "X", "precio_venta": 1.5, "vendido_por": "l", "se_prepara": 1})",
       error(400, "«Se prepara» tiene que ser true o false (recibido 1)")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "gravado": true})",
       error(400, "La afectación IVA tiene que ser 1 (gravado) o 0 (exento), recibido True")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "gravado": "1"})",
       error(400, "La afectación IVA tiene que ser 1 (gravado) o 0 (exento), recibido '1'")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "iva_porcentaje": 10.0})",
       error(400, "La tasa de IVA tiene que ser un número entero (recibido 10.0)")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "iva_porcentaje": 7})",
       error(400, "La tasa de IVA tiene que ser una de (0, 5, 10) (recibido 7)")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "unidad_medida_set": -3})",
       error(400, "La unidad de medida SET tiene que ser un código positivo (recibido -3)")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "codigo_interno": 12})",
       error(400, "El campo 'codigo_interno' tiene que ser texto (recibido 12)")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "id_categoria": 999})", error(400, "La categoría 999 no existe")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "id_categoria": "1"})", error(400, "La categoría '1' no existe")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "id_categoria": 18446744073709551616})",
       error(400, "El identificador está fuera de rango")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "descripcion": 3})", error(400, "La descripción tiene que ser texto")},
      {R"({"nombre_plato": "X", "precio_venta": 1, "descripcion": ")" + d301 + R"("})",
       error(400, "La descripción no puede pasar de 300 caracteres (tiene 301). Acortala: es lo que el comensal lee "
                  "en el menú")},
      {R"({"nombre_plato": ["X"], "precio_venta": 1})", {500, "<500>"}},
  };
  // The body is printed with a failure, since the line number is the same for every case.
  for (const auto& c : casos) EXPECT_EQ(crear(c.cuerpo), c.esperado) << c.cuerpo;
  // One count after all the cases is enough: had any of them written a row, it would not be zero.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM productos"), "0");
  // The other side of the limit: exactly 300 characters are accepted, so the refusal above starts
  // at 301.
  EXPECT_EQ(crear(R"({"nombre_plato": "X", "precio_venta": 1, "descripcion": ")" + d300 + R"("})").estado, 201);
}

// Every refused edit is aimed at product 1, which is then shown to be unchanged; after that come
// the accepted edits, each starting from what the one before it left.
TEST_F(Catalogo, EditarValidaAntesDeEscribirYDevuelveLaFila) {
  ASSERT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})").estado, 201);
  ASSERT_EQ(crear(R"({"nombre_plato": "Sopa", "precio_venta": 9000})").estado, 201);
  // Takes id 2, since the base already has a station 1. Being inactive, it serves the case that
  // must be refused as archived, while station 1 is used for the accepted edit.
  ASSERT_EQ(base.ejecutar("INSERT INTO estaciones (nombre_interno, activo) VALUES ('Barra', 0)"), "");
  // The second case repeats a key and adds a bad price. The answer names orden once and says
  // nothing of the price, so unknown fields are refused before any value is looked at. The last
  // cases pass the value checks and are stopped by what the tables already hold.
  const struct {
    std::string cuerpo;
    Respondido esperado;
  } casos[] = {
      {"{}", error(400, "Nada para actualizar")},
      {R"({"orden": 1, "precio": 2, "orden": 3, "precio_venta": "x"})",
       error(400, "Campos no permitidos: ['orden', 'precio']")},
      {R"({"gravado": true})", error(400, "La afectación IVA tiene que ser 1 (gravado) o 0 (exento), recibido True")},
      {R"({"precio_venta": -1})", error(400, "precio_venta no puede ser negativo")},
      {R"({"precio_venta": 1.5})",
       error(400, "El precio de venta (1.5) tiene decimales: los guaraníes se escriben sin decimales")},
      {R"({"se_prepara": null})", error(400, "«Se prepara» tiene que ser true o false (recibido None)")},
      {R"({"id_estacion": "1"})", error(400, "La estación tiene que ser un número entero (recibido '1')")},
      {R"({"id_estacion": 9})", error(400, "Estación 9 no existe")},
      {R"({"id_estacion": 2})", error(400, "La estación «Barra» está archivada: restaurala antes de asignarle platos")},
      {R"({"id_producto": 1})", {500, "<500>"}},
      // A taken name is told as creating one tells it; the table refuses a
      // category that does not exist itself.
      {R"({"nombre_plato": "Sopa"})", error(400, "Ya existe el producto 'Sopa'")},
      {R"({"nombre_plato": "Sopa", "precio_venta": 1})", error(400, "Ya existe el producto 'Sopa'")},
      {R"({"id_categoria": 5})", {500, "<500>"}},
  };
  // Sopa exists as product 2, which is why renaming product 1 to it counts as a taken name.
  for (const auto& c : casos) EXPECT_EQ(editar(1, c.cuerpo), c.esperado) << c.cuerpo;
  // Covers the fields that the cases tried to change: name, price and station are still those of
  // the creation.
  EXPECT_EQ(fila(1, "nombre_plato || precio_venta || quote(id_estacion)"), "Milanesa38000NULL");
  EXPECT_EQ(editar(99, R"({"precio_venta": 1})"), error(400, "Producto 99 no existe"));
  EXPECT_EQ(editar(1, R"({"precio_venta": 1})").estado, 200);
  // The route accepts any run of digits, so an id that is too large reaches the handler and is
  // refused there with a 400.
  EXPECT_EQ(pedir(api_editar_producto, admin, "PUT", kProducto, {"18446744073709551616"}, R"({"precio_venta": 1})"),
            error(400, "El identificador está fuera de rango"));

  // The answer is the full row after the update, not just the fields sent. 40000.0 comes back as
  // 40000, the description has lost its outer spaces and false is stored as 0; columns that were
  // not sent keep their defaults.
  EXPECT_EQ(editar(1, R"({"precio_venta": 40000.0, "id_estacion": 1, "descripcion": "  Con papas ", "se_prepara": false})"),
            (Respondido{200, json(R"({"id": 1, "nombre_plato": "Milanesa", "id_categoria": null, "precio_venta": 40000,
                "activo": 1, "iva_porcentaje": 10, "gravado": 1, "unidad_medida_set": null, "descripcion_legal": null,
                "codigo_interno": null, "vendido_por": "unidad", "imagen_url": null, "descripcion": "Con papas",
                "id_estacion": 1, "orden": 1, "visible_menu": 1, "se_prepara": 0})")}));
  // In an edit, null clears these two columns, while leaving the key out would keep them.
  EXPECT_EQ(editar(1, R"({"descripcion": null, "id_estacion": null})").estado, 200);
  EXPECT_EQ(fila(1, "quote(descripcion) || quote(id_estacion)"), "NULLNULL");

  // A recipe is written per unit of the product: its sale unit stays.
  con_receta(1);
  EXPECT_EQ(editar(1, R"({"vendido_por": "kg"})"),
            error(400, "No se puede cambiar cómo se vende 'Milanesa' de 'unidad' a 'kg': su receta está escrita por 1 "
                       "unidad. Creá un producto nuevo con la otra forma de venta."));
  // Sending the unit that the product already has is no change, so the recipe does not block it.
  EXPECT_EQ(editar(1, R"({"vendido_por": "unidad"})").estado, 200);
  // Product 2 has no recipe, so its unit may still change. That shows the refusal above came from
  // the recipe and not from the field.
  EXPECT_EQ(editar(2, R"({"vendido_por": "kg"})").estado, 200);
}

// Covers the routes that can make a product active again: the restore, the reactivation and the
// plain edit. All of them must ask for a recipe.
TEST_F(Catalogo, VolverAVenderPideReceta) {
  ASSERT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})").estado, 201);
  // No WHERE is needed, as there is a single product.
  ASSERT_EQ(base.ejecutar("UPDATE productos SET activo = 0"), "");
  const Respondido sin_receta =
      error(400, "El producto 'Milanesa' no tiene receta cargada — no se puede vender (el sistema no podría calcular "
                 "su costo). Cargá al menos un ingrediente.");
  const std::string restaurar = "/api/admin/productos/<int:id_producto>/restaurar";
  const std::string reactivar = "/api/cajero/productos/<int:id_producto>/reactivar";
  EXPECT_EQ(pedir(api_restaurar_producto, admin, "POST", restaurar, {"1"}), sin_receta);
  // Three ways of writing "active": a boolean, a text and a number with a fraction part. Each must
  // meet the recipe rule, so that no spelling slips past it.
  for (const char* activo : {R"({"activo": true})", R"({"activo": "1"})", R"({"activo": 1.0})"})
    EXPECT_EQ(editar(1, activo), sin_receta) << activo;
  // The refusals above must also have left the row alone, or the reactivation below would prove
  // nothing.
  EXPECT_EQ(fila(1, "activo"), "0");
  con_receta(1);
  EXPECT_EQ(pedir(api_reactivar_producto_agotado, admin, "POST", reactivar, {"1"}).estado, 200);
  EXPECT_EQ(fila(1, "activo"), "1");
  // Restoring a product that is already active is accepted, so a repeated request does no harm.
  EXPECT_EQ(pedir(api_restaurar_producto, admin, "POST", restaurar, {"1"}).estado, 200);
  EXPECT_EQ(pedir(api_restaurar_producto, admin, "POST", restaurar, {"999999"}), error(400, "Producto 999999 no existe"));

  // Gerencia may use the restore route but is not in the list of this one, and the message names
  // the roles that are.
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  EXPECT_EQ(pedir(api_reactivar_producto_agotado, gerencia, "POST", reactivar, {"1"}),
            error(403, "requiere rol: cajero, admin"));
}

// Both products get a channel price and a recipe, but only Milanesa gets an order line. So the
// order line alone decides between archiving and deleting; prices and recipes do not hold a
// product back.
TEST_F(Catalogo, RetirarBorraLoQueNadieNombraYArchivaLoDemas) {
  ASSERT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})").estado, 201);
  ASSERT_EQ(crear(R"({"nombre_plato": "Sopa", "precio_venta": 9000})").estado, 201);
  // The new channel gets id 2 because the base starts with channel 1. The price rows give the
  // product, the channel and the price, in that order.
  ASSERT_EQ(base.ejecutar("INSERT INTO canales_venta (nombre) VALUES ('Delivery'); "
                          "INSERT INTO precios_canal VALUES (1, 2, 40000), (2, 2, 10000)"),
            "");
  con_receta(1);
  con_receta(2);
  pedido(1);
  const std::string retirar(kProducto);
  EXPECT_EQ(pedir(api_archivar_producto, admin, "DELETE", retirar, {"1"}),
            (Respondido{200, R"({"archivado":true,"id":1})"}));
  // Archiving a second time gives the same answer, not a 404, because the row is still there.
  EXPECT_EQ(pedir(api_archivar_producto, admin, "DELETE", retirar, {"1"}),
            (Respondido{200, R"({"archivado":true,"id":1})"}));
  // An archived product keeps what it has.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM precios_canal WHERE id_producto = 1"), "1");
  // The answer says borrado instead of archivado: this row is gone.
  EXPECT_EQ(pedir(api_archivar_producto, admin, "DELETE", retirar, {"2"}), (Respondido{200, R"({"borrado":true,"id":2})"}));
  // The deletion must take the product's own rows along, or prices and recipe lines would be left
  // naming a product that no longer exists.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM precios_canal WHERE id_producto = 2"), "0");
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM recetas WHERE id_producto = 2"), "0");
  // Now that the row is gone, the same request finds nothing and gives the 404 text of the
  // handler.
  EXPECT_EQ(pedir(api_archivar_producto, admin, "DELETE", retirar, {"2"}), error(404, "Ese producto no existe"));
  // One more than 9223372036854775807, the largest signed 64-bit integer: the smallest id that the
  // range check has to refuse.
  EXPECT_EQ(pedir(api_archivar_producto, admin, "DELETE", retirar, {"9223372036854775808"}),
            error(400, "El identificador está fuera de rango"));

  // The list for administration keeps archived products, so Milanesa appears with activo 0 and its
  // one recipe line still counted.
  auto lista = pedir(api_listar_productos, admin, "GET", kProductos);
  EXPECT_EQ(lista.estado, 200);
  EXPECT_NE(lista.cuerpo.find(R"("activo":0)"), std::string::npos) << lista.cuerpo;
  EXPECT_NE(lista.cuerpo.find(R"("lineas_receta":1)"), std::string::npos) << lista.cuerpo;
}

// Checks every field of the listing with three products that differ in photo and thumbnail:
// Naranja has no stored photo, Pomelo has a photo with a thumbnail made from it, and Arroz has a
// thumbnail made from an earlier photo.
TEST_F(Catalogo, ListadoConCategoriasEstacionFotoYMiniatura) {
  EXPECT_EQ(pedir(api_listar_productos, admin, "GET", kProductos), (Respondido{200, "[]"}));
  // What matters is version_foto. Pomelo's thumbnail names abcd, the version of its photo, and so
  // it counts. Arroz's names v1 while the photo is at v2, so it must be reported as having none.
  ASSERT_EQ(base.ejecutar(R"(
      INSERT INTO categorias_productos (id, nombre, id_padre) VALUES (1, 'Bebidas', NULL), (2, 'Jugos', 1);
      UPDATE estaciones SET nombre_interno = 'Barra' WHERE id = 1;
      INSERT INTO productos (id, nombre_plato, precio_venta, id_categoria, id_estacion, se_prepara, imagen_url)
        VALUES (1, 'Naranja', 9000, 2, 1, 0, 'http://x/n.png'), (2, 'Pomelo', 9000, 2, NULL, NULL, NULL),
               (3, 'Arroz', 5000, NULL, NULL, 1, 'http://x/a.png');
      INSERT INTO fotos_producto (id_producto, webp, ancho, alto, bytes, version) VALUES
        (2, x'00', 640, 480, 1, 'abcd'), (3, x'00', 10, 20, 1, 'v2');
      INSERT INTO miniaturas_producto (id_producto, webp, ancho, alto, bytes, version, version_foto) VALUES
        (2, x'00', 64, 48, 1, 'm1', 'abcd'), (3, x'00', 1, 2, 1, 'm0', 'v1');)"),
            "");
  // Photos written by hand are seen once the pools are emptied, as after a
  // restore: the list above left the file's photos in memory.
  vaciar_conexiones(base.ruta());
  // Arroz comes first because it has no category, then the two in Jugos by name. A stored photo
  // takes the place of imagen_url, and its version goes into the address, so a new photo gets a
  // new address. va_a_cocina is false only for se_prepara 0; null counts as true.
  const std::string esperado = json(R"([
    {"id": 3, "nombre_plato": "Arroz", "precio_venta": 5000, "activo": 1, "visible_menu": 1, "vendido_por": "unidad",
     "imagen_url": "/api/productos/3/foto?v=v2", "descripcion": null, "foto_version": "v2", "foto_ancho": 10,
     "foto_alto": 20, "gravado": 1, "iva_porcentaje": 10, "codigo_interno": null, "unidad_medida_set": null,
     "id_categoria": null, "categoria": null, "categoria_padre": null, "id_estacion": null, "estacion": null,
     "se_prepara": 1, "va_a_cocina": true, "lineas_receta": 0, "tiene_foto": true, "tiene_miniatura": false,
     "imagen_mini_url": null},
    {"id": 1, "nombre_plato": "Naranja", "precio_venta": 9000, "activo": 1, "visible_menu": 1, "vendido_por": "unidad",
     "imagen_url": "http://x/n.png", "descripcion": null, "foto_version": null, "foto_ancho": null,
     "foto_alto": null, "gravado": 1, "iva_porcentaje": 10, "codigo_interno": null, "unidad_medida_set": null,
     "id_categoria": 2, "categoria": "Jugos", "categoria_padre": "Bebidas", "id_estacion": 1, "estacion": "Barra",
     "se_prepara": 0, "va_a_cocina": false, "lineas_receta": 0, "tiene_foto": false, "tiene_miniatura": false,
     "imagen_mini_url": null},
    {"id": 2, "nombre_plato": "Pomelo", "precio_venta": 9000, "activo": 1, "visible_menu": 1, "vendido_por": "unidad",
     "imagen_url": "/api/productos/2/foto?v=abcd", "descripcion": null, "foto_version": "abcd", "foto_ancho": 640,
     "foto_alto": 480, "gravado": 1, "iva_porcentaje": 10, "codigo_interno": null, "unidad_medida_set": null,
     "id_categoria": 2, "categoria": "Jugos", "categoria_padre": "Bebidas", "id_estacion": null, "estacion": null,
     "se_prepara": null, "va_a_cocina": true, "lineas_receta": 0, "tiene_foto": true, "tiene_miniatura": true,
     "imagen_mini_url": "/api/productos/2/foto/mini?v=m1"}])");
  EXPECT_EQ(pedir(api_listar_productos, admin, "GET", kProductos), (Respondido{200, esperado}));
  // The tax units are those that the base brings from the start; the test inserts none.
  EXPECT_EQ(pedir(api_listar_unidades_set, admin, "GET", "/api/admin/unidades-set"),
            (Respondido{200, json(R"([{"codigo": 77, "representante": "UNI", "descripcion": "Unidad"},
                                      {"codigo": 83, "representante": "kg", "descripcion": "Kilogramos"}])")}));
}

TEST_F(Catalogo, VisibleSoloConBooleano) {
  ASSERT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})").estado, 201);
  // The product is made inactive first, to show that visibility can be changed on an archived
  // product and that doing so does not bring it back.
  ASSERT_EQ(base.ejecutar("UPDATE productos SET activo = 0"), "");
  const std::string ruta = "/api/admin/productos/<int:id_producto>/visible";
  EXPECT_EQ(pedir(api_visible_producto, admin, "PUT", ruta, {"1"}, R"({"visible": 1})"),
            error(400, "visible tiene que ser true o false (recibido 1)"));
  // A missing key is reported as None, the same as a null would be, so the message does not say
  // which of the two it was.
  EXPECT_EQ(pedir(api_visible_producto, admin, "PUT", ruta, {"1"}, "{}"),
            error(400, "visible tiene que ser true o false (recibido None)"));
  EXPECT_EQ(pedir(api_visible_producto, admin, "PUT", ruta, {"2"}, R"({"visible": true})"),
            error(404, "Ese producto no existe"));
  EXPECT_EQ(pedir(api_visible_producto, admin, "PUT", ruta, {"1"}, R"({"visible": false})"),
            (Respondido{200, R"({"id":1,"visible":false})"}));
  // Two zeros: visible_menu has just been cleared, and activo is still the 0 written above.
  EXPECT_EQ(fila(1, "visible_menu || activo"), "00");
}

TEST_F(Catalogo, OrdenDeProductosDeUnaCategoria) {
  // Positions 1, 2 and 5 leave a gap on purpose, so the test can see whether unnamed products are
  // renumbered. Product 4 belongs to the other category and serves the refusal of foreign ids.
  ASSERT_EQ(base.ejecutar(R"(
      INSERT INTO categorias_productos (id, nombre) VALUES (1, 'A'), (2, 'B');
      INSERT INTO productos (id, nombre_plato, precio_venta, id_categoria, orden) VALUES
        (3, 'tres', 1, 1, 1), (7, 'siete', 1, 1, 2), (9, 'nueve', 1, 1, 5), (4, 'otra', 1, 2, 1);)"),
            "");
  const std::string ruta = "/api/admin/productos/orden";
  auto ordenar = [&](const std::string& cuerpo) {
    return pedir(api_fijar_orden_productos, admin, "PUT", ruta, {}, cuerpo);
  };
  // The ids are compared after conversion, so 7 and the text "7" count as repeated. A list that
  // contains one bad id is refused as a whole.
  const struct {
    std::string cuerpo;
    Respondido esperado;
  } rechazos[] = {
      {R"({"ids": [7]})", error(400, "Falta id_categoria")},
      {R"({"id_categoria": "uno", "ids": [7]})", error(400, "invalid literal for int() with base 10: 'uno'")},
      {R"({"id_categoria": 1, "ids": [7, "7"]})", error(400, "Hay productos repetidos")},
      {R"({"id_categoria": 1, "ids": 5})", {500, "<500>"}},
      {R"({"id_categoria": 99, "ids": [7]})", error(400, "Categoría 99 no existe")},
      {R"({"id_categoria": 1, "ids": [7, 4]})", error(400, "Algún producto no existe o no pertenece a esa categoría")},
      {R"({"id_categoria": 1, "ids": [7, 18446744073709551616]})", error(400, "El identificador está fuera de rango")},
  };
  for (const auto& c : rechazos) EXPECT_EQ(ordenar(c.cuerpo), c.esperado) << c.cuerpo;
  const std::string antes = json(R"([{"id": 3, "nombre_plato": "tres", "orden": 1},
      {"id": 7, "nombre_plato": "siete", "orden": 2}, {"id": 9, "nombre_plato": "nueve", "orden": 5}])");
  // An empty list is valid and changes nothing. Its answer also proves that none of the refused
  // lists moved a product.
  EXPECT_EQ(ordenar(R"({"id_categoria": 1, "ids": []})"), (Respondido{200, antes}));
  // The positions follow the list: 7 gets 1 and 3 gets 2. Product 9 was not named and keeps its 5,
  // so it comes last. The category sent as text is converted.
  EXPECT_EQ(ordenar(R"({"id_categoria": "1", "ids": [7, 3]})"),
            (Respondido{200, json(R"([{"id": 7, "nombre_plato": "siete", "orden": 1},
                {"id": 3, "nombre_plato": "tres", "orden": 2}, {"id": 9, "nombre_plato": "nueve", "orden": 5}])")}));
}

// Creates two top-level categories and two subtypes of the second, then checks the refusals, the
// listing and the reordering. The ids 1 to 4 that everything below uses come from these four
// creations.
TEST_F(Catalogo, CategoriasDeDosNiveles) {
  const std::string ruta = "/api/admin/categorias-productos";
  auto crear_cat = [&](const std::string& cuerpo) {
    return pedir(api_crear_categoria_producto, admin, "POST", ruta, {}, cuerpo);
  };
  EXPECT_EQ(crear_cat(R"({"nombre": " A "})"), (Respondido{201, R"({"id":1})"}));
  EXPECT_EQ(crear_cat(R"({"nombre": "B"})"), (Respondido{201, R"({"id":2})"}));
  EXPECT_EQ(crear_cat(R"({"nombre": "B2", "id_padre": 2})"), (Respondido{201, R"({"id":3})"}));
  // The parent may come as text, here "2", and is converted to the id.
  EXPECT_EQ(crear_cat(R"({"nombre": "B1", "id_padre": "2"})"), (Respondido{201, R"({"id":4})"}));
  // Category 3 is itself a subtype of 2, so using it as a parent would make a third level. The
  // repeated name has no message of its own and ends in a 500, unlike a repeated product name.
  const struct {
    std::string cuerpo;
    Respondido esperado;
  } rechazos[] = {
      {"{}", error(400, "Falta el nombre de la categoría")},
      {R"({"nombre": null})", error(400, "Falta el nombre de la categoría")},
      {R"({"nombre": 5})", {500, "<500>"}},
      {R"({"nombre": "B"})", {500, "<500>"}},
      {R"({"nombre": "X", "id_padre": 999})", error(400, "Categoría padre 999 no existe")},
      {R"({"nombre": "X", "id_padre": "abc"})", error(400, "Categoría padre abc no existe")},
      {R"({"nombre": "X", "id_padre": 3})", error(400, "Máximo dos niveles: el padre elegido ya es un subtipo")},
      {R"({"nombre": "X", "id_padre": [1]})", {500, "<500>"}},
      {R"({"nombre": "X", "id_padre": 18446744073709551616})", error(400, "El identificador está fuera de rango")},
  };
  for (const auto& c : rechazos) EXPECT_EQ(crear_cat(c.cuerpo), c.esperado) << c.cuerpo;
  // Positions are counted for each parent: A and B are 1 and 2 at the top, and B2 and B1 start
  // again at 1 under B. The name A has lost the spaces it was sent with.
  const std::string listado = json(R"([
      {"id": 1, "nombre": "A", "id_padre": null, "orden": 1, "padre": null},
      {"id": 2, "nombre": "B", "id_padre": null, "orden": 2, "padre": null},
      {"id": 3, "nombre": "B2", "id_padre": 2, "orden": 1, "padre": "B"},
      {"id": 4, "nombre": "B1", "id_padre": 2, "orden": 2, "padre": "B"}])");
  EXPECT_EQ(pedir(api_listar_categorias_productos, admin, "GET", ruta), (Respondido{200, listado}));

  auto ordenar = [&](const std::string& cuerpo) {
    return pedir(api_fijar_orden_categorias, admin, "PUT", "/api/admin/categorias-productos/orden", {}, cuerpo);
  };
  EXPECT_EQ(ordenar(R"({"ids": [3, 3]})"), error(400, "Hay categorías repetidas"));
  // Category 1 is at the top and 3 lies under 2. They have no common sequence of positions, so no
  // order between them could be stored.
  EXPECT_EQ(ordenar(R"({"ids": [1, 3]})"),
            error(400, "Todas las categorías a reordenar tienen que ser hermanas (mismo padre)"));
  EXPECT_EQ(ordenar(R"({"ids": [1, 9]})"), error(400, "Alguna categoría no existe"));
  // Without ids nothing is moved and the current list is returned, which also shows that the
  // refusals above changed nothing.
  EXPECT_EQ(ordenar("{}"), (Respondido{200, listado}));
  // B before A, each followed by its own subtypes.
  EXPECT_EQ(ordenar(R"({"ids": ["2", 1]})"),
            (Respondido{200, json(R"([
      {"id": 2, "nombre": "B", "id_padre": null, "orden": 1, "padre": null},
      {"id": 3, "nombre": "B2", "id_padre": 2, "orden": 1, "padre": "B"},
      {"id": 4, "nombre": "B1", "id_padre": 2, "orden": 2, "padre": "B"},
      {"id": 1, "nombre": "A", "id_padre": null, "orden": 2, "padre": null}])")}));
}

// Walks one set of channels through creation, editing and ordering. The later steps depend on the
// earlier ones: channels 2, 3 and 4 must come from the accepted creations, in that order.
TEST_F(Catalogo, CanalesAltaEdicionYOrden) {
  const std::string ruta = "/api/admin/canales";
  // The fixed channel is already in the base, with id 1 and position 0. It is kept as text because
  // the same object is expected again after an edit that changes nothing.
  const std::string salon = R"({"activo": 1, "fijo": 1, "id": 1, "nombre": "Salón", "orden": 0})";
  EXPECT_EQ(pedir(api_admin_canales, admin, "GET", ruta),
            (Respondido{200, json(R"({"canales": [)" + salon +
                                  R"(], "sugerencias": ["Instagram", "WhatsApp", "PedidosYa", "Teléfono"]})")}));
  auto crear_canal = [&](const std::string& cuerpo) {
    return pedir(api_admin_crear_canal, admin, "POST", ruta, {}, cuerpo);
  };
  // The name is trimmed and its inner run of spaces reduced to one before it is stored. The first
  // channel added gets position 1, after the fixed one.
  EXPECT_EQ(crear_canal(R"({"nombre": "  Delivery   propio "})"),
            (Respondido{201, json(R"({"id": 2, "nombre": "Delivery propio", "activo": 1, "orden": 1, "fijo": 0})")}));
  // Five words of seven letters and four spaces make 39. With one x it reaches 40 and is accepted;
  // with two it has 41 and is refused. Since ñ and í take two bytes each, the accepted name is
  // longer than 40 bytes: the limit counts characters.
  const std::string cuarenta = "ñandutí ñandutí ñandutí ñandutí ñandutí";  // 39 letters
  const struct {
    std::string cuerpo;
    Respondido esperado;
  } rechazos[] = {
      {R"({"nombre": "delivery propio"})", error(400, "Ya hay un canal llamado «delivery propio». Poné otro nombre.")},
      {R"({"nombre": "SALÓN"})", {201, ""}},  // NOCASE folds ASCII only: a new channel
      {R"({"nombre": "salón"})", error(400, "Ya hay un canal llamado «salón». Poné otro nombre.")},
      {R"({"nombre": "   "})", error(400, "El canal necesita un nombre")},
      {R"({"nombre": 12})", error(400, "El nombre del canal tiene que ser texto (recibido 12)")},
      {"{}", error(400, "El nombre del canal tiene que ser texto (recibido None)")},
      {R"({"nombre": ")" + cuarenta + R"(xx"})", error(400, "El nombre del canal es muy largo (hasta 40 letras)")},
  };
  for (const auto& c : rechazos) {
    auto r = crear_canal(c.cuerpo);
    // The accepted case gives no expected body, so its status alone is compared. It must succeed,
    // because it creates channel 3.
    if (c.esperado.estado == 201) EXPECT_EQ(r.estado, 201) << c.cuerpo << r;
    else EXPECT_EQ(r, c.esperado) << c.cuerpo;
  }
  // Becomes channel 4, the last one that the ordering below has to name.
  EXPECT_EQ(crear_canal(R"({"nombre": ")" + cuarenta + R"(x"})").estado, 201);

  const std::string editar_ruta = "/api/admin/canales/<int:id_canal>";
  auto editar_canal = [&](const std::string& id, const std::string& cuerpo) {
    return pedir(api_admin_editar_canal, admin, "PUT", editar_ruta, {id}, cuerpo);
  };
  EXPECT_EQ(editar_canal("1", R"({"activo": false})"),
            error(400, "«Salón» es el canal de las mesas y del QR: no se desactiva"));
  // Saying that the fixed channel is active is allowed, as it already is; only switching it off is
  // refused.
  EXPECT_EQ(editar_canal("1", R"({"activo": true})"), (Respondido{200, json(salon)}));
  EXPECT_EQ(editar_canal("2", "{}"), error(400, "Nada para cambiar"));
  // Null means "not given" for both fields, so this body is the same as an empty one.
  EXPECT_EQ(editar_canal("2", R"({"nombre": null, "activo": null})"), error(400, "Nada para cambiar"));
  // Numbers equal to 0 or 1 pass as a boolean, as 0.0 does further down, but 2 and the text "1" do
  // not.
  EXPECT_EQ(editar_canal("2", R"({"activo": 2})"), error(400, "`activo` tiene que ser verdadero o falso (recibido 2)"));
  EXPECT_EQ(editar_canal("2", R"({"activo": "1"})"),
            error(400, "`activo` tiene que ser verdadero o falso (recibido '1')"));
  EXPECT_EQ(editar_canal("99", R"({"activo": 0})"), error(400, "El canal 99 no existe"));
  // The channel edit quotes the id it received, unlike the product routes, whose range error is a
  // general text.
  EXPECT_EQ(editar_canal("18446744073709551616", R"({"activo": 0})"),
            error(400, "El canal está fuera de rango (recibido 18446744073709551616)"));
  // Trimming, joining spaces and ignoring ASCII case make this name equal to that of channel 2.
  // The message still quotes the name exactly as it was sent.
  EXPECT_EQ(editar_canal("3", R"({"nombre": " delivery  PROPIO"})"),
            error(400, "Ya hay un canal llamado « delivery  PROPIO». Poné otro nombre."));
  EXPECT_EQ(editar_canal("2", R"({"nombre": "Delivery", "activo": 0.0})"),
            (Respondido{200, json(R"({"id": 2, "nombre": "Delivery", "activo": 0, "orden": 1, "fijo": 0})")}));

  // Channels 2 (inactive), 3 and 4.
  EXPECT_EQ(pedir(api_canales, admin, "GET", "/api/canales").cuerpo.find("Delivery"), std::string::npos);
  auto ordenar = [&](const std::string& cuerpo) {
    return pedir(api_admin_ordenar_canales, admin, "POST", "/api/admin/canales/orden", {}, cuerpo);
  };
  // The list must hold 2, 3 and 4 once each, the inactive channel included. The five bodies leave
  // one out, name the fixed channel, repeat one at either end, and replace one with an unknown id.
  const Respondido todos = error(400, "El orden tiene que nombrar a todos los canales una vez (sin «Salón», que va primero)");
  for (const char* cuerpo : {R"({"ids": [2, 3]})", R"({"ids": [1, 2, 3, 4]})", R"({"ids": [2, 2, 3, 4]})",
                             R"({"ids": [2, 3, 5]})", R"({"ids": [2, 3, 4, 4]})"})
    EXPECT_EQ(ordenar(cuerpo), todos) << cuerpo;
  EXPECT_EQ(ordenar(R"({"ids": "2,3,4"})"), error(400, "El orden es la lista de canales"));
  // A whole number written with a fraction is refused as an id here, even though a price such as
  // 5000.0 is accepted when a product is created.
  EXPECT_EQ(ordenar(R"({"ids": [2, 3.0, 4]})"), error(400, "El canal tiene que ser un número entero (recibido 3.0)"));
  // The positions follow the list: 4 gets 1, 2 gets 2 and 3 gets 3, while the fixed channel stays
  // at 0.
  auto r = ordenar(R"({"ids": [4, 2, 3]})");
  EXPECT_EQ(r.estado, 200);
  // The inner query sorts the rows so that group_concat joins them in the order in which the
  // channels are shown.
  EXPECT_EQ(base.celda("SELECT group_concat(id || ':' || orden, ' ') FROM "
                       "(SELECT id, orden FROM canales_venta ORDER BY fijo DESC, orden, id)"),
            "1:0 4:1 2:2 3:3");
  EXPECT_LT(r.cuerpo.find("\"id\":4"), r.cuerpo.find("\"id\":2"));
}

// A suggestion disappears once a channel has that name in any letter case, even an inactive
// channel. Accents do count: Telefono without its accent leaves Teléfono on offer.
TEST_F(Catalogo, SugerenciasPorPlegadoDeMayusculas) {
  ASSERT_EQ(base.ejecutar("INSERT INTO canales_venta (nombre, activo) VALUES ('WHATSAPP', 0), ('Telefono', 1), "
                          "('instagram', 1)"),
            "");
  auto r = pedir(api_admin_canales, admin, "GET", "/api/admin/canales");
  // substr(1) drops the opening brace, so what is searched for is the tail of the answer: the key,
  // its two remaining names and the closing brace.
  EXPECT_NE(r.cuerpo.find(json(R"({"sugerencias": ["PedidosYa", "Teléfono"]})").substr(1)), std::string::npos) << r;
}

TEST_F(Catalogo, PreciosPorCanal) {
  ASSERT_EQ(crear(R"({"nombre_plato": "Milanesa", "precio_venta": 38000})").estado, 201);
  // Delivery becomes channel 2 and App channel 3, but App has the lower position. So the listings
  // below must show App first, and show it although it is inactive.
  ASSERT_EQ(base.ejecutar("INSERT INTO canales_venta (nombre, activo, orden) VALUES ('Delivery', 1, 2), ('App', 0, 1)"), "");
  const std::string ruta = "/api/admin/productos/<int:id_producto>/precios-canal/<int:id_canal>";
  auto fijar = [&](const std::string& canal, const std::string& cuerpo) {
    return pedir(api_admin_fijar_precio_canal, admin, "PUT", ruta, {"1", canal}, cuerpo);
  };
  // 9007199254740992 is 2 to the power 53 and the first price refused for its size. The case on
  // channel 1 sends a price that is no number, yet is answered about the channel: the rule for the
  // fixed channel comes before the one for the price.
  const struct {
    std::string canal, cuerpo;
    Respondido esperado;
  } rechazos[] = {
      {"2", "{}", error(400, "Falta el precio (o null para usar el normal)")},
      {"2", "[1]", error(400, "El cuerpo del pedido tiene que ser un objeto JSON")},
      {"2", R"({"precio": 9007199254740992})",
       error(400, "El precio del canal está fuera de rango (recibido 9007199254740992)")},
      {"2", R"({"precio": -1})", error(400, "El precio del canal está fuera de rango (recibido -1)")},
      {"2", R"({"precio": 15000.0})", error(400, "El precio del canal va en guaraníes enteros (recibido 15000.0)")},
      {"2", R"({"precio": "15000"})", error(400, "El precio del canal va en guaraníes enteros (recibido '15000')")},
      {"2", R"({"precio": true})", error(400, "El precio del canal va en guaraníes enteros (recibido True)")},
      {"1", R"({"precio": "x"})", error(400, "El precio de «Salón» es el precio normal del plato: cambialo ahí")},
      {"9", R"({"precio": 1})", error(400, "El canal 9 no existe")},
  };
  for (const auto& c : rechazos) EXPECT_EQ(fijar(c.canal, c.cuerpo), c.esperado) << c.cuerpo;
  EXPECT_EQ(pedir(api_admin_fijar_precio_canal, admin, "PUT", ruta, {"5", "2"}, R"({"precio": 1})"),
            error(400, "El producto 5 no existe"));
  // No refused request may leave a row behind, not even those with a valid price but an unknown
  // channel or product.
  EXPECT_EQ(base.celda("SELECT COUNT(*) FROM precios_canal"), "0");

  // Builds the expected answer around the one thing that changes, the price for Delivery; the
  // normal price and App's null stay the same throughout.
  auto precios = [](const char* delivery) {
    return json(std::string(R"({"id_producto": 1, "precio_normal": 38000, "canales": [
        {"id_canal": 3, "canal": "App", "activo": 0, "precio": null},
        {"id_canal": 2, "canal": "Delivery", "activo": 1, "precio": )") +
                delivery + "}]}");
  };
  // The largest price accepted, one below the value refused above.
  EXPECT_EQ(fijar("2", R"({"precio": 9007199254740991})"), (Respondido{200, precios("9007199254740991")}));
  // Zero is a price of its own and is reported as 0, not as the missing price that null stands
  // for.
  EXPECT_EQ(fijar("2", R"({"precio": 0})"), (Respondido{200, precios("0")}));
  // Null removes the special price, so the product goes back to its normal one in that channel.
  EXPECT_EQ(fijar("2", R"({"precio": null})"), (Respondido{200, precios("null")}));
  const std::string leer = "/api/admin/productos/<int:id_producto>/precios-canal";
  // Leading zeros in the route are read as part of the number, so this is product 1.
  EXPECT_EQ(pedir(api_admin_precios_canal, admin, "GET", leer, {"0001"}), (Respondido{200, precios("null")}));
  EXPECT_EQ(pedir(api_admin_precios_canal, admin, "GET", leer, {"2"}), error(400, "El producto 2 no existe"));
  EXPECT_EQ(pedir(api_admin_precios_canal, admin, "GET", leer, {"1234567890123456789012345"}),
            error(400, "El producto está fuera de rango (recibido 1234567890123456789012345)"));
}

// The rule comes before the body, and GET is never limited.
TEST_F(Catalogo, GerenciaLeeYSoloModificaSiElDuenoLoHabilita) {
  ServiciosDePrueba gerencia(base.ruta(), "gerencia");
  const Respondido no_modifica =
      error(403, "Gerencia puede ver y contar, pero no modificar: el dueño lo habilita en Local › Personal.");
  EXPECT_EQ(pedir(api_listar_productos, gerencia, "GET", kProductos).estado, 200);
  // The body is not an object and would be refused by itself, so getting the 403 shows that
  // permission is settled before the body is read.
  EXPECT_EQ(pedir(api_crear_producto, gerencia, "POST", kProductos, {}, "[1]"), no_modifica);
  EXPECT_EQ(pedir(api_archivar_producto, gerencia, "DELETE", kProducto, {"1"}), no_modifica);
  ASSERT_EQ(base.ejecutar("UPDATE configuracion_local SET gerencia_puede_modificar = 1"), "");
  // The same body once modifying is allowed: now it is read, and its own fault is what gets
  // reported.
  EXPECT_EQ(pedir(api_crear_producto, gerencia, "POST", kProductos, {}, "[1]"),
            error(400, "El cuerpo del pedido tiene que ser un objeto JSON"));
  EXPECT_EQ(pedir(api_crear_producto, gerencia, "POST", kProductos, {}, R"({"nombre_plato": "A", "precio_venta": 1})")
                .estado,
            201);
  // Routes for admin alone are refused to gerencia by the role check.
  EXPECT_EQ(pedir(api_admin_canales, gerencia, "GET", "/api/admin/canales"), error(403, "requiere rol: admin"));
  ServiciosDePrueba sin_sesion(base.ruta(), std::nullopt);
  EXPECT_EQ(pedir(api_admin_canales, sin_sesion, "GET", "/api/admin/canales").estado, 200);
}

}  // namespace
}  // namespace nucleo::rutas
