// The routes of recipes, prepared items, photos and menus, each called as
// the dispatch calls it.
#include "nucleo/rutas/fotos.h"
#include "nucleo/rutas/menu.h"
#include "nucleo/rutas/recetas.h"

#include <gtest/gtest.h>

#include <string>

#include "nucleo/fotos.h"
#include "nucleo/rutas/apoyo_pruebas.h"

namespace nucleo::rutas {
namespace {

using apoyo::BaseDePrueba;
using apoyo::error;
using apoyo::json;
using apoyo::pedir;
using apoyo::Respondido;
using apoyo::ServiciosDePrueba;

constexpr std::string_view kRecetaProducto = "/api/admin/productos/<int:id_producto>/receta";
constexpr std::string_view kRecetaPreparado = "/api/admin/preparados/<int:id_preparado>/receta";
constexpr std::string_view kLinea = "/api/admin/receta/<int:id_linea>";
constexpr std::string_view kPreparados = "/api/admin/preparados";
constexpr std::string_view kPreparado = "/api/admin/preparados/<int:id_preparado>";
constexpr std::string_view kFotoAdmin = "/api/admin/productos/<int:id_producto>/foto";
constexpr std::string_view kMiniAdmin = "/api/admin/productos/<int:id_producto>/foto/mini";
constexpr std::string_view kFoto = "/api/productos/<int:id_producto>/foto";
constexpr std::string_view kMini = "/api/productos/<int:id_producto>/foto/mini";
// One above the largest signed 64-bit integer, the smallest positive id that has to be refused as
// out of range.
constexpr std::string_view kFueraDeRango = "9223372036854775808";

// Gives each test a database of its own with one product, one ingredient and three prepared items.
struct RutasRecetas : ::testing::Test {
  void SetUp() override {
    // The prepared items form a chain: A uses B and B uses C. Those two recipe rows take ids 1 and
    // 2, so the first line a test adds is number 3. If this insert fails, the ASSERT in SetUp
    // keeps the test body from running.
    ASSERT_EQ(base.ejecutar("INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (1, 'Pizza', 50000);"
                            "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                            "(1, 'Harina', 'harina', 'kg');"
                            "INSERT INTO preparados (id, nombre, nombre_normalizado, unidad_medida) VALUES "
                            "(1, 'A', 'a', 'kg'), (2, 'B', 'b', 'kg'), (3, 'C', 'c', 'kg');"
                            "INSERT INTO recetas (id_preparado, id_subreceta, cantidad_base, por_base) VALUES "
                            "(1, 2, 1, 1), (2, 3, 1, 1)"),
              "");
  }
  // Has to stay ahead of admin, whose initializer reads the path of this database.
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
};

// Follows one line from creation to removal, with the refusals for units, missing parts, cycles
// and ids in between.
TEST_F(RutasRecetas, AgregarListarYQuitarLineas) {
  const std::string linea =
      "{\"cantidad_necesaria\": 0.2, \"id_linea\": 3, \"merma_porcentaje\": 12.5, \"nombre\": \"Harina\", "
      "\"notas\": \"\", \"tipo\": \"ingrediente\", \"unidad\": \"kg\"}";
  EXPECT_EQ(pedir(api_agregar_linea_receta, admin, "POST", kRecetaProducto, {"1"},
                  R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2", "merma_porcentaje": "12.5"})"),
            (Respondido{201, json("[" + linea + "]")}));
  // The amount is kept as a fraction of whole numbers: 200000/1000 is 200, as 0.2 kg is 200 g. The
  // waste of 12.5 percent becomes 1250 basis points. Both were sent as text, and the answer gives
  // them back as numbers.
  EXPECT_EQ(base.celda("SELECT cantidad_base || '/' || por_base || ' ' || merma_puntos_basicos FROM recetas WHERE id = 3"),
            "200000/1000 1250");
  EXPECT_EQ(pedir(api_listar_receta, admin, "GET", kRecetaProducto, {"1"}), (Respondido{200, json("[" + linea + "]")}));
  // Flour is measured by weight and ml is a volume, so no conversion applies. The quotes around
  // the name are written here already escaped, as they stand in the JSON body.
  EXPECT_EQ(pedir(api_agregar_linea_receta, admin, "POST", kRecetaProducto, {"1"},
                  R"({"id_ingrediente": 1, "cantidad_necesaria": "0.2", "unidad": "ml"})"),
            error(400, "\\\"Harina\\\" se mide en kg: la cantidad no puede ir en ml, que es de otra dimensión"));
  // Product 9 does not exist, yet the complaint is about the line, because the body is checked
  // first.
  EXPECT_EQ(pedir(api_agregar_linea_receta, admin, "POST", kRecetaProducto, {"9"}, R"({"cantidad_necesaria": "1"})"),
            error(400, "Falta id_ingrediente o id_subreceta"));
  EXPECT_EQ(pedir(api_listar_receta, admin, "GET", kRecetaProducto, {"9"}), error(400, "El producto 9 no existe"));
  // An item that exists but has no lines gives an empty list; compare product 9 above, which is an
  // error.
  EXPECT_EQ(pedir(api_listar_receta_preparado, admin, "GET", kRecetaPreparado, {"3"}), (Respondido{200, "[]"}));
  // Item 1 already reaches 3 through 2, so putting 1 inside 3 would close the loop 3, 1, 2, 3. The
  // check therefore has to follow the whole chain and not just the direct lines.
  EXPECT_EQ(pedir(api_agregar_linea_receta_preparado, admin, "POST", kRecetaPreparado, {"3"},
                  R"({"id_subreceta": 1, "cantidad_necesaria": "1"})"),
            error(400, "Anidación cíclica: el subpreparado ya depende de este preparado"));
  // An item placed directly inside itself has its own message, apart from the one for longer
  // loops.
  EXPECT_EQ(pedir(api_agregar_linea_receta_preparado, admin, "POST", kRecetaPreparado, {"1"},
                  R"({"id_subreceta": 1, "cantidad_necesaria": "1"})"),
            error(400, "Un preparado no puede contenerse a sí mismo"));
  EXPECT_EQ(pedir(api_listar_receta, admin, "GET", kRecetaProducto, {std::string(kFueraDeRango)}),
            error(400, "El identificador está fuera de rango"));

  EXPECT_EQ(pedir(api_quitar_linea_receta, admin, "DELETE", kLinea, {"3"}),
            (Respondido{200, json(R"({"id_linea": 3, "eliminado": true})")}));
  // The line is gone, and removing it again is a 400 here, not a 404.
  EXPECT_EQ(pedir(api_quitar_linea_receta, admin, "DELETE", kLinea, {"3"}), error(400, "Línea de receta 3 no existe"));
}

// Takes item 4 through creation, refused edits, deactivation and return, then archives or deletes
// the seeded items. The steps depend on each other, so their order matters.
TEST_F(RutasRecetas, Preparados) {
  EXPECT_EQ(pedir(api_crear_preparado, admin, "POST", kPreparados, {}, R"({"nombre": "Salsa"})"),
            error(400, "nombre y unidad_medida son obligatorios"));
  // The key is present, so the check for required fields lets it through, and the null is refused
  // as a unit.
  EXPECT_EQ(pedir(api_crear_preparado, admin, "POST", kPreparados, {}, R"({"nombre": "Salsa", "unidad_medida": null})"),
            error(400, "unidad_medida inválida: None"));
  // Ids 1 to 3 belong to the seeded items, which makes this one 4.
  EXPECT_EQ(pedir(api_crear_preparado, admin, "POST", kPreparados, {}, R"({"nombre": " Salsa ", "unidad_medida": "g"})"),
            (Respondido{201, json(R"({"id": 4})")}));
  // The message lists the refused fields in alphabetical order, not in the order sent, and leaves
  // out nombre, which is allowed.
  EXPECT_EQ(pedir(api_actualizar_preparado, admin, "PUT", kPreparado, {"4"}, R"({"precio": 1, "color": 2, "nombre": "a"})"),
            error(400, "Campos no permitidos: ['color', 'precio']"));
  // Units are matched with their case: "kg" is valid in the seeded rows, "KG" is not.
  EXPECT_EQ(pedir(api_actualizar_preparado, admin, "PUT", kPreparado, {"4"}, R"({"unidad_medida": "KG"})"),
            error(400, "unidad_medida inválida: KG"));
  EXPECT_EQ(pedir(api_actualizar_preparado, admin, "PUT", kPreparado, {"4"}, R"({"id_preparado": 5})").estado, 500);
  EXPECT_EQ(pedir(api_baja_preparado, admin, "POST", "/api/admin/preparados/<int:id_preparado>/baja", {"4"}),
            (Respondido{200, json(R"({"id": 4, "activo": 0})")}));
  EXPECT_EQ(pedir(api_listar_preparados, admin, "GET", kPreparados, {}, std::nullopt, "todos=si").cuerpo.find("Salsa") !=
                std::string::npos,
            true);
  EXPECT_EQ(pedir(api_listar_preparados, admin, "GET", kPreparados, {}, std::nullopt, "todos=True").cuerpo.find("Salsa"),
            std::string::npos);
  auto restaurado = pedir(api_restaurar_preparado, admin, "POST", "/api/admin/preparados/<int:id_preparado>/restaurar", {"4"});
  EXPECT_EQ(restaurado.estado, 200);
  EXPECT_NE(restaurado.cuerpo.find("\"activo\":1"), std::string::npos) << restaurado.cuerpo;
  EXPECT_EQ(pedir(api_restaurar_preparado, admin, "POST", "/api/admin/preparados/<int:id_preparado>/restaurar", {"9"}),
            error(400, "Preparado 9 no existe"));
  // Item 3 is still used in the recipe of 2, so it is archived. Item 1 is used by no other and is
  // deleted, even though it has a recipe line of its own. The next call then finds nothing.
  EXPECT_EQ(pedir(api_archivar_preparado, admin, "DELETE", kPreparado, {"3"}),
            (Respondido{200, json(R"({"id": 3, "archivado": true})")}));
  EXPECT_EQ(pedir(api_archivar_preparado, admin, "DELETE", kPreparado, {"1"}),
            (Respondido{200, json(R"({"id": 1, "borrado": true})")}));
  EXPECT_EQ(pedir(api_archivar_preparado, admin, "DELETE", kPreparado, {"1"}), error(404, "Ese preparado no existe"));
  EXPECT_EQ(pedir(api_baja_preparado, admin, "POST", "/api/admin/preparados/<int:id_preparado>/baja",
                  {std::string(kFueraDeRango)}),
            error(400, "El identificador está fuera de rango"));
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};
  constexpr std::string_view kCosto = "/api/admin/preparados/<int:id_preparado>/costo";
  // Gerencia without the right to see costs is refused before the id is read.
  EXPECT_EQ(pedir(api_costo_preparado, gerencia, "GET", kCosto, {std::string(kFueraDeRango)}),
            error(403, "Gerencia no tiene el permiso 'Puede ver costos'"));
  // The item has no recipe, so the costs are zero and the detail is empty instead of an error.
  EXPECT_EQ(pedir(api_costo_preparado, admin, "GET", kCosto, {"4"}),
            (Respondido{200, json(R"({"costo_tanda": 0.0, "costo_unitario": 0.0, "detalle": [], "nombre": "Salsa", "unidad": "g"})")}));
  // Management may ask for lists, but creating a prepared item is for the administrator.
  EXPECT_EQ(pedir(api_crear_preparado, gerencia, "POST", kPreparados, {}, R"({"nombre": "X", "unidad_medida": "g"})").estado,
            403);
}

// Builds the shortest WebP header that carries a size: 4 + 4 + 8 + 8 + 6 = 30 bytes, with no image
// data. VP8X stores width and height less one, in three bytes each, lowest byte first: 1280 is
// kept as 1279, or FF 04 00. Both sides must be at least 1, since 0 would wrap around. The length
// fields stay at zero.
std::string vp8x(uint32_t w, uint32_t h) {
  std::string r = std::string("RIFF") + std::string(4, '\0') + "WEBPVP8X" + std::string(8, '\0');
  for (uint32_t n : {w - 1, h - 1})
    for (int i = 0; i < 3; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
  return r;
}

// A raw request with its body, query and headers, answered as the client
// sees it, headers included.
struct Crudo {
  int estado;
  std::string tipo, cuerpo, cabeceras;
};
// Calls the handler directly with a hand-built request. The parameter name is fixed to
// id_producto, so this helper suits the routes of a product.
Crudo pedir_crudo(apoyo::Manejador h, Servicios& s, std::string metodo, std::string_view regla, std::string id,
                  std::string cuerpo, std::optional<std::string> consulta, std::optional<std::string> largo = std::nullopt) {
  Cabeceras cab;
  if (largo) cab.poner("Content-Length", *largo);
  PeticionHttp p;
  p.metodo = std::move(metodo);
  p.regla = regla;
  p.parametros.emplace_back("id_producto", std::move(id));
  p.cuerpo = std::move(cuerpo);
  p.consulta = std::move(consulta);
  // The request holds a pointer, so cab must live until the handler returns.
  p.cabeceras = &cab;
  RespuestaApi r = h(s, p);
  // An answer with a finished text brings its own type and headers, which are joined as "name:
  // value" lines in their order. Any other answer is read as JSON, and its headers come back
  // empty, so header checks make sense on the first sort alone.
  if (const auto* t = r.si_texto()) {
    std::string c;
    for (const auto& [k, v] : t->cabeceras) c += k + ": " + v + "\n";
    return {t->estado, t->tipo_contenido, t->cuerpo, c};
  }
  auto l = apoyo::leer(r);
  return {l.estado, "json", l.cuerpo, ""};
}

// Takes one product's photo through upload, viewing, thumbnail, replacement and removal. Later
// steps rely on the photo and the version left by earlier ones.
TEST_F(RutasRecetas, FotosSubidasYServidas) {
  // The version is computed from the bytes of the image, so the test can work out which one the
  // server has to answer with.
  const std::string foto = vp8x(1280, 720), v = fotos::version_de_imagen(foto);
  auto subida = pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "1", foto, std::nullopt);
  EXPECT_EQ(subida.estado, 201);
  EXPECT_EQ(subida.cuerpo, json(R"({"alto": 720, "ancho": 1280, "bytes": 30, "id_producto": 1, "version": ")" + v + "\"}"));
  // The limit of 1280 is inclusive: the first upload has exactly that width, and 1281 is one too
  // many.
  EXPECT_EQ(pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "1", vp8x(1281, 10), std::nullopt).cuerpo,
            error(400, "La imagen mide más de 1280px de lado").cuerpo);
  // Product 9 does not exist, but the content is examined first: bad bytes give the WebP error,
  // and only a valid image gets the 404.
  EXPECT_EQ(pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "9", std::string(19, 'x'), std::nullopt).cuerpo,
            error(400, "El archivo no es un WebP válido (falta la cabecera RIFF/WEBP)").cuerpo);
  EXPECT_EQ(pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "9", foto, std::nullopt).estado, 404);
  // The declared length is refused before the body is read: from the
  // headers alone, by the routes' check ahead of the body.
  struct Declarado {
    // One declared length for each of the two checks, with the message expected, or nullopt where
    // the request may go on. The limits are inclusive: 3072 KB is 3145728 bytes and 512 KB is
    // 524288, and one byte more is refused. Spaces and a plus sign do not hide a number that is
    // too large, while a negative one passes this check.
    AntesDelCuerpo antes;
    const char* largo;
    std::optional<std::string> refusal;
  } declarados[] = {
      {antes_de_subir_foto, "3145729", "La imagen pesa más de 3072 KB"},
      {antes_de_subir_foto, " +3145729 ", "La imagen pesa más de 3072 KB"},
      {antes_de_subir_foto, "3145728", std::nullopt},
      {antes_de_subir_foto, "-5", std::nullopt},
      {antes_de_subir_miniatura, "524289", "La miniatura pesa más de 512 KB"},
      {antes_de_subir_miniatura, "524288", std::nullopt},
  };
  for (const auto& d : declarados) {
    Cabeceras cab;
    cab.poner("Content-Length", d.largo);
    PeticionHttp p;
    p.cabeceras = &cab;
    auto r = d.antes(p);
    ASSERT_EQ(r.has_value(), d.refusal.has_value()) << d.largo;
    if (r) {
      EXPECT_EQ(apoyo::leer(*r), error(400, *d.refusal)) << d.largo;
    }
  }
  // The negative length gets past the check on the headers, and the empty body is then what is
  // refused.
  EXPECT_EQ(pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "1", "", std::nullopt, "-5").cuerpo,
            error(400, "Falta la imagen").cuerpo);

  // These services carry no role, as for a visitor who has not signed in.
  ServiciosDePrueba publico{base.ruta(), std::nullopt};
  auto con_v = pedir_crudo(api_ver_foto_producto, publico, "GET", kFoto, "1", "", "v=" + v);
  EXPECT_EQ(con_v.estado, 200);
  EXPECT_EQ(con_v.tipo, "image/webp");
  EXPECT_EQ(con_v.cuerpo, foto);
  // An address that names the version can be cached for a year, 365 days of 86400 seconds, because
  // a new photo gets another version. Without v the same address may later show another photo, so
  // it is kept for 60 seconds.
  EXPECT_EQ(con_v.cabeceras, "ETag: \"" + v + "\"\nCache-Control: public, max-age=31536000, immutable\n");
  EXPECT_EQ(pedir_crudo(api_ver_foto_producto, publico, "GET", kFoto, "1", "", std::nullopt).cabeceras,
            "ETag: \"" + v + "\"\nCache-Control: public, max-age=60\n");
  // Viewing the photo twice has not asked for a single authorization.
  EXPECT_EQ(publico.autorizaciones, 0);

  const std::string mini = vp8x(288, 288);
  // The thumbnail has to say which photo it was made from; without that version there is nothing
  // to compare it with.
  EXPECT_EQ(pedir_crudo(api_subir_miniatura_producto, admin, "POST", kMiniAdmin, "1", mini, std::nullopt).cuerpo,
            error(400, "Falta la versión de la foto de la que sale la miniatura").cuerpo);
  EXPECT_EQ(pedir_crudo(api_subir_miniatura_producto, admin, "POST", kMiniAdmin, "1", mini, "version=" + v).estado, 201);
  EXPECT_EQ(pedir_crudo(api_ver_miniatura_producto, publico, "GET", kMini, "1", "", std::nullopt).cuerpo, mini);
  // Replacing the photo changes its version. The thumbnail sent next still names the old one and
  // gets a 409, and the thumbnail stored earlier is no longer served either.
  ASSERT_EQ(pedir_crudo(api_subir_foto_producto, admin, "POST", kFotoAdmin, "1", vp8x(10, 10), std::nullopt).estado, 201);
  auto conflicto = pedir_crudo(api_subir_miniatura_producto, admin, "POST", kMiniAdmin, "1", mini, "version=" + v);
  EXPECT_EQ(conflicto.estado, 409);
  EXPECT_EQ(conflicto.cuerpo,
            error(409, "La foto del plato cambió mientras se hacía la miniatura: no se guardó (la próxima vez se hace "
                       "de la foto nueva)")
                .cuerpo);
  EXPECT_EQ(pedir_crudo(api_ver_miniatura_producto, publico, "GET", kMini, "1", "", std::nullopt).cuerpo,
            error(404, "Ese plato no tiene miniatura").cuerpo);

  EXPECT_EQ(pedir_crudo(api_quitar_foto_producto, admin, "DELETE", kFotoAdmin, "1", "", std::nullopt).cuerpo,
            json(R"({"quitada": true})"));
  EXPECT_EQ(pedir_crudo(api_ver_foto_producto, publico, "GET", kFoto, "1", "", std::nullopt).cuerpo,
            error(404, "Ese plato no tiene foto").cuerpo);
  // Removing the photo of a product that does not exist is a 404, not a quiet success.
  EXPECT_EQ(pedir_crudo(api_quitar_foto_producto, admin, "DELETE", kFotoAdmin, "9", "", std::nullopt).estado, 404);
}

