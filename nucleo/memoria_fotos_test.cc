/*
 * Checks that the pages drawing on the kept photos answer exactly as queries that join the photo
 * tables would. The functions ending in con_joins build those expected answers straight from SQL,
 * and Catalogo brings the database, the services and the request helpers, with como_con_joins
 * comparing the pages. One test does this after each step of random sequences of changes; the
 * others follow an upload with its thumbnail, a file replaced under the same path, and a reader
 * running beside a writer. A page that showed a stale photo, or mixed the cells of two, would
 * differ from the joins or fall outside the set of valid entries.
 */
#include "nucleo/memoria_fotos.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "nucleo/fotos.h"
#include "nucleo/json_respuesta.h"
#include "nucleo/menu.h"
#include "nucleo/productos.h"
#include "nucleo/py/respuesta.h"
#include "nucleo/rutas/apoyo_pruebas.h"
#include "nucleo/rutas/catalogo.h"
#include "nucleo/rutas/fotos.h"
#include "nucleo/rutas/menu.h"

namespace nucleo::memoria_fotos {
namespace {

using rutas::apoyo::BaseDePrueba;
using rutas::apoyo::pedir;
using rutas::apoyo::Respondido;
using rutas::apoyo::ServiciosDePrueba;

// Patterns with their placeholder: the product's id goes to pedir apart, in its list of arguments.
constexpr std::string_view kFotoAdmin = "/api/admin/productos/<int:id_producto>/foto";
constexpr std::string_view kMiniAdmin = "/api/admin/productos/<int:id_producto>/foto/mini";
constexpr std::string_view kProducto = "/api/admin/productos/<int:id_producto>";

// The low `bytes` bytes of n, lowest first, as RIFF stores its numbers: le(639, 3) gives 7F 02 00.
// At most 4 bytes, since a shift by 32 or more is undefined for a uint32_t.
std::string le(uint32_t n, int bytes) {
  std::string r;
  for (int i = 0; i < bytes; ++i) r += static_cast<char>((n >> (8 * i)) & 0xFF);
  return r;
}
// An extended-format WebP header of w x h, then `resto`.
std::string webp(uint32_t w, uint32_t h, const std::string& resto) {
  // VP8X keeps each side less one in 3 bytes, so 640 is written as 639 and a side must be at least
  // 1. Its 10 bytes of payload are the 4 of flags and the two sizes. `resto` changes the picture's
  // bytes, and so its version, without touching the sizes.
  return "RIFF" + le(0, 4) + "WEBPVP8X" + le(10, 4) + le(0, 4) + le(w - 1, 3) + le(h - 1, 3) + resto;
}

// --- The answers as the queries with the photo joins gave them ------------

std::string join_foto(const std::string& t, const std::string& f, const std::string& m) {
  // Both joins are LEFT, so a product without photo keeps its row with Null cells. The thumbnail
  // must match the photo's version as well as the product: one made from an earlier photo gives
  // Null, just as if there were none. The second join names the first one's alias and has to
  // follow it.
  return " LEFT JOIN fotos_producto " + f + " ON " + f + ".id_producto = " + t + ".id LEFT JOIN miniaturas_producto " +
         m + " ON " + m + ".id_producto = " + t + ".id AND " + m + ".version_foto = " + f + ".version";
}
// The aliases vary between queries but the column names do not, so the code reading the rows asks
// for the same names for a dish and for a suggestion.
std::string columnas_foto(const std::string& f, const std::string& m) {
  return f + ".version AS foto_version, " + f + ".ancho AS foto_ancho, " + f + ".alto AS foto_alto, " + m +
         ".version AS mini_version";
}

// The final newline goes so that the text ends at its last bracket; the concurrent test cuts the
// braces off by position. A value that cannot be serialized gives a text that is no JSON, which
// makes the comparison fail visibly.
std::string texto_json(const ValorRespuesta& v) {
  std::string s = serializar_json(v).value_or("<sin JSON>");
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

ValorRespuesta celda(const FilaPy& f, std::string_view n) { return valor_sql_a_py(f.celda(n)); }

// The expected menu, read without fotos_de. For the staff (`personal`) the visible_menu filters
// drop out, both for dishes and for suggestions, so dish 5 appears only there. A failure to open
// or read comes back with status 0 and its message, which cannot equal a page answered with 200.
Respondido menu_con_joins(const std::filesystem::path& ruta, bool personal) {
  const std::string filtro_p = personal ? "" : "AND p.visible_menu = 1 ";
  const std::string filtro_s = personal ? "" : "AND ps.visible_menu = 1 ";
  // A channel's own price wins over precio_venta. Dishes sort by the parent category first, so
  // that a subcategory stays inside its parent, and SQLite puts Null first: with the fixture's
  // dishes all active, the staff's order is 3 (no category), then 2, 4, 5 of Comidas, then 1, 6 of
  // Pastas.
  const std::string sql_productos =
      "SELECT p.id, p.nombre_plato, COALESCE((SELECT pc2.precio FROM precios_canal pc2 WHERE pc2.id_producto = p.id "
      "AND pc2.id_canal = ?1), p.precio_venta) AS precio_venta, p.vendido_por, p.imagen_url, p.descripcion, " +
      columnas_foto("fp", "mp") +
      ", c.nombre AS categoria, c.id_padre AS id_padre, pc.nombre AS tipo_padre, (COALESCE(p.se_prepara, 1) = 1) AS "
      "va_a_cocina FROM productos p LEFT JOIN categorias_productos c ON c.id = p.id_categoria LEFT JOIN "
      "categorias_productos pc ON pc.id = c.id_padre" +
      join_foto("p", "fp", "mp") + " WHERE p.activo = 1 " + filtro_p +
      "AND EXISTS (SELECT 1 FROM recetas r WHERE r.id_producto = p.id) ORDER BY COALESCE(pc.orden, c.orden), "
      "COALESCE(pc.nombre, c.nombre), c.orden, c.nombre, p.orden, p.nombre_plato";
  // s.id_producto is the dish that suggests and ps the one suggested; price, photo and filters are
  // those of ps. A suggested dish that is inactive or has no recipe is left out even if its
  // suggestion is active.
  const std::string sql_sugeridos =
      "SELECT s.id_producto AS id_producto, ps.id, ps.nombre_plato, COALESCE((SELECT pc2.precio FROM precios_canal "
      "pc2 WHERE pc2.id_producto = ps.id AND pc2.id_canal = ?1), ps.precio_venta) AS precio_venta, ps.imagen_url, " +
      columnas_foto("fps", "mps") + " FROM sugeridos s JOIN productos ps ON ps.id = s.id_producto_sugerido" +
      join_foto("ps", "fps", "mps") + " WHERE s.activo = 1 AND ps.activo = 1 " + filtro_s +
      "AND EXISTS (SELECT 1 FROM recetas r WHERE r.id_producto = ps.id) ORDER BY s.orden, s.id";
  // Without the order by rowid SQLite could return a dish's tags in any order, and the lists are
  // compared as text.
  const std::string sql_etiquetas =
      "SELECT pe.id_producto, e.clave, e.label, e.icono, e.color FROM producto_etiquetas pe JOIN etiquetas e ON e.id = "
      "pe.id_etiqueta WHERE e.activo = 1 ORDER BY pe.rowid";
  auto s = abrir_conexion(ruta);
  if (!s) return {0, s.error().mensaje};
  // Bound as ?1 in the two queries that look for a price; the tags' query takes no parameter.
  const ValorSql canal = ValorSql::entero(1);
  auto productos = leer_filas(s->conexion, sql_productos, {canal});
  auto etiquetas = leer_filas(s->conexion, sql_etiquetas);
  auto sugeridos = leer_filas(s->conexion, sql_sugeridos, {canal});
  if (!productos || !etiquetas || !sugeridos) return {0, "<no se leyó>"};
  // Grouped by the dish they belong to, in the order of their query. A dish with none gets an
  // empty list from operator[] below, not a null.
  std::map<int64_t, ValorRespuesta::Lista> tags, sug;
  for (const FilaPy& f : *etiquetas)
    tags[*f.celda("id_producto").si_entero()].push_back(
        ValorRespuesta::dict(proyectar_fila({"clave", "label", "icono", "color"}, f)));
  for (const FilaPy& f : *sugeridos)
    sug[*f.celda("id_producto").si_entero()].push_back(ValorRespuesta::dict(
        {{"id", celda(f, "id")},
         {"nombre_plato", celda(f, "nombre_plato")},
         {"precio_venta", celda(f, "precio_venta")},
         {"imagen_url", productos::url_imagen(f.celda("id"), f.celda("foto_version"), f.celda("imagen_url"))},
         {"imagen_mini_url", productos::url_miniatura(f.celda("id"), f.celda("mini_version"))},
         {"foto_ancho", celda(f, "foto_ancho")},
         {"foto_alto", celda(f, "foto_alto")}}));
  ValorRespuesta::Lista menu;
  for (const FilaPy& f : *productos) {
    const ValorSql& id = f.celda("id");
    // tipo is the parent category when there is one, and subtipo then the category itself. Dish 1
    // gives Comidas and Pastas; dish 2, directly under Comidas, gives Comidas and null; dish 3,
    // without category, gives null in both.
    menu.push_back(ValorRespuesta::dict({
        {"id", celda(f, "id")},
        {"nombre_plato", celda(f, "nombre_plato")},
        {"precio_venta", celda(f, "precio_venta")},
        {"vendido_por", celda(f, "vendido_por")},
        {"imagen_url", productos::url_imagen(id, f.celda("foto_version"), f.celda("imagen_url"))},
        {"imagen_mini_url", productos::url_miniatura(id, f.celda("mini_version"))},
        {"foto_ancho", celda(f, "foto_ancho")},
        {"foto_alto", celda(f, "foto_alto")},
        {"descripcion", celda(f, "descripcion")},
        {"categoria", celda(f, "categoria")},
        {"tipo", celda(f, celda_verdadera(f.celda("tipo_padre")) ? "tipo_padre" : "categoria")},
        {"subtipo", celda_verdadera(f.celda("id_padre")) ? celda(f, "categoria") : ValorRespuesta::nulo()},
        {"tags", ValorRespuesta::lista(tags[*id.si_entero()])},
        {"sugeridos", ValorRespuesta::lista(sug[*id.si_entero()])},
        {"va_a_cocina", ValorRespuesta::booleano(celda_verdadera(f.celda("va_a_cocina")))},
    }));
  }
  auto cierre = cerrar_conexion(std::move(s).valor(), true);
  return {200, texto_json(ValorRespuesta::lista(std::move(menu)))};
}

// The expected product list. No filter on activo, visible_menu or recipes: archived and hidden
// products are listed too. Status 0 marks a query that failed, as in menu_con_joins.
Respondido lista_con_joins(const std::filesystem::path& ruta) {
  const std::string sql =
      "SELECT p.id, p.nombre_plato, p.precio_venta, p.activo, p.visible_menu, p.vendido_por, p.imagen_url, "
      "p.descripcion, " +
      columnas_foto("fp", "mp") +
      ", p.gravado, p.iva_porcentaje, p.codigo_interno, p.unidad_medida_set, p.id_categoria, c.nombre AS categoria, "
      "pc.nombre AS categoria_padre, p.id_estacion, e.nombre_interno AS estacion, p.se_prepara, "
      "(COALESCE(p.se_prepara, 1) = 1) AS va_a_cocina, (SELECT COUNT(*) FROM recetas r WHERE r.id_producto = p.id) "
      "AS lineas_receta FROM productos p LEFT JOIN categorias_productos c ON c.id = p.id_categoria LEFT JOIN "
      "categorias_productos pc ON pc.id = c.id_padre LEFT JOIN estaciones e ON e.id = p.id_estacion" +
      join_foto("p", "fp", "mp") + " ORDER BY c.nombre, p.nombre_plato";
  auto filas = consultar_filas(ruta, sql);
  if (!filas) return {0, filas.error().mensaje};
  ValorRespuesta::Lista lista;
  for (const FilaPy& f : *filas) {
    const ValorSql& id = f.celda("id");
    const ValorSql& mini = f.celda("mini_version");
    ValorRespuesta::Dict d;
    // Walks the cells in the order of the SELECT, so the columns there decide the order of the
    // entries. Cells are passed on as they are, save the few handled by name.
    for (const auto& [nombre, c] : f.entradas) {
      // The thumbnail's version is read only to derive the last two entries, and is not shown as a
      // column.
      if (nombre == "mini_version") continue;
      if (nombre == "imagen_url")
        d.push_back({nombre, productos::url_imagen(id, f.celda("foto_version"), c)});
      else if (nombre == "va_a_cocina")
        d.push_back({nombre, ValorRespuesta::booleano(celda_verdadera(c))});
      else
        d.push_back({nombre, valor_sql_a_py(c)});
    }
    // A version that is Null means false, so tiene_miniatura is false also when a thumbnail row
    // exists but was made from an earlier photo.
    d.push_back({"tiene_foto", ValorRespuesta::booleano(celda_verdadera(f.celda("foto_version")))});
    d.push_back({"tiene_miniatura", ValorRespuesta::booleano(celda_verdadera(mini))});
    d.push_back({"imagen_mini_url", productos::url_miniatura(id, mini)});
    lista.push_back(ValorRespuesta::dict(std::move(d)));
  }
  return {200, texto_json(ValorRespuesta::lista(std::move(lista)))};
}

// --- Fixture ----------------------------------------------------------------

// Six dishes with a recipe, two categories, suggestions among them; 5 is
// hidden from customers, 2 and 4 are named by an order line (retiring them
// archives them, the others are deleted).
struct Catalogo {
  // Declared before the services, which take its path when they are built; it is also destroyed
  // after them.
  BaseDePrueba base;
  ServiciosDePrueba admin{base.ruta(), "admin"};
  ServiciosDePrueba gerencia{base.ruta(), "gerencia"};

  // Each dish suggests the ones 1 and 3 places further on, counting round from 6 to 1: dish 1
  // suggests 2 and 4, dish 5 suggests 6 and 2. The hidden dish 5 is thus suggested by 2 and 4,
  // which tries the filter on suggestions. The recipes are selected from productos and must come
  // after it. Foreign keys are switched off because the order lines name an order that is not
  // inserted here.
  Catalogo() {
    EXPECT_EQ(base.ejecutar(
                  "INSERT INTO categorias_productos (id, nombre, id_padre, orden) VALUES (1, 'Comidas', NULL, 1), "
                  "(2, 'Pastas', 1, 1);"
                  "INSERT INTO productos (id, nombre_plato, precio_venta, id_categoria, orden, visible_menu, "
                  "imagen_url) VALUES (1, 'Ñoquis', 30000, 2, 1, 1, NULL), (2, 'Bife', 50000, 1, 2, 1, "
                  "'http://x/b.png'), (3, 'Sopa', 20000, NULL, 1, 1, NULL), (4, 'Flan', 9000, 1, 3, 1, NULL), "
                  "(5, 'Secreto', 1000, 1, 4, 0, NULL), (6, 'Tarta', 25000, 2, 2, 1, NULL);"
                  "INSERT INTO ingredientes (id, nombre, nombre_normalizado, unidad_medida) VALUES (1, 'Sal', 'sal', "
                  "'g');"
                  "INSERT INTO recetas (id_producto, id_ingrediente, cantidad_base, por_base) SELECT id, 1, 1, 1000 "
                  "FROM productos;"
                  "INSERT INTO sugeridos (id_producto, id_producto_sugerido, orden) SELECT a.id, b.id, b.id FROM "
                  "productos a, productos b WHERE b.id IN (a.id % 6 + 1, (a.id + 2) % 6 + 1);"
                  "PRAGMA foreign_keys = OFF; INSERT INTO detalle_pedido (id_pedido, id_producto, cantidad_base, "
                  "vendido_por, precio_cobrado) VALUES (1, 2, 1000, 'unidad', 1), (1, 4, 1000, 'unidad', 1);"),
              "");
  }

  // Sent through the route's handler, as a client's upload would be, and not written into the
  // table directly.
  Respondido subir(int64_t id, const std::string& datos) {
    return pedir(rutas::api_subir_foto_producto, admin, "POST", kFotoAdmin, {std::to_string(id)}, datos);
  }
  // `version` is that of the photo the thumbnail claims to be made from, not the thumbnail's own.
  Respondido mini(int64_t id, const std::string& datos, const std::string& version) {
    return pedir(rutas::api_subir_miniatura_producto, admin, "POST", kMiniAdmin, {std::to_string(id)}, datos,
                 "version=" + version);
  }
  Respondido menu() { return pedir(rutas::api_menu, admin, "GET", "/api/menu"); }
  Respondido personal() { return pedir(rutas::api_menu_personal, admin, "GET", "/api/menu/personal"); }
  Respondido lista(ServiciosDePrueba& quien) {
    return pedir(rutas::api_listar_productos, quien, "GET", "/api/admin/productos");
  }
  // Asked of the table itself, so that it does not depend on what is kept in memory.
  std::string version_actual(int64_t id) {
    return base.celda("SELECT version FROM fotos_producto WHERE id_producto = " + std::to_string(id));
  }

  // Every page as the queries with the joins answer it.
  void como_con_joins() {
    EXPECT_EQ(menu(), menu_con_joins(base.ruta(), false));
    EXPECT_EQ(personal(), menu_con_joins(base.ruta(), true));
    // One expected list for both users: the list must be the same for admin and gerencia.
    const Respondido esperada = lista_con_joins(base.ruta());
    EXPECT_EQ(lista(admin), esperada);
    EXPECT_EQ(lista(gerencia), esperada);
  }
};

// Each TEST_F gets a fresh database, and its body calls the members of Catalogo directly.
struct FotosEnMemoria : ::testing::Test, Catalogo {};

// A plain TEST in a suite of its own, since it needs a new Catalogo for each seed and GoogleTest
// does not let TEST and TEST_F share a suite. It makes up to 40 x 14 = 560 comparisons of all the
// pages.
TEST(FotosEnMemoriaAlAzar, SecuenciasAlAzarDanLoMismoQueLosJoins) {
  for (unsigned semilla = 1; semilla <= 40; ++semilla) {
    SCOPED_TRACE("semilla " + std::to_string(semilla));
    Catalogo c;
    std::mt19937 azar(semilla);
    // A number from 0 to n - 1. The standard fixes what mt19937 yields for a seed but not what its
    // distributions do with it, so the remainder keeps a failing seed repeatable with any library.
    auto uno = [&](int n) { return static_cast<int>(azar() % static_cast<unsigned>(n)); };
    // Two pictures of each size, so that a version changes while the sizes
    // stay, and the other way round.
    const std::vector<std::string> fotos = {webp(640, 480, "a"), webp(640, 480, "b"), webp(800, 600, "a"),
                                            webp(1280, 1, "c")};
    const std::vector<std::string> minis = {webp(288, 216, "m"), webp(100, 100, "n")};
    // The versions of all pictures sent in this run, to whichever product and whether or not the
    // upload was accepted.
    std::vector<std::string> versiones;
    for (int paso = 0; paso < 14; ++paso) {
      const int64_t id = 1 + uno(7);  // 7 names no product
      // Out of ten: three uploads, two thumbnails, one each of removing a photo, retiring,
      // reactivating and forgetting, and one with no change. The answers are not looked at, since
      // many steps name a product that is gone or has no photo; a refused request must leave the
      // pages equal to the joins as well.
      switch (uno(10)) {
        case 0:
        case 1:
        case 2: {
          const std::string& f = fotos[static_cast<std::size_t>(uno(4))];
          versiones.push_back(fotos::version_de_imagen(f));
          c.subir(id, f);
          break;
        }
        case 3:
        case 4: {
          // Mostly the photo's current version, else one it had before.
          std::string v = c.version_actual(id);
          // One time in four, once something has been sent. The version drawn may belong to
          // another product's picture.
          if (uno(4) == 0 && !versiones.empty())
            v = versiones[static_cast<std::size_t>(uno(static_cast<int>(versiones.size())))];
          c.mini(id, minis[static_cast<std::size_t>(uno(2))], v);
          break;
        }
        case 5:
          pedir(rutas::api_quitar_foto_producto, c.admin, "DELETE", kFotoAdmin, {std::to_string(id)});
          break;
        case 6:
          pedir(rutas::api_archivar_producto, c.admin, "DELETE", kProducto, {std::to_string(id)});
          break;
        case 7:
          // Brings back a dish that an earlier step archived, with whatever photo its rows still
          // hold.
          pedir(rutas::api_editar_producto, c.admin, "PUT", kProducto, {std::to_string(id)}, R"({"activo": 1})");
          break;
        case 8:
          // What is kept goes, as a restore makes it go.
          vaciar_conexiones(c.base.ruta());
          break;
        default:
          break;  // only the pages
      }
      c.como_con_joins();
      // The first difference ends the whole test: later steps start from the same wrong state and
      // would only repeat it under the seed's trace.
      if (::testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(FotosEnMemoria, LaSubidaSeVeEnSeguidaYUnaMiniaturaViejaNo) {
  // Without this first page nothing would be kept, aplicar would have nothing to change, and the
  // next page would simply read the tables. The test would then pass without trying the change in
  // place.
  ASSERT_EQ(menu().estado, 200);  // kept from here on
  // f1 and f2 have the same sizes and differ in one byte, so only the version tells them apart.
  const std::string f1 = webp(640, 480, "1"), f2 = webp(640, 480, "2"), m = webp(288, 216, "m");
  const std::string v1 = fotos::version_de_imagen(f1), v2 = fotos::version_de_imagen(f2);
  ASSERT_EQ(subir(3, f1).estado, 201);
  EXPECT_NE(menu().cuerpo.find("/api/productos/3/foto?v=" + v1), std::string::npos);
  ASSERT_EQ(mini(3, m, v1).estado, 201);
  const std::string con_mini = "/api/productos/3/foto/mini?v=" + fotos::version_de_imagen(m);
  EXPECT_NE(menu().cuerpo.find(con_mini), std::string::npos);
  // The version changes, so the new entry must drop the thumbnail kept from f1.
  ASSERT_EQ(subir(3, f2).estado, 201);
  const Respondido despues = menu();
  EXPECT_NE(despues.cuerpo.find("/api/productos/3/foto?v=" + v2), std::string::npos);
  // Dish 3 is the only one that ever had a thumbnail, so the text may appear nowhere in the menu,
  // not even among the suggestions of other dishes.
  EXPECT_EQ(despues.cuerpo.find("/foto/mini"), std::string::npos) << despues.cuerpo;
  // A thumbnail made from the photo before is refused and never offered.
  EXPECT_EQ(mini(3, m, v1).estado, 409);
  EXPECT_EQ(menu().cuerpo.find("/foto/mini"), std::string::npos);
  como_con_joins();
}

TEST_F(FotosEnMemoria, OtroArchivoEnSuLugarMuestraSusFotosTrasVaciarLasConexiones) {
  const std::string f1 = webp(640, 480, "1"), f2 = webp(640, 480, "2");
  ASSERT_EQ(subir(1, f1).estado, 201);
  // Another file, another photo of the same length and size: nothing but
  // the emptying tells them apart.
  vaciar_conexiones(base.ruta());  // its log folded into the file, to copy it
  const pruebas::CarpetaTemporal otra;
  const std::filesystem::path copia = otra / "pos.db";
  std::filesystem::copy_file(base.ruta(), copia);
  // What is kept goes by path: writing to the copy leaves the entry of base.ruta() as it was,
  // still with f1.
  ASSERT_TRUE(fotos::guardar_foto_producto(copia, 1, fotos::version_de_imagen(f2), f2, 640, 480));
  vaciar_conexiones(copia);
  // Besides proving that f1 is shown, this fills what is kept for the path again after the
  // emptying above. The forgetting below then has something to forget.
  ASSERT_NE(menu().cuerpo.find(fotos::version_de_imagen(f1)), std::string::npos);
  // As a restore does it: the pools emptied, then the file replaced.
  vaciar_conexiones(base.ruta());
  // The path stays the same, so the file's entry in the registry does too, and only its emptied
  // photos make the next page read the new file.
  std::filesystem::rename(copia, base.ruta());
  const std::string ahora = menu().cuerpo;
  EXPECT_NE(ahora.find(fotos::version_de_imagen(f2)), std::string::npos) << ahora;
  EXPECT_EQ(ahora.find(fotos::version_de_imagen(f1)), std::string::npos);
  como_con_joins();
}

// Each picture has sizes of its own, and each thumbnail belongs to one of
// them: a menu that paired one photo's version with another's sizes or
// thumbnail would show a triple outside this set.
TEST_F(FotosEnMemoria, QuienLeeMientrasOtroSubeVeUnaFotoEnteraAntesODespues) {
  const std::vector<std::tuple<std::string, std::string, uint32_t, uint32_t>> pares = {
      {webp(640, 480, "uno"), webp(288, 216, "m1"), 640, 480},
      {webp(800, 600, "dos"), webp(200, 150, "m2"), 800, 600},
      {webp(1000, 10, "tres"), webp(100, 1, "m3"), 1000, 10}};
  // The text of each valid entry: 3 pictures x 3 products x 2, with and without thumbnail, make
  // 18. The ones without are needed because a reader may come between a photo and its thumbnail.
  std::set<std::string> validos;
  for (const auto& [f, m, w, h] : pares) {
    const std::string v = fotos::version_de_imagen(f), vm = fotos::version_de_imagen(m);
    for (int id = 1; id <= 3; ++id) {
      // The keys follow the order in which the reader below builds its entries; the two must
      // change together.
      const std::string foto = "\"foto_alto\":" + std::to_string(h) + ",\"foto_ancho\":" + std::to_string(w) +
                               ",\"id\":" + std::to_string(id) + ",\"imagen_mini_url\":";
      const std::string url = "\"imagen_url\":\"/api/productos/" + std::to_string(id) + "/foto?v=" + v + "\"";
      validos.insert(foto + "null," + url);
      validos.insert(foto + "\"/api/productos/" + std::to_string(id) + "/foto/mini?v=" + vm + "\"," + url);
    }
  }
  // Products 1 to 3 have a photo before the reading starts; an entry with null sizes is not in the
  // set and would count as a failure.
  for (int id = 1; id <= 3; ++id) ASSERT_EQ(subir(id, std::get<0>(pares[0])).estado, 201);
  std::atomic<bool> fin{false};
  std::atomic<int> subidas{0};
  std::thread escritor([&] {
    // The thread has services of its own, so that it shares none with the main thread.
    ServiciosDePrueba propio{base.ruta(), "admin"};
    for (std::size_t i = 0; !fin; ++i) {
      const auto& [f, m, w, h] = pares[i % pares.size()];
      const std::string id = std::to_string(1 + i % 3);
      pedir(rutas::api_subir_foto_producto, propio, "POST", kFotoAdmin, {id}, f);
      // This thread is the only writer, so the version it names is still that of the photo it has
      // just sent.
      pedir(rutas::api_subir_miniatura_producto, propio, "POST", kMiniAdmin, {id}, m,
            "version=" + fotos::version_de_imagen(f));
      ++subidas;
    }
  });
  int lecturas = 0;
  const auto hasta = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < hasta && !HasFailure()) {
    // Taken from productos and not from the route, to have the cells themselves and not a text to
    // search.
    auto r = productos::armar_menu(base.ruta(), true, 1);
    ASSERT_TRUE(r);
    for (const ValorRespuesta& plato : *r->si_lista()) {
      // Entries are taken by position, in the order menu_con_joins also uses: 0 id, 4 imagen_url,
      // 5 imagen_mini_url, 6 foto_ancho, 7 foto_alto. Adding an entry before these in armar_menu
      // shifts them.
      const auto& d = *plato.si_dict();
      const int64_t id = *puro::a_i64(*d[0].valor.si_entero());
      // Dishes 4 to 6 get no photo in this test, so their entries are not in the set.
      if (id > 3) continue;
      // foto_alto, foto_ancho, id, imagen_mini_url, imagen_url as the client reads them.
      const std::string uno = texto_json(ValorRespuesta::dict({{"foto_alto", d[7].valor},
                                                               {"foto_ancho", d[6].valor},
                                                               {"id", d[0].valor},
                                                               {"imagen_mini_url", d[5].valor},
                                                               {"imagen_url", d[4].valor}}));
      // Cuts off the braces, which the texts in the set do not have.
      EXPECT_TRUE(validos.count(uno.substr(1, uno.size() - 2))) << uno;
    }
    ++lecturas;
  }
  // Set before the join, or the writer would never leave its loop; it still finishes the round it
  // is in.
  fin = true;
  escritor.join();
  // More than three rounds and three readings, so that a run in which one side hardly moved does
  // not pass for a proof.
  EXPECT_GT(subidas.load(), 3);
  EXPECT_GT(lecturas, 3);
  // With the writer gone, what its changes left in memory must equal what they left in the tables.
  como_con_joins();
}

}  // namespace
}  // namespace nucleo::memoria_fotos