// Covers the spaces that are trimmed, the signs, the two ends of the 64-bit range and texts that
// are not whole numbers.
TEST(CanalDeConsulta, Lectura) {
  // No-break and ideographic spaces are trimmed, but the control character 1C is not White_Space
  // and spoils the number. Its literal is split in two because \x would otherwise take the 2 as
  // another hex digit. The lowest 64-bit value is read, and one above the highest is not.
  const std::pair<std::string, std::optional<int64_t>> casos[] = {
      {" 2 ", 2},          {"\u00a02\u3000", 2}, {"+3", 3},           {"-9223372036854775808", INT64_MIN},
      {"2.0", std::nullopt}, {"", std::nullopt},  {"-", std::nullopt}, {"9223372036854775808", std::nullopt},
      {"tres", std::nullopt}, {"\x1c" "2", std::nullopt},
  };
  for (const auto& [texto, esperado] : casos) EXPECT_EQ(canal_de_consulta(texto), esperado) << texto;
}

// Compares what guests and staff see of the same products.
TEST_F(RutasRecetas, Menus) {
  // Each product tests one rule: Pizza has a recipe and a price of 60000 on channel 2, Oculto has
  // a recipe but is hidden from the menu, and Sin receta has no recipe at all.
  ASSERT_EQ(base.ejecutar("INSERT INTO canales_venta (id, nombre) VALUES (2, 'Delivery');"
                          "INSERT INTO productos (id, nombre_plato, precio_venta, visible_menu) VALUES (2, 'Oculto', 1, 0);"
                          "INSERT INTO productos (id, nombre_plato, precio_venta) VALUES (3, 'Sin receta', 1);"
                          "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) VALUES "
                          "(1, 1, 1, 1), (2, 1, 1, 1);"
                          "INSERT INTO precios_canal VALUES (1, 2, 60000)"),
            "");
  ServiciosDePrueba publico{base.ruta(), std::nullopt};
  auto cliente = pedir(api_menu, publico, "GET", "/api/menu");
  EXPECT_EQ(cliente.estado, 200);
  EXPECT_NE(cliente.cuerpo.find("Pizza"), std::string::npos);
  EXPECT_EQ(cliente.cuerpo.find("Oculto"), std::string::npos);
  // Being visible is not enough for the guests' menu: a product without a recipe is left out.
  EXPECT_EQ(cliente.cuerpo.find("Sin receta"), std::string::npos);
  ServiciosDePrueba mozo{base.ruta(), "mozo"};
  // The query decodes to " 2 ", and trimming it gives channel 2.
  auto personal = pedir(api_menu_personal, mozo, "GET", "/api/menu/personal", {}, std::nullopt, "id_canal=%202%20");
  EXPECT_NE(personal.cuerpo.find("60000"), std::string::npos) << personal.cuerpo;
  // The staff menu shows the product that guests cannot see.
  EXPECT_NE(personal.cuerpo.find("Oculto"), std::string::npos);
  EXPECT_EQ(pedir(api_menu_personal, mozo, "GET", "/api/menu/personal", {}, std::nullopt, "id_canal=2.0"),
            error(400, "El canal tiene que ser un número"));
  // Without id_canal the menu is for channel 1, which has no price of its own here, so the
  // product's 50000 applies.
  EXPECT_NE(pedir(api_menu_personal, mozo, "GET", "/api/menu/personal").cuerpo.find("50000"), std::string::npos);
}

}  // namespace
}  // namespace nucleo::rutas
